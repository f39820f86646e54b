#pragma once

#include "editor-support/studio/readers/BoneNodeReader.h"

// Reader of "SkeletonNode" nodes: the root of a bone tree, from the same options as a bone.
class SkeletonNodeReader : public BoneNodeReader
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    SkeletonNodeReader() = default;
    ~SkeletonNodeReader() override = default;

    static SkeletonNodeReader* getInstance();
    static tessera::Ref* createInstance();

    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};
