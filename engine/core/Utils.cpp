/*
 * Collects independent helpers: a decimal-limited atof, wall-clock time from gettimeofday, child
 * search and a world-space bounding box that both recurse through getChildren, MD5 digests of data
 * or files as hex text, an ISO code to LanguageType lookup, and ccNextPOT.
 */
#include "core/Utils.h"

#include <cstdlib>
#include <cstring>
#include <sys/time.h>

#include "core/Data.h"
#include "core/Log.h"
#include "core/MD5.h"

#include "platform/ApplicationProtocol.h"
#include "platform/FileUtils.h"
#include "scene/Node.h"

namespace tessera {
namespace utils {

double atof(const char* str)
{
    if (str == nullptr)
        return 0.0;
    // Text longer than 255 characters is cut to 255 before parsing.
    char buf[256];
    std::strncpy(buf, str, sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = '\0';
    // Ends the text 8 places after the dot, keeping 7 digits: "1.123456789" becomes "1.1234567".
    // The 247 bound keeps dot[8] inside buf; with fewer digits the write lands past the existing
    // terminator and changes nothing.
    if (char* dot = std::strchr(buf, '.'); dot && dot - buf <= 247)
        dot[8] = '\0';
    return std::atof(buf);
}

double gettime()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

int64_t getTimeInMilliseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    // tv_sec is widened to 64 bits before it is multiplied by 1000.
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

Node* findChild(Node* node, const std::string& name)
{
    if (node == nullptr || name.empty())
        return nullptr;
    for (Node* child : node->getChildren())
        if (child->getName() == name)
            return child;
    for (Node* child : node->getChildren())
        if (Node* found = findChild(child, name))
            return found;
    return nullptr;
}

Node* findChild(Node* node, int tag)
{
    if (node == nullptr || tag == Node::INVALID_TAG)
        return nullptr;
    for (Node* child : node->getChildren())
        if (child->getTag() == tag)
            return child;
    for (Node* child : node->getChildren())
        if (Node* found = findChild(child, tag))
            return found;
    return nullptr;
}

std::vector<Node*> findChildren(const Node& node, const std::string& name)
{
    std::vector<Node*> vec;
    node.enumerateChildren(name, [&vec](Node* nodeFound) {
        vec.push_back(nodeFound);
        return false;
    });
    return vec;
}

Rect getCascadeBoundingBox(Node* node)
{
    Rect cbb;
    if (!node)
        return cbb;
    // The first box is copied rather than merged, since merging with the default zero rect would
    // pull the origin into the result.
    bool merge = false;
    for (Node* child : node->getChildren())
    {
        if (!child || !child->isVisible())
            continue;
        const Rect box = getCascadeBoundingBox(child);
        // Children with no area, including those whose whole subtree is empty, add nothing.
        if (box.size.width <= 0 || box.size.height <= 0)
            continue;
        if (merge)
            cbb.merge(box);
        else
        {
            cbb = box;
            merge = true;
        }
    }

    const Size& contentSize = node->getContentSize();
    // The node's own content counts even when the node is invisible; only children are checked for
    // visibility.
    if (contentSize.width > 0 && contentSize.height > 0)
    {
        const Rect box = RectApplyAffineTransform(Rect(0, 0, contentSize.width, contentSize.height),
                                                  node->getNodeToWorldAffineTransform());
        if (merge)
            cbb.merge(box);
        else
            cbb = box;
    }
    return cbb;
}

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
        // High nibble first: the byte 0xA5 becomes "a5".
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    return hex;
}

std::string getFileMD5Hash(const std::string& filename)
{
    return getDataMD5Hash(FileUtils::getInstance()->getDataFromFile(filename));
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
    // Needs two non-zero characters; "e" or an empty code gives ENGLISH. Matching is
    // case-sensitive, so "ZH" gives ENGLISH as well.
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
    // Subtracting 1 keeps powers of two as they are, then the shifts copy the top set bit into
    // every lower bit. 5 becomes 4, then 7, and 8 is returned; 8 becomes 7 and returns 8; 0
    // becomes -1, all ones, and returns 0.
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}

} // namespace tessera
