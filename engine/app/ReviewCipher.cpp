/*
 * Converts review-mode text to and from a transport form (XXTEA under a 16-byte key, then Base64)
 * and percent-encodes text for URLs. Every buffer that the crypto and Base64 helpers return is
 * released with ccFree on each path, failures included, once its bytes have been copied or passed
 * to the next step.
 */
#include "app/ReviewCipher.h"

#include "core/Base64.h"
#include "core/CCCrypto.h"
#include "core/Log.h"
#include "core/QWAllocator.h"

namespace tessera {
namespace extension {

// The 16 characters and the terminating NUL fill the 17 bytes. Only the first kKeyLength bytes are
// used as the key.
const char REVIEW_MODE_KEY[17] = "tessera-review16";

namespace {

constexpr int kKeyLength = 16;

} // namespace

std::string encipherReviewText(const std::string& plain, const char* key)
{
    // Empty text or a null key gives an empty string, the same result as a failed step.
    if (plain.empty() || !key)
        return std::string();
    int cipherLength = 0;
    unsigned char* cipher =
        CCCrypto::encryptXXTEA(reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()),
                               reinterpret_cast<const unsigned char*>(key), kKeyLength, &cipherLength);
    if (!cipher || cipherLength <= 0)
    {
        // Released even when only the length is bad.
        ccFree(cipher);
        return std::string();
    }
    char* encoded = nullptr;
    const int encodedLength = base64Encode(cipher, static_cast<unsigned int>(cipherLength), &encoded);
    ccFree(cipher);
    std::string result =
        encoded && encodedLength > 0 ? std::string(encoded, static_cast<size_t>(encodedLength)) : std::string();
    ccFree(encoded);
    return result;
}

bool decipherReviewText(const std::string& text, std::string* plain, const char* key)
{
    TS_RETURN_IF(text.empty(), false, "version content size error");
    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned int>(text.size()), &decoded);
    if (decodedLength <= 0 || !decoded)
    {
        ccFree(decoded);
        log("base64Decode version error");
        return false;
    }
    int plainLength = 0;
    unsigned char* result = CCCrypto::decryptXXTEA(decoded, decodedLength, reinterpret_cast<const unsigned char*>(key),
                                                   kKeyLength, &plainLength);
    ccFree(decoded);
    if (!result || plainLength <= 0)
    {
        ccFree(result);
        log("decryptXXTEA version error");
        return false;
    }
    // plain is written only on success; every false return leaves it as it was.
    plain->assign(reinterpret_cast<const char*>(result), static_cast<size_t>(plainLength));
    ccFree(result);
    return true;
}

std::string UrlEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text)
    {
        // Each byte is read as unsigned, so a UTF-8 byte such as 0xC3 becomes "%C3" and never a
        // negative table index.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
        {
            out += '%';
            // High nibble first, then low: ':' (0x3A) gives "%3A".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace extension
} // namespace tessera
