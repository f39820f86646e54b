/*
 * Writes and applies particle options tables. Writing puts the common node options (through
 * NodeReader) and the element's file data ahead of the table itself, and stores the blend function
 * inline. Applying sets the blend function only on particle systems and passes the nested node
 * options to NodeReader. Making a node gives a particle system when the file data qualifies, and
 * otherwise a plain node that holds the same options.
 */
#include "editor-support/studio/readers/ParticleReader.h"

#include <new>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/ContentReaderSupport.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "effects/ParticleSystemQuad.h"
#include "platform/FileUtils.h"

using namespace tessera;

namespace studio {

tessera::ObjectFactory::TInfo ParticleReader::__Type("ParticleReader", &ParticleReader::createInstance);

namespace {

// A plain reinterpretation: the table is not checked here, because verifyOptions is the check.
const flatbuffers::ParticleOptions* asParticleOptions(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::ParticleOptions*>(table);
}

} // namespace

flatbuffers::Offset<flatbuffers::Table>
ParticleReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                             flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // Nested data is created before CreateParticleOptions starts the table, as flatbuffers
    // requires.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    const ContentElement element(objectData);
    auto fileData = element.fileData(*builder);
    const flatbuffers::BlendFunc blendFunc(element.blendSrc, element.blendDst);
    auto options =
        flatbuffers::CreateParticleOptions(*builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o),
                                           flatbuffers::Offset<flatbuffers::ResourceData>(fileData.o), &blendFunc);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ParticleReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* particleOptions)
{
    if (!node || !particleOptions)
        return;
    auto options = asParticleOptions(particleOptions);
    // A plain placeholder node fails this cast and gets only the node options.
    auto particle = dynamic_cast<ParticleSystemQuad*>(node);
    auto blendFunc = options->blendFunc();
    if (particle && blendFunc)
        particle->setBlendFunc(
            tessera::BlendFunc{static_cast<uint32_t>(blendFunc->src()), static_cast<uint32_t>(blendFunc->dst())});
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

Node* ParticleReader::createNodeWithFlatBuffers(const flatbuffers::Table* particleOptions)
{
    auto fileData = particleOptions ? asParticleOptions(particleOptions)->fileNameData() : nullptr;
    const std::string path = fileData && fileData->path() ? fileData->path()->str() : std::string();
    // A system needs resource data of type 0 and an existing file; anything else, including a null
    // table, gives the placeholder.
    if (fileData && fileData->type() == 0 && FileUtils::getInstance()->isFileExist(path))
    {
        ParticleSystemQuad* particle = ParticleSystemQuad::create(path);
        // A file that fails to load gives null, not the placeholder.
        if (!particle)
            return nullptr;
        setPropsWithFlatBuffers(particle, particleOptions);
        particle->setPositionType(ParticleSystem::PositionType::GROUPED);
        return particle;
    }
    // No system to show: a place holder that keeps the node's placement.
    Node* node = Node::create();
    setPropsWithFlatBuffers(node, particleOptions);
    return node;
}

bool ParticleReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    // Null passes; a present table is verified as ParticleOptions.
    return !options || asParticleOptions(options)->Verify(verifier);
}

} // namespace studio
