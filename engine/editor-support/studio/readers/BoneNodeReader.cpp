/*
 * Converts bone nodes between the editor's XML and a BoneNodeOptions table, and creates bones or
 * skeletons from that table. createOptionsWithFlatBuffers stores the common node options, the
 * bone's length and its blend function. configure applies the bone part and then the nested common
 * options to a node that is already created; BoneNodeReader and SkeletonNodeReader both use it, so
 * a skeleton is filled from the same table layout as a bone. SkeletonNodeReader is one instance,
 * made on first request and kept in a file-local pointer.
 */
#include "editor-support/studio/readers/BoneNodeReader.h"

#include <new>

#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/ContentReaderSupport.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "editor-support/studio/readers/SkeletonNodeReader.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "editor-support/studio/timeline/BoneNode.h"
#include "editor-support/studio/timeline/SkeletonNode.h"

using namespace tessera;

// Both factory entries are defined here, beside the methods of both readers.
tessera::ObjectFactory::TInfo BoneNodeReader::__Type("BoneNodeReader", &BoneNodeReader::createInstance);
tessera::ObjectFactory::TInfo SkeletonNodeReader::__Type("SkeletonNodeReader", &SkeletonNodeReader::createInstance);

namespace {
// The single SkeletonNodeReader, created on first request; nothing here deletes it.
SkeletonNodeReader* _instanceSkeletonNodeReader = nullptr;

const flatbuffers::BoneNodeOptions* asBoneNodeOptions(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::BoneNodeOptions*>(table);
}

} // namespace

flatbuffers::Offset<flatbuffers::Table>
BoneNodeReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                             flatbuffers::FlatBufferBuilder* builder)
{
    // Without a builder nothing can be written; 0 stands for no table.
    if (!builder)
        return 0;
    auto nodeOptions = studio::NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // A null element or a missing "Length" attribute reaches toFloat as null.
    const float length = studio::xml::toFloat(objectData ? objectData->Attribute("Length") : nullptr);
    const studio::ContentElement element(objectData);
    // The blend function comes from the source and destination factors that ContentElement read
    // from the element.
    const flatbuffers::BlendFunc blendFunc(element.blendSrc, element.blendDst);
    auto options = flatbuffers::CreateBoneNodeOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), length, &blendFunc);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void BoneNodeReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* boneOptions)
{
    auto bone = dynamic_cast<studio::timeline::BoneNode*>(node);
    if (!bone || !boneOptions)
        return;
    auto options = asBoneNodeOptions(boneOptions);
    // The stored length only sets how long the bone is drawn for debugging.
    bone->setDebugDrawLength(options->length());
    // Without a blend function in the table the bone keeps its own; the factors are widened to
    // uint32_t.
    if (auto blendFunc = options->blendFunc())
        bone->setBlendFunc(
            tessera::BlendFunc{static_cast<uint32_t>(blendFunc->src()), static_cast<uint32_t>(blendFunc->dst())});
}

Node* BoneNodeReader::configure(studio::timeline::BoneNode* bone, const flatbuffers::Table* boneOptions)
{
    // A failed create arrives as null and yields null.
    if (!bone)
        return nullptr;
    // The bone part first, then the common properties from the nested node options, or null when
    // there is no table.
    setPropsWithFlatBuffers(bone, boneOptions);
    studio::NodeReader::getInstance()->setPropsWithFlatBuffers(
        bone, boneOptions ? reinterpret_cast<const flatbuffers::Table*>(asBoneNodeOptions(boneOptions)->nodeOptions())
                          : nullptr);
    return bone;
}

Node* BoneNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* boneOptions)
{
    return configure(studio::timeline::BoneNode::create(), boneOptions);
}

bool BoneNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    return !options || asBoneNodeOptions(options)->Verify(verifier);
}

SkeletonNodeReader* SkeletonNodeReader::getInstance()
{
    // new (std::nothrow) gives null on failure, so a later call tries again.
    if (!_instanceSkeletonNodeReader)
        _instanceSkeletonNodeReader = new (std::nothrow) SkeletonNodeReader();
    return _instanceSkeletonNodeReader;
}

// The factory gets the shared instance each time, not a new reader.
Ref* SkeletonNodeReader::createInstance() { return getInstance(); }

Node* SkeletonNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* boneOptions)
{
    // Same table and steps as a bone; only the node created differs.
    return configure(studio::timeline::SkeletonNode::create(), boneOptions);
}
