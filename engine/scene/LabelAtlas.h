#pragma once

#include <string>
#include <vector>

#include "core/VertexTypes.h"
#include "renderer/QuadCommand.h"
#include "core/math/Geometry.h"
#include "scene/Node.h"

namespace tessera {

class GLProgramState;
class Texture2D;

// A label drawn from a glyph sheet of fixed-size cells, one cell per
// character starting at a first character code: the text, the glyph quads
// and their drawing, on a plain Node.
class LabelAtlas : public Node
{
public:
    // Still needs initWithString.
    static LabelAtlas* create();
    // Null when the image does not load or the cells are not positive.
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                              int startCharMap);
    // From a ".plist" character-map description; null when it fails.
    static LabelAtlas* create(const std::string& string, const std::string& plistFile);

    bool initWithString(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& string, const std::string& plistFile);

    // Cells of itemWidth x itemHeight pixels, read left to right and top to
    // bottom; false when there is no texture or the cell size is not positive.
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    // Replaces the text and rebuilds the glyph quads.
    void setString(const std::string& label);
    const std::string& getString() const { return _string; }
    // Keeps the glyph cells from being scaled by the content scale factor.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
    bool isIgnoreContentScaleFactor() const { return _ignoreContentScaleFactor; }

    Texture2D* getTexture() const { return _texture; }
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _quads; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    LabelAtlas() = default;
    ~LabelAtlas() override;
    void updateAtlasValues();

    std::string _string;
    Texture2D* _texture = nullptr;
    int _itemWidth = 0;
    int _itemHeight = 0;
    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _mapStartChar = 0;
    bool _ignoreContentScaleFactor = false;
    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _quadCommand;
};

} // namespace tessera
