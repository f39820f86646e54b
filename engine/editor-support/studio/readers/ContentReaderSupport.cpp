/*
 * Reads a content node's XML element into path, plist and blend values, then writes the file part
 * as a ResourceData table. The constructor only fills the public fields and fileData only
 * serializes them, so callers can adjust the fields in between.
 */
#include "editor-support/studio/readers/ContentReaderSupport.h"

#include <cstring>

#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/XmlValues.h"

namespace studio {

ContentElement::ContentElement(const tinyxml2::XMLElement* objectData)
{
    for (auto child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
    {
        // Attributes are taken only from children named "FileData" or "BlendFunc". When a child
        // repeats, later values win, and a missing attribute keeps the earlier value or the
        // default.
        const bool file = std::strcmp(child->Name(), "FileData") == 0;
        const bool blend = std::strcmp(child->Name(), "BlendFunc") == 0;
        for (auto attribute = child->FirstAttribute(); attribute; attribute = attribute->Next())
        {
            const std::string name = attribute->Name();
            if (file && name == "Path")
                path = attribute->Value();
            else if (file && name == "Plist")
                plist = attribute->Value();
            else if (blend && name == "Src")
                blendSrc = xml::toInt(attribute->Value());
            else if (blend && name == "Dst")
                blendDst = xml::toInt(attribute->Value());
        }
    }
}

flatbuffers::Offset<flatbuffers::Table> ContentElement::fileData(flatbuffers::FlatBufferBuilder& builder) const
{
    // Both strings are created before CreateResourceData starts the table, since FlatBuffers
    // cannot build a string inside an open table; empty fields still become empty strings.
    auto pathOffset = builder.CreateString(path);
    auto plistOffset = builder.CreateString(plist);
    auto resource = flatbuffers::CreateResourceData(builder, pathOffset, plistOffset, 0);
    return flatbuffers::Offset<flatbuffers::Table>(resource.o);
}

} // namespace studio
