// Parsing of ".fnt" files, text and binary, into BMFontConfiguration, and the
// process-wide cache of parsed configurations.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "platform/FileUtils.h"
#include "scene/FontFNT.h"

namespace tessera {

namespace {

// Text lines and page names are limited as their fixed buffers always were.
constexpr size_t kMaxLineLength = 511;
constexpr size_t kMaxPageNameLength = 254;

// Created on the first FNTConfigLoadFile call and keyed by the file name exactly as passed in.
// Each stored configuration carries the one retain taken when it was inserted.
// FontFNT::purgeCachedData releases those retains, deletes the map and resets this pointer, so the
// next load starts a fresh map.
std::unordered_map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

bool startsWith(const std::string& line, const char* prefix)
{
    // Compares only the first strlen(prefix) characters. A line shorter than the prefix compares
    // unequal, so it never matches.
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// Reads one value after `key`, searching from `from`; `from` moves past the key.
template <typename T> bool scanAfter(const std::string& line, size_t& from, const char* key, const char* format, T* out)
{
    // The search starts at `from`, so successive calls that share one `from` expect their keys in
    // order. For "char id=65 x=3", "id=" is found at 5 and `from` becomes 8, where sscanf reads
    // 65; the search for "x=" then starts at 8. `from` is moved even when the conversion that
    // follows fails.
    const size_t at = line.find(key, from);
    if (at == std::string::npos)
        return false;
    from = at + std::strlen(key);
    // Returns true only when sscanf converted exactly one value at the text just after the key.
    return std::sscanf(line.c_str() + from, format, out) == 1;
}

bool scanShort(const std::string& line, size_t& from, const char* key, short* out)
{
    // The value is read through an int because "%d" needs an int*, then narrowed to short.
    int value = 0;
    if (!scanAfter(line, from, key, "%d", &value))
        return false;
    *out = static_cast<short>(value);
    return true;
}

// Little-endian assembly, so the bytes {0x34, 0x12} give 0x1234. le32 joins two such halves, so
// {1, 0, 0, 0} gives 1.
uint32_t le16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

} // namespace

BMFontConfiguration* BMFontConfiguration::create(const std::string& FNTfile)
{
    // The lambda counts the object as initialised only when parseConfigFile returns a non-null
    // set. FNTfile is captured by reference and is used only during this call.
    return createWith(new (std::nothrow) BMFontConfiguration(),
                      [&](BMFontConfiguration* config) { return config->parseConfigFile(FNTfile) != nullptr; });
}

BMFontConfiguration::~BMFontConfiguration()
{
    _fontDefDictionary.clear();
    _kerningDictionary.clear();
    _atlasName.clear();
    // The configuration owns _characterSet: the pointer that parseConfigFile returns is this same
    // set, so callers must not delete it.
    delete _characterSet;
}

std::set<unsigned int>* BMFontConfiguration::parseConfigFile(const std::string& controlFile)
{
    // The whole file is read at once; a missing or empty file returns nullptr before any state is
    // touched.
    const std::string contents = FileUtils::getInstance()->getStringFromFile(controlFile);
    if (contents.empty())
        return nullptr;
    // A "BMF" prefix selects the binary layout; every other file is read as text lines.
    if (contents.size() >= 3 && contents.compare(0, 3, "BMF") == 0)
        return parseBinaryConfigFile(reinterpret_cast<const unsigned char*>(contents.data()), contents.size(),
                                     controlFile);
    // contents is non-empty here, so index 0 exists; text that begins with a NUL byte is rejected.
    TS_RETURN_IF(contents[0] == '\0', nullptr, "tessera: Error parsing FNTfile %s", controlFile.c_str());

    // Each parse replaces the previous character set. Glyph and kerning entries already in the
    // dictionaries are not cleared by a new parse.
    delete _characterSet;
    _characterSet = new (std::nothrow) std::set<unsigned int>();
    if (!_characterSet)
        return nullptr;
    // Only text ended by '\n' is a line.
    size_t start = 0;
    // `start` marks where the next line begins. For "a\nb\n", end=1 yields "a" and start=2; end=3
    // yields "b" and start=4; the next find returns npos and the loop stops. A '\r' before '\n'
    // stays in the line, and the numeric scans stop at it.
    for (size_t end = contents.find('\n'); end != std::string::npos; end = contents.find('\n', start))
    {
        const std::string line = contents.substr(start, end - start);
        start = end + 1;
        if (!parseTextLine(line, controlFile))
        {
            // One bad line fails the whole file, but definitions parsed from earlier lines stay in
            // the dictionaries.
            delete _characterSet;
            _characterSet = nullptr;
            log("tessera: Error parsing FNTfile %s", controlFile.c_str());
            return nullptr;
        }
    }
    return _characterSet;
}

bool BMFontConfiguration::parseTextLine(const std::string& line, const std::string& fntFile)
{
    // A line longer than 511 characters is treated as an error, which fails the whole file.
    if (line.size() > kMaxLineLength)
        return false;
    if (startsWith(line, "info face"))
        return parseInfoArguments(line);
    if (startsWith(line, "common lineHeight"))
        return parseCommonArguments(line);
    if (startsWith(line, "page id"))
        return parseImageFileName(line, fntFile);
    // This test must come before the "char" test: "chars count=..." also starts with "char" and,
    // lacking "id=", would fail as a character definition.
    if (startsWith(line, "chars c"))
        return true;
    if (startsWith(line, "char"))
    {
        unsigned int id = 0;
        if (!parseCharacterDefinition(line, id))
            return false;
        // A repeated id keeps a single entry in the set, and the definition parsed last replaces
        // the earlier one in the dictionary.
        _characterSet->insert(id);
        return true;
    }
    if (startsWith(line, "kerning first"))
        return parseKerningEntry(line);
    // Lines with no known prefix, including blank ones, are accepted and ignored.
    return true;
}

bool BMFontConfiguration::parseInfoArguments(const std::string& line)
{
    size_t from = 0;
    if (!scanAfter(line, from, "size=", "%d", &_fontSize))
        return false;
    // "padding=" is searched from the start of the line, not after "size=", so the two keys may
    // appear in either order.
    const size_t at = line.find("padding=");
    if (at == std::string::npos)
        return false;
    // The 8 skips "padding=". All four numbers are required: "padding=1,2,3,4" sets top 1, right
    // 2, bottom 3 and left 4.
    return std::sscanf(line.c_str() + at + 8, "%d,%d,%d,%d", &_padding.top, &_padding.right, &_padding.bottom,
                       &_padding.left) == 4;
}

bool BMFontConfiguration::parseCommonArguments(const std::string& line)
{
    size_t from = 0;
    // Only lineHeight is read; the other fields on the common line are ignored.
    return scanAfter(line, from, "lineHeight=", "%d", &_commonHeight);
}

bool BMFontConfiguration::parseImageFileName(const std::string& line, const std::string& fntFile)
{
    const size_t open = line.find('"');
    if (open == std::string::npos)
        return false;
    const size_t close = line.find('"', open + 1);
    // close - open - 1 is the length of the quoted name, so an empty name "" is accepted.
    if (close == std::string::npos || close - open - 1 > kMaxPageNameLength)
        return false;
    const std::string name = line.substr(open + 1, close - open - 1);
    // For `page id=0 file="a.png"`, "a.png" is resolved against the .fnt file's path. Each page
    // line overwrites _atlasName, so the last one wins.
    _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
    return true;
}

bool BMFontConfiguration::parseCharacterDefinition(const std::string& line, unsigned int& charID)
{
    _BMFontDef def;
    size_t from = 0;
    // The keys must appear in this order; keys in between, such as page or chnl, are skipped by
    // the forward search.
    if (!scanAfter(line, from, "id=", "%u", &def.charID) || !scanAfter(line, from, "x=", "%f", &def.rect.origin.x) ||
        !scanAfter(line, from, "y=", "%f", &def.rect.origin.y) ||
        !scanAfter(line, from, "width=", "%f", &def.rect.size.width) ||
        !scanAfter(line, from, "height=", "%f", &def.rect.size.height) ||
        !scanShort(line, from, "xoffset=", &def.xOffset) || !scanShort(line, from, "yoffset=", &def.yOffset) ||
        !scanShort(line, from, "xadvance=", &def.xAdvance))
        return false;
    // operator[] inserts or overwrites, so a duplicated id keeps its last definition.
    _fontDefDictionary[static_cast<int>(def.charID)] = def;
    charID = def.charID;
    return true;
}

bool BMFontConfiguration::parseKerningEntry(const std::string& line)
{
    int first = 0, second = 0, amount = 0;
    size_t from = 0;
    if (!scanAfter(line, from, "first=", "%d", &first) || !scanAfter(line, from, "second=", "%d", &second) ||
        !scanAfter(line, from, "amount=", "%d", &amount))
        return false;
    // A repeated pair overwrites its earlier amount.
    _kerningDictionary[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = amount;
    return true;
}

std::set<unsigned int>* BMFontConfiguration::parseBinaryConfigFile(const unsigned char* pData, unsigned long size,
                                                                   const std::string& controlFile)
{
    delete _characterSet;
    _characterSet = new (std::nothrow) std::set<unsigned int>();
    if (!_characterSet)
        return nullptr;
    auto fail = [&]() -> std::set<unsigned int>* {
        delete _characterSet;
        _characterSet = nullptr;
        log("tessera: Error parsing FNTfile %s", controlFile.c_str());
        return nullptr;
    };

    // "BMF" and a version byte (any version reads the same).
    if (size < 4)
        return fail();
    // Skips the 3-byte signature and the version byte.
    unsigned long at = 4;
    unsigned long remaining = size - 4;
    while (remaining > 0)
    {
        // Each block needs a 5-byte header: one type byte, then a 32-bit little-endian payload
        // size.
        if (remaining < 5)
            return fail();
        const unsigned type = pData[at];
        const unsigned long blockSize = le32(pData + at + 1);
        at += 5;
        remaining -= 5;
        // The payload must fit in what is left of the data, so the reads below stay within the
        // block. For example, a header 04 28 00 00 00 gives type 4 and 40 bytes, which is two
        // characters.
        if (blockSize > remaining)
            return fail();
        const unsigned char* block = pData + at;

        switch (type)
        {
        case 1: // info: font size, then padding at 7-10
            // Offset 10 is read below, so the block needs at least 11 bytes.
            if (blockSize < 11)
                return fail();
            _fontSize = static_cast<int>(le16(block));
            _padding.top = block[7];
            _padding.right = block[8];
            _padding.bottom = block[9];
            _padding.left = block[10];
            break;
        case 2: // common: line height
            if (blockSize < 2)
                return fail();
            _commonHeight = static_cast<int>(le16(block));
            break;
        case 3: // pages: the first NUL-terminated name
        {
            // A NUL must lie inside the block before the bytes are read as a C string; only the
            // first name is used.
            const void* end = std::memchr(block, '\0', blockSize);
            if (!end)
                return fail();
            const std::string name(reinterpret_cast<const char*>(block));
            _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, controlFile);
            break;
        }
        case 4: // chars, 20 bytes each
            // Trailing bytes that do not fill a whole 20-byte record are ignored.
            for (unsigned long i = 0; i < blockSize / 20; ++i)
            {
                const unsigned char* c = block + i * 20;
                _BMFontDef def;
                def.charID = le32(c);
                def.rect.origin.x = static_cast<float>(le16(c + 4));
                def.rect.origin.y = static_cast<float>(le16(c + 6));
                def.rect.size.width = static_cast<float>(le16(c + 8));
                def.rect.size.height = static_cast<float>(le16(c + 10));
                // The three 16-bit fields are narrowed to short, so 0xFFFE becomes -2.
                def.xOffset = static_cast<short>(le16(c + 12));
                def.yOffset = static_cast<short>(le16(c + 14));
                def.xAdvance = static_cast<short>(le16(c + 16));
                _fontDefDictionary[static_cast<int>(def.charID)] = def;
                _characterSet->insert(def.charID);
            }
            break;
        case 5: // kerning pairs, 10 bytes each
            for (unsigned long i = 0; i < blockSize / 10; ++i)
            {
                const unsigned char* k = block + i * 10;
                // Each record holds two 32-bit ids and a 16-bit amount, narrowed to short so it
                // can be negative.
                _kerningDictionary[kerningKey(le32(k), le32(k + 4))] = static_cast<short>(le16(k + 8));
            }
            break;
        default:
            // Block types other than 1 to 5 are skipped by their size.
            break;
        }
        at += blockSize;
        remaining -= blockSize;
    }
    return _characterSet;
}

BMFontConfiguration* FNTConfigLoadFile(const std::string& file)
{
    if (!s_configurations)
        s_configurations = new std::unordered_map<std::string, BMFontConfiguration*>();
    // Lookup uses the exact string, so two spellings of one path are cached separately.
    auto it = s_configurations->find(file);
    if (it != s_configurations->end())
        return it->second;
    BMFontConfiguration* config = BMFontConfiguration::create(file);
    // A failed load is not cached, so every later call for that file tries again.
    if (config)
    {
        // This is the cache's own reference. The caller receives the pointer without an extra
        // retain.
        config->retain();
        (*s_configurations)[file] = config;
    }
    return config;
}

void FontFNT::purgeCachedData()
{
    if (!s_configurations)
        return;
    // Drops only the reference the cache took; configurations retained elsewhere stay alive.
    for (auto& entry : *s_configurations)
        entry.second->release();
    delete s_configurations;
    s_configurations = nullptr;
}

} // namespace tessera
