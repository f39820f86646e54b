#pragma once

#include <string>

#include "core/BlendFunc.h"
#include "core/FontDefinition.h"
#include "scene/LabelProtocol.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace tessera {

class Label;

// The older system-font label interface kept on top of Label: a node whose
// one built-in child is the label doing the work, configured by font name,
// size or a font definition. Its content size follows the label's on the next
// visit after a change.
class LabelTTF : public Node, public LabelProtocol, public BlendProtocol
{
public:
    // Makes the inner label, so an object made with new (as scripts' "new" does)
    // forwards like a created one; create() is the usual way.
    LabelTTF();

    static LabelTTF* create();
    static LabelTTF* create(const std::string& string, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    static LabelTTF* createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition);

    bool init() override;
    bool initWithString(const std::string& string, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition);

    void setString(const std::string& label) override;
    const std::string& getString() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    // Mirrors the text through the inner label's scale.
    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);

    std::string getDescription() const override;
    const Size& getContentSize() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;

    void setTextDefinition(const FontDefinition& theDefinition);
    const FontDefinition& getTextDefinition();
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool mustUpdateTexture = true);
    void disableShadow(bool mustUpdateTexture = true);
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    void disableStroke(bool mustUpdateTexture = true);
    void setFontFillColor(const Color3B& tintColor, bool mustUpdateTexture = true);

    TextHAlignment getHorizontalAlignment() const;
    void setHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment getVerticalAlignment() const;
    void setVerticalAlignment(TextVAlignment verticalAlignment);
    const Size& getDimensions() const;
    void setDimensions(const Size& dim);
    float getFontSize() const;
    void setFontSize(float fontSize);
    const std::string& getFontName() const;
    void setFontName(const std::string& fontName);
    Label* getRenderLabel() const { return _renderLabel; }

protected:
    Label* _renderLabel = nullptr;
    bool _contentDirty = false;
    FontDefinition _fontDefinition;
};

} // namespace tessera
