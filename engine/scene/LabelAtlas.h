#pragma once

#include <string>

#include "scene/AtlasNode.h"
#include "scene/LabelProtocol.h"

namespace tessera {

class Texture2D;

// A label drawn straight from a character map: an image of equal cells, one
// per character code from a first character on, row by row. One quad per byte
// of the text; a byte's cell index wraps as an unsigned byte.
class LabelAtlas : public AtlasNode, public LabelProtocol
{
public:
    // Still needs initWithString.
    static LabelAtlas* create();
    // Null when the image does not load or the cells are not positive.
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                              int startCharMap);
    // From a ".plist" character-map description; null when it fails.
    static LabelAtlas* create(const std::string& string, const std::string& plistFile);

    LabelAtlas() = default;

    bool initWithString(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    // "textureFilename" relative to the description's folder, "itemWidth" and
    // "itemHeight" in pixels, "firstChar".
    bool initWithString(const std::string& string, const std::string& plistFile);
    // Cells of itemWidth x itemHeight points; the atlas starts with room for the text.
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // Grows the atlas when the text is longer, rebuilds the quads, sizes the node.
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }
    std::string getDescription() const override;
    void updateAtlasValues() override;

protected:
    void updateColor() override;
    // Quads the atlas can hold of the text.
    ssize_t quadsOfString() const;

    std::string _string;
    int _mapStartChar = 0;
};

} // namespace tessera
