/*
 * Converts an audio component between the editor's XML and a ComAudioOptions table, and creates
 * the component from that table. It is not a node: createNodeWithFlatBuffers returns null, the
 * component comes from createComAudioWithFlatBuffers, and setPropsWithFlatBuffers applies only the
 * nested common node options to the node it is given. The reader is a single instance, made on
 * first request.
 */
#include "editor-support/studio/readers/ComAudioReader.h"

#include <new>

#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/ContentReaderSupport.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "editor-support/studio/scene/ComAudio.h"

using namespace tessera;

namespace studio {

namespace {

// The single reader, created by getInstance on first call; nothing here deletes it.
ComAudioReader* _instanceComAudioReader = nullptr;

const flatbuffers::ComAudioOptions* asComAudioOptions(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::ComAudioOptions*>(table);
}

} // namespace

ComAudioReader* ComAudioReader::getInstance()
{
    if (!_instanceComAudioReader)
        _instanceComAudioReader = new ComAudioReader();
    return _instanceComAudioReader;
}

flatbuffers::Offset<flatbuffers::Table>
ComAudioReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                             flatbuffers::FlatBufferBuilder* builder)
{
    // Without a builder nothing can be written; 0 stands for no table.
    if (!builder)
        return 0;
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    std::string name;
    bool loop = false;
    // Volume defaults to 0 and is read through toTruncatedInt.
    int volume = 0;
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        const std::string attributeName = attribute->Name();
        if (attributeName == "Name")
            name = attribute->Value();
        else if (attributeName == "Loop")
            loop = xml::toBool(attribute->Value());
        else if (attributeName == "Volume")
            volume = xml::toTruncatedInt(attribute->Value());
    }
    const ContentElement element(objectData);
    // The file reference is written as its own table before the options table.
    auto fileData = element.fileData(*builder);

    // The name string is created as an argument, so it is written before CreateComAudioOptions
    // starts the table.
    auto options = flatbuffers::CreateComAudioOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), builder->CreateString(name), false,
        loop, volume, flatbuffers::Offset<flatbuffers::ResourceData>(fileData.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ComAudioReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* comAudioOptions)
{
    // Without a table nothing is applied; with one, only the common node options reach the node.
    if (!comAudioOptions)
        return;
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(asComAudioOptions(comAudioOptions)->nodeOptions()));
}

// The audio is a component, not a node, so there is no node to create.
Node* ComAudioReader::createNodeWithFlatBuffers(const flatbuffers::Table*) { return nullptr; }

ComAudio* ComAudioReader::createComAudioWithFlatBuffers(const flatbuffers::Table* comAudioOptions)
{
    ComAudio* audio = ComAudio::create();
    // A failed create gives null; a missing table gives the component with its own defaults.
    if (!audio || !comAudioOptions)
        return audio;
    auto options = asComAudioOptions(comAudioOptions);
    auto fileData = options->fileNameData();
    // Only a file entry of type 0 with a path is set as the file; other types leave it unset.
    if (fileData && fileData->type() == 0 && fileData->path())
        audio->setFile(fileData->path()->c_str());
    audio->setLoop(options->loop() != 0);
    // An absent name becomes an empty string.
    audio->setName(options->name() ? options->name()->str() : std::string());
    return audio;
}

bool ComAudioReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    // A null table counts as valid, as nothing is then applied.
    return !options || asComAudioOptions(options)->Verify(verifier);
}

} // namespace studio
