#pragma once

#include "flatbuffers/flatbuffers.h"

namespace tinyxml2 {
class XMLElement;
}

namespace tessera {
class Node;
}

namespace studio {

// A reader of one options table of the binary scene file: it writes the table from the editor's
// XML element of a node, applies a table to a node and makes a configured node from a table.
class NodeReaderProtocol
{
public:
    NodeReaderProtocol() = default;
    virtual ~NodeReaderProtocol() = default;

    virtual flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) = 0;
    virtual void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* nodeOptions) = 0;
    virtual tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) = 0;

    // Checks a table read from outside as this reader's own options type, before any of it is
    // read. An absent table passes (it applies nothing). This base checks a bare table only.
    virtual bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options);
};

} // namespace studio
