/*
 * Writes and applies the options of nodes that embed another scene file. The written table holds
 * the common node options, the embedded file's path turned into its .csb name, and an inner action
 * speed. Applying passes only the nested node options to NodeReader; the node itself is never made
 * here.
 */
#include "editor-support/studio/readers/ProjectNodeReader.h"

#include <new>

#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "editor-support/studio/readers/XmlValues.h"

using namespace tessera;

namespace studio {

std::string ProjectNodeReader::binaryFileName(const std::string& path)
{
    // Only a '.' in the last part of the path starts the extension.
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("/\\");
    // No dot, or a dot only in a directory part, means ".csb" is appended: in "a.b\\c" the dot
    // comes before the backslash, so the result is "a.b\\c.csb".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".csb";
    // The last dot wins: "x.old.csd" gives "x.old.csb".
    return path.substr(0, dot) + ".csb";
}

flatbuffers::Offset<flatbuffers::Table>
ProjectNodeReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                                flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Without the attribute the speed is 1, and only the first match is read.
    float innerActionSpeed = 1.0f;
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        if (std::string(attribute->Name()) == "InnerActionSpeed")
        {
            innerActionSpeed = xml::toFloat(attribute->Value());
            break;
        }
    }

    std::string fileName;
    // Each Path of each FileData child overwrites fileName, so the last one wins; with none, the
    // name stays empty.
    for (auto child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
    {
        if (std::string(child->Name()) != "FileData")
            continue;
        for (auto attribute = child->FirstAttribute(); attribute; attribute = attribute->Next())
        {
            if (std::string(attribute->Name()) == "Path")
                fileName = binaryFileName(attribute->Value());
        }
    }

    // CreateString runs as an argument, so the string exists before the table starts.
    auto options =
        flatbuffers::CreateProjectNodeOptions(*builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o),
                                              builder->CreateString(fileName), innerActionSpeed);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ProjectNodeReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* projectNodeOptions)
{
    // A null node still reaches NodeReader, which leaves it unchanged.
    if (!projectNodeOptions)
        return;
    auto options = reinterpret_cast<const flatbuffers::ProjectNodeOptions*>(projectNodeOptions);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

Node* ProjectNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table*) { return nullptr; }

bool ProjectNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    return !options || reinterpret_cast<const flatbuffers::ProjectNodeOptions*>(options)->Verify(verifier);
}

} // namespace studio
