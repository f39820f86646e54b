#pragma once

#include "editor-support/studio/readers/LayoutReader.h"

namespace studio {

// Reader of scroll views: a panel first, then the inner container's size, the scroll direction,
// bouncing and, in scene files, the scroll bar.
class ScrollViewReader : public LayoutReader
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    ScrollViewReader() = default;
    ~ScrollViewReader() override = default;

    static ScrollViewReader* getInstance();
    static tessera::Ref* createInstance();

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    // An options node without "innerWidth" or "innerHeight" gives 200 for it, as the JSON form does.
    void setPropsFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* scrollViewOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* scrollViewOptions) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

protected:
    // A JSON "direction" truncated to an int; a value outside the int range is `fallback`.
    static int directionOf(float value, int fallback);
    // An "InnerNodeSize" child's "Width" and "Height" into `size`; other children change nothing.
    static void readInnerNodeSize(const tinyxml2::XMLElement* child, float (&size)[2]);
};

} // namespace studio
