/*
 * Wraps a bitmap-font Label in a node of its own. init creates that Label once as a child anchored
 * at the bottom-left, and each setter forwards to it, then copies its content size onto this node.
 * Every method first checks that the Label exists, because creating it can fail.
 */
#include "scene/LabelBMFont.h"

#include <new>

#include "core/StringUtils.h"
#include "scene/Label.h"

namespace tessera {

// A failed init here leaves _label null, which each forwarding method checks.
LabelBMFont::LabelBMFont() { LabelBMFont::init(); }

LabelBMFont* LabelBMFont::create() { return createWith(new (std::nothrow) LabelBMFont()); }

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    return createWith(new (std::nothrow) LabelBMFont(), [&](LabelBMFont* label) {
        // After a successful construction init returns at once; otherwise it tries to create the
        // label again.
        return label->init() && label->initWithString(str, fntFile, width, alignment, imageOffset);
    });
}

bool LabelBMFont::init()
{
    if (_label)
        return true;
    if (!Node::init())
        return false;
    _label = Label::create();
    if (!_label)
        return false;
    // The child fills this node's box from its origin, while this node is centred on its own
    // position.
    _label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    addChild(_label);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Cascading opacity lets this node's opacity reach the label.
    _cascadeOpacityEnabled = true;
    return true;
}

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    if (!_label || !_label->setBMFontFilePath(fntFile, imageOffset, 0))
        return false;
    _fntFile = fntFile;
    // The given width becomes the label's maximum line width, so longer lines wrap.
    _label->setMaxLineWidth(width);
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _label->setString(str);
    setContentSize(_label->getContentSize());
    return true;
}

void LabelBMFont::setString(const std::string& newString)
{
    if (!_label)
        return;
    _label->setString(newString);
    setContentSize(_label->getContentSize());
}

const std::string& LabelBMFont::getString() const
{
    // A static empty string keeps the returned reference valid when there is no label.
    static const std::string empty;
    return _label ? _label->getString() : empty;
}

void LabelBMFont::setAlignment(TextHAlignment alignment)
{
    if (!_label)
        return;
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    setContentSize(_label->getContentSize());
}

void LabelBMFont::setWidth(float width)
{
    if (!_label)
        return;
    _label->setMaxLineWidth(width);
    setContentSize(_label->getContentSize());
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    if (!_label)
        return;
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    setContentSize(_label->getContentSize());
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_label)
        _label->setBlendFunc(blendFunc);
}

const BlendFunc& LabelBMFont::getBlendFunc() const
{
    return _label ? _label->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

Sprite* LabelBMFont::getLetter(int id) { return _label ? _label->getLetter(id) : nullptr; }

// Tags are read as letter indexes: the result is the label's letter sprite, not a child found by
// tag.
Node* LabelBMFont::getChildByTag(int tag) const { return _label ? _label->getLetter(tag) : nullptr; }

std::string LabelBMFont::getDescription() const
{
    return StringUtils::format("<LabelBMFont | Tag = %d, Label = '%s'>", _tag, getString().c_str());
}

const Size& LabelBMFont::getContentSize() const
{
    // The label may rebuild its layout when asked for its size, so the cached size is refreshed
    // even from this const method.
    if (_label)
        const_cast<LabelBMFont*>(this)->setContentSize(_label->getContentSize());
    return _contentSize;
}

Rect LabelBMFont::getBoundingBox() const { return Node::getBoundingBox(); }

void LabelBMFont::setColor(const Color3B& color)
{
    if (_label)
        _label->setColor(color);
}

void LabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    if (_label)
        _label->setOpacityModifyRGB(isOpacityModifyRGB);
    // Every direct child gets the setting too, the label included.
    for (Node* child : _children)
        child->setOpacityModifyRGB(isOpacityModifyRGB);
}

bool LabelBMFont::isOpacityModifyRGB() const { return _label && _label->isOpacityModifyRGB(); }

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset)
{
    // The same file path returns early, so an offset passed with it is not applied.
    if (!_label || fntFile == _fntFile)
        return;
    _fntFile = fntFile;
    _label->setBMFontFilePath(fntFile, imageOffset, 0);
}

} // namespace tessera
