/*
 * Helpers shared by the studio loader tests. They locate and read fixture files, read and patch
 * native-order integers inside a byte string, and walk a loaded node tree under a CocoWalkLimit,
 * counting the nodes. When the tools directory is configured, compactOf produces the compact
 * binary of a JSON text by running the fixture script.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor-support/studio/CocoLoader.h"
#include "support/TempDir.h"

namespace studio_test {

inline std::string fixturePath(const std::string& name)
{
    return std::string(TESSERA_FIXTURES_DIR) + "/studio/" + name;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file yields an empty string rather than an error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Uses native byte order and does no bounds check, so callers must keep at + 4 within bytes.
inline uint32_t getU32(const std::string& bytes, size_t at)
{
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

inline void putU32(std::string& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }

inline void putI16(std::string& bytes, size_t at, int16_t v) { std::memcpy(&bytes[at], &v, 2); }

// Walks every node the way readers do, under the shared walk limit; counts the nodes walked.
inline size_t walkAll(studio::CocoLoader& loader, studio::stExpCocoNode* node, studio::CocoWalkLimit& limit,
                      int depth = 0)
{
    // A refused depth counts nothing and skips the whole subtree, so a cycle ends once the limit
    // stops it.
    if (!limit.enter(depth))
        return 0;
    size_t walked = 1;
    node->GetType(&loader);
    // The volatile sink keeps both strlen calls, so every byte of each name and value is really
    // read.
    volatile size_t sink = std::strlen(node->GetName(&loader)) + std::strlen(node->GetValue(&loader));
    (void)sink;
    studio::stExpCocoNode* children = node->GetChildArray(&loader);
    for (int i = 0; i < node->GetChildNum(); ++i)
        walked += walkAll(loader, &children[i], limit, depth + 1);
    return walked;
}

#ifdef TESSERA_TOOLS_DIR
// The compact twin of a JSON text, written by the fixture tool.
inline std::string compactOf(const std::string& json)
{
    tessera_test::TempDir dir;
    dir.write("in.json", json);
    const std::string command = std::string("python3 ") + TESSERA_TOOLS_DIR + "/studio-fixtures/make_cocobin.py " +
                                dir.file("in.json") + " " + dir.file("out.csb");
    // Callers get an empty string when the script fails or python3 cannot run.
    if (std::system(command.c_str()) != 0)
        return std::string();
    return dir.read("out.csb");
}
#endif

} // namespace studio_test
