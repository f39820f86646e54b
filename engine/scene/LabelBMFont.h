#pragma once

#include <string>

#include "core/BlendFunc.h"
#include "core/FontDefinition.h"
#include "scene/LabelProtocol.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace tessera {

class Label;
class Sprite;

// The older bitmap-font label interface kept on top of Label: a node whose
// one built-in child is the label doing the work; its own content size
// follows the label's.
class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol
{
public:
    // Makes the inner label, so an object made with new (as scripts' "new" does)
    // forwards like a created one; create() is the usual way.
    LabelBMFont();

    static LabelBMFont* create();
    // Null when the ".fnt" file cannot be loaded.
    static LabelBMFont* create(const std::string& str, const std::string& fntFile, float width = 0,
                               TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    bool init() override;
    bool initWithString(const std::string& str, const std::string& fntFile, float width = 0,
                        TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    void setString(const std::string& newString) override;
    const std::string& getString() const override;
    virtual void setAlignment(TextHAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    // The inner label's letter sprite.
    virtual Sprite* getLetter(int id);

    std::string getDescription() const override;
    const Size& getContentSize() const override;
    // The inner label's letter `tag`, not a child with that tag.
    Node* getChildByTag(int tag) const override;
    Rect getBoundingBox() const override;
    // The inner label's colour; the wrapper's own stays.
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override;

    // Reloads the font when the name differs.
    void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return _fntFile; }
    Label* getRenderLabel() const { return _label; }

protected:
    Label* _label = nullptr;
    std::string _fntFile;
};

} // namespace tessera
