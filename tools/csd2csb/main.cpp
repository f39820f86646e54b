// csd2csb: converts the editor's XML scene document into a binary scene file.
//
//   csd2csb INPUT.csd OUTPUT.csb
//
// Embedded scene files are named by their binary files ("sub/a.csd" becomes "sub/a.csb"),
// so each of them is converted on its own.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "editor-support/studio/FlatBuffersSerialize.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: csd2csb INPUT.csd OUTPUT.csb\n");
        return 2;
    }
    auto serializer = studio::FlatBuffersSerialize::getInstance();
    flatbuffers::FlatBufferBuilder* builder =
        serializer->createFlatBuffersWithXMLFile(std::filesystem::absolute(argv[1]).lexically_normal().string());
    if (!builder)
        return 1;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize());
    serializer->deleteFlatBufferBuilder(builder);
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "csd2csb: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
