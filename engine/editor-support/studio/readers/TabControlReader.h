#pragma once

#include "core/ObjectFactory.h"
#include "core/Ref.h"
#include "editor-support/studio/readers/NodeReaderProtocol.h"

namespace flatbuffers {
struct TabItemOption;
}

// Readers of the tab control, its headers and its tabs, for scene files only. Only the tab
// control's reader is registered: headers and tabs are written and built through it, each tab's
// page being a node tree of its own that the loader builds.
class TabControlReader : public tessera::Ref, public studio::NodeReaderProtocol
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    TabControlReader() = default;
    ~TabControlReader() override = default;

    static TabControlReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // A tab whose header cannot be made or whose page is no panel is left out with one log line;
    // the tabs after it go in at the count so far.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* nodeOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    // The table with its headers, then each page's tree as the loader checks trees; tab controls
    // nest at most kMaxNesting deep through their pages.
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    static constexpr int kMaxNesting = 16;

private:
    static TabControlReader* _tabReaderInstance;
    int _verifyDepth = 0;
};

class TabHeaderReader : public tessera::Ref, public studio::NodeReaderProtocol
{
public:
    TabHeaderReader() = default;
    ~TabHeaderReader() override = default;

    static TabHeaderReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* nodeOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;

private:
    static TabHeaderReader* _tabheaderReaderInstance;
};

class TabItemReader : public tessera::Ref, public studio::NodeReaderProtocol
{
public:
    TabItemReader() = default;
    ~TabItemReader() override = default;

    static TabItemReader* getInstance();

    // A tab is no node of its own: these write, apply and make nothing.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* nodeOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;

    // The header and the page of one tab element. The tab's "Children" move, in the document,
    // under its "Container" (a new empty one when it has none), which is written as a panel's
    // tree. The page is written only while a conversion is writing into `builder`.
    flatbuffers::Offset<flatbuffers::TabItemOption>
    createTabItemOptionWithFlatBuffers(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder);

private:
    static TabItemReader* _tabItemReaderInstance;
};
