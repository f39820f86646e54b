/*
 * Shows a string through a Label loaded from a bitmap-font file. setFntFile loads the file and
 * setString sets the text; both pass the label's size to the widget and mark it for a refit, which
 * adaptRenderers does once and then asks for a redraw. The file name and the text are also kept
 * apart from the label, for getRenderFile, getString and cloning. resetRender swaps in a fresh
 * empty label without reapplying them.
 */
#include "ui/TextBMFont.h"

#include <new>

#include "core/Director.h"
#include "scene/Label.h"
#include "ui/RendererFit.h"

namespace tessera {
namespace ui {

namespace {

constexpr int kRendererZOrder = -1;
constexpr int kRendererTag = -1;

} // namespace

TextBMFont::TextBMFont() = default;

TextBMFont::~TextBMFont() = default;

TextBMFont* TextBMFont::create() { return createWith(new (std::nothrow) TextBMFont()); }

TextBMFont* TextBMFont::create(const std::string& text, const std::string& filename)
{
    TextBMFont* widget = create();
    if (widget)
    {
        // The font is loaded before the text is set. An empty text then sets nothing, since
        // setString skips a value equal to the label's string.
        widget->setFntFile(filename);
        widget->setString(text);
    }
    return widget;
}

Ref* TextBMFont::createInstance() { return create(); }

std::string TextBMFont::getDescription() const { return "TextBMFont"; }

void TextBMFont::initRenderer()
{
    _labelBMFontRenderer = Label::create();
    addProtectedChild(_labelBMFontRenderer, kRendererZOrder, kRendererTag);
}

Node* TextBMFont::getVirtualRenderer() { return _labelBMFontRenderer; }

Size TextBMFont::getVirtualRendererSize() const
{
    return _labelBMFontRenderer ? _labelBMFontRenderer->getContentSize() : Size::ZERO;
}

void TextBMFont::setFntFile(const std::string& fileName)
{
    // A text made by new has no renderer: it loads nothing.
    if (fileName.empty() || !_labelBMFontRenderer)
        return;
    // The name is stored only once the renderer exists, so an empty name or a missing renderer
    // keeps the old name.
    _fntFileName = fileName;
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO, 0);
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setString(const std::string& value)
{
    // An unchanged string skips the refit. Without a renderer the text is not stored either.
    if (!_labelBMFontRenderer || value == _labelBMFontRenderer->getString())
        return;
    _stringValue = value;
    _labelBMFontRenderer->setString(value);
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

int TextBMFont::getStringLength() const { return _labelBMFontRenderer ? _labelBMFontRenderer->getStringLength() : 0; }

ResourceData TextBMFont::getRenderFile() const
{
    ResourceData data;
    data.type = 0;
    data.file = _fntFileName;
    return data;
}

void TextBMFont::resetRender()
{
    // The old label is taken out of the protected children before initRenderer replaces the
    // pointer with a new label. After this, getString still returns the old text while the label
    // is empty, so setting that same text again applies it.
    if (_labelBMFontRenderer)
        ProtectedNode::removeProtectedChild(_labelBMFontRenderer);
    initRenderer();
}

void TextBMFont::onSizeChanged()
{
    Widget::onSizeChanged();
    // A new widget size needs a refit, which waits until adaptRenderers.
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers()
{
    // Does nothing until something marks the label dirty, and nothing at all without a renderer.
    if (!_labelBMFontRendererAdaptDirty || !_labelBMFontRenderer)
        return;
    labelBMFontScaleChangedWithSize();
    _labelBMFontRendererAdaptDirty = false;
    _director->setDirtyDraw();
}

void TextBMFont::labelBMFontScaleChangedWithSize()
{
    fitRendererToSize(_labelBMFontRenderer, _contentSize, _ignoreSize);
}

Widget* TextBMFont::createCloneInstance() { return TextBMFont::create(); }

void TextBMFont::copySpecialProperties(Widget* model)
{
    // A model of any other type copies nothing.
    auto* source = dynamic_cast<TextBMFont*>(model);
    if (!source)
        return;
    // The font comes before the text, as in create.
    setFntFile(source->_fntFileName);
    setString(source->_stringValue);
}

} // namespace ui
} // namespace tessera
