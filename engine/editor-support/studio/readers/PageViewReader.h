#pragma once

#include "editor-support/studio/readers/LayoutReader.h"

namespace studio {

// Reader of page views: every form gives a page view a panel's properties and nothing of its
// own, so its scene-file table is a panel table.
class PageViewReader : public LayoutReader
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    PageViewReader() = default;
    ~PageViewReader() override = default;

    static PageViewReader* getInstance();
    static tessera::Ref* createInstance();

    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* pageViewOptions) override;
};

} // namespace studio
