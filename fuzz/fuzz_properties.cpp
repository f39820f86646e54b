// libFuzzer target: Properties files (the material format), read through createNonRefCounted with
// inheritance resolved, then walked with every getter. An input starting with '#' names a
// namespace path on its first line; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/Properties.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "platform/linux/AppPaths.h"

using namespace tessera;

// Points both paths at the scratch folder once, before any input, so the written input file is
// found there.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::setBundlePath(fuzz_support::scratchFolder());
    platform::setWritablePath(fuzz_support::scratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string url;
    // A first line starting with '#' is kept whole and appended to the file path. For example,
    // "#a/b\nx" reads the file "x" at path + "#a/b". With no newline, the whole input is the url
    // and the file is empty.
    if (size > 0 && data[0] == '#')
    {
        const void* newline = std::memchr(data, '\n', size);
        const size_t line = newline ? static_cast<const uint8_t*>(newline) - data : size;
        url.assign(reinterpret_cast<const char*>(data), line);
        const size_t skip = newline ? line + 1 : line;
        data += skip;
        size -= skip;
    }
    const std::string path = fuzz_support::writeInput("input.material", data, size);
    // The returned object is owned here and deleted below.
    Properties* root = Properties::createNonRefCounted(path + url);
    if (!root)
        return 0;

    // An explicit stack walks the nested namespaces without recursion, and a child pushed last is
    // visited first.
    std::vector<Properties*> pending{root};
    // These outputs are reused for every property, since only the calls matter.
    Mat4 m;
    Vec2 v2;
    Vec3 v3;
    Vec4 v4;
    Quaternion q;
    while (!pending.empty())
    {
        Properties* p = pending.back();
        pending.pop_back();
        p->getNamespace();
        p->getId();
        p->getParentId();
        p->getNamespace(p->getParentId(), false, true);
        while (const char* name = p->getNextProperty())
        {
            p->getType(name);
            p->getString(name);
            p->getBool(name);
            p->getInt(name);
            p->getFloat(name);
            p->getLong(name);
            p->getMat4(name, &m);
            p->getVec2(name, &v2);
            p->getVec3(name, &v3);
            p->getVec4(name, &v4);
            p->getQuaternionFromAxisAngle(name, &q);
            p->getColor(name, &v3);
            p->getColor(name, &v4);
            p->getVariable(name);
        }
        while (Properties* child = p->getNextNamespace())
            pending.push_back(child);
    }
    // The copy is made while root is alive and lives on until return, after root is deleted.
    Properties copy(*root);
    delete root;
    return 0;
}
