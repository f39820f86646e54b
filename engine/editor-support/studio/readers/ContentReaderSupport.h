#pragma once

#include <string>

#include "flatbuffers/flatbuffers.h"

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

// The "FileData" child of a content node's element ("Path" and "Plist"; the resource type is
// always written 0) as a ResourceData table, and its "BlendFunc" child (1 and 771 when not given).
struct ContentElement
{
    std::string path;
    std::string plist;
    int blendSrc = 1;
    int blendDst = 771;

    explicit ContentElement(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::Table> fileData(flatbuffers::FlatBufferBuilder& builder) const;
};

} // namespace studio
