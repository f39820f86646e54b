#include "core/Utils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "core/Data.h"
#include "core/Log.h"
#include "core/MD5.h"

#include "platform/ApplicationProtocol.h"

namespace tessera {
namespace utils {

double atof(const char* str)
{
    if (str == nullptr)
        return 0.0;
    char buf[256];
    std::strncpy(buf, str, sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = '\0';
    if (char* dot = std::strchr(buf, '.'); dot && dot - buf <= 247)
        dot[8] = '\0';
    return std::atof(buf);
}

namespace {

// Plain read of the whole file; to be replaced by the file layer's typed read.
bool readWholeFile(const std::string& path, Data* out)
{
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return false;
    struct stat st;
    bool ok = fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0)
    {
        const size_t size = static_cast<size_t>(st.st_size);
        auto* bytes = static_cast<unsigned char*>(std::malloc(size));
        ok = bytes && std::fread(bytes, 1, size, fp) == size;
        if (ok)
            out->fastSet(bytes, static_cast<ssize_t>(size));
        else
            std::free(bytes);
    }
    std::fclose(fp);
    return ok;
}

} // namespace

std::string getDataMD5Hash(const Data& data)
{
    if (data.isNull())
        return std::string();

    md5_state_t state;
    md5_init(&state);
    const unsigned char* bytes = data.getBytes();
    ssize_t left = data.getSize();
    // md5_append counts in int: feed large buffers in pieces.
    constexpr ssize_t kPiece = 1 << 30;
    while (left > 0)
    {
        const ssize_t piece = left < kPiece ? left : kPiece;
        md5_append(&state, bytes, static_cast<int>(piece));
        bytes += piece;
        left -= piece;
    }
    unsigned char digest[16];
    md5_finish(&state, digest);

    static const char digits[] = "0123456789abcdef";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i)
    {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    return hex;
}

std::string getFileMD5Hash(const std::string& filename)
{
    Data data;
    if (!readWholeFile(filename, &data))
    {
        log("getFileMD5Hash: cannot read %s", filename.c_str());
        return std::string();
    }
    return getDataMD5Hash(data);
}

LanguageType getLanguageTypeByISO2(const char* code)
{
    static const struct
    {
        char code[3];
        LanguageType language;
    } kLanguages[] = {
        {"zh", LanguageType::CHINESE},    {"fr", LanguageType::FRENCH},     {"it", LanguageType::ITALIAN},
        {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},    {"nl", LanguageType::DUTCH},
        {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},     {"ja", LanguageType::JAPANESE},
        {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE}, {"ar", LanguageType::ARABIC},
        {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},     {"tr", LanguageType::TURKISH},
        {"uk", LanguageType::UKRAINIAN},  {"ro", LanguageType::ROMANIAN},   {"bg", LanguageType::BULGARIAN},
        {"be", LanguageType::BELARUSIAN},
    };
    if (!code || !code[0] || !code[1])
        return LanguageType::ENGLISH;
    for (const auto& entry : kLanguages)
        if (code[0] == entry.code[0] && code[1] == entry.code[1])
            return entry.language;
    return LanguageType::ENGLISH;
}

} // namespace utils

int ccNextPOT(int x)
{
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}

} // namespace tessera
