/*
 * Wraps the common node options in a table of their own and unwraps them again. Writing builds the
 * node options through NodeReader before the wrapper table. Applying unwraps them and hands them
 * to NodeReader, and making a node creates a plain node and applies the table to it.
 */
#include "editor-support/studio/readers/SingleNodeReader.h"

#include <new>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "scene/Node.h"

using namespace tessera;

namespace studio {

tessera::ObjectFactory::TInfo SingleNodeReader::__Type("SingleNodeReader", &SingleNodeReader::createInstance);

flatbuffers::Offset<flatbuffers::Table>
SingleNodeReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // Created first, since the wrapper table must not be open while this is built.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    auto options =
        flatbuffers::CreateSingleNodeOptions(*builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SingleNodeReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* singleNodeOptions)
{
    // With a null table nothing is applied; a null node is passed on to NodeReader, which changes
    // nothing.
    if (!singleNodeOptions)
        return;
    auto options = reinterpret_cast<const flatbuffers::SingleNodeOptions*>(singleNodeOptions);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

Node* SingleNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* singleNodeOptions)
{
    Node* node = Node::create();
    setPropsWithFlatBuffers(node, singleNodeOptions);
    return node;
}

bool SingleNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    // Null passes; a present table is verified as SingleNodeOptions.
    return !options || reinterpret_cast<const flatbuffers::SingleNodeOptions*>(options)->Verify(verifier);
}

} // namespace studio
