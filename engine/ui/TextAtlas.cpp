/*
 * Shows a string through a Label loaded with a character-map image. setProperty stores the string,
 * map file, cell size and start character, then loads the map into the label; setString changes
 * only the text. Both pass the label's new size to the widget and mark the renderer dirty, and
 * adaptRenderers later fits the label to the widget's size and asks the director to redraw. A
 * clone is a fresh atlas that replays setProperty with the source's stored values.
 */
#include "ui/TextAtlas.h"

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

TextAtlas::TextAtlas() = default;

TextAtlas::~TextAtlas() = default;

// The object comes from a nothrow new and goes through createWith, so callers check the result for
// null, as the second create does.
TextAtlas* TextAtlas::create() { return createWith(new (std::nothrow) TextAtlas()); }

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap)
{
    TextAtlas* widget = create();
    if (widget)
        widget->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    return widget;
}

Ref* TextAtlas::createInstance() { return create(); }

std::string TextAtlas::getDescription() const { return "TextAtlas"; }

void TextAtlas::initRenderer()
{
    _labelAtlasRenderer = Label::create();
    _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The label becomes a protected child, apart from any children a user adds to the widget.
    addProtectedChild(_labelAtlasRenderer, kRendererZOrder, kRendererTag);
}

Node* TextAtlas::getVirtualRenderer() { return _labelAtlasRenderer; }

Size TextAtlas::getVirtualRendererSize() const
{
    return _labelAtlasRenderer ? _labelAtlasRenderer->getContentSize() : Size::ZERO;
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap)
{
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // A text made by new has no renderer: it keeps the values and shows nothing.
    if (!_labelAtlasRenderer)
        return;
    // Only the first byte counts, read as a signed char: "0" gives 48, and a byte of 0x80 or above
    // comes out negative.
    const int startCode = startCharMap.empty() ? 0 : static_cast<int>(static_cast<signed char>(startCharMap[0]));
    // A map the label refuses (no file, cells of no size) shows nothing rather than the label's own font.
    const bool mapped = _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, startCode);
    _labelAtlasRenderer->setString(mapped ? stringValue : std::string());
    // The widget's size follows the label's new size, and the dirty flag makes the next
    // adaptRenderers refit.
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& value)
{
    // An unchanged string skips the refit and the redraw. Without a renderer the value is not
    // stored either.
    if (!_labelAtlasRenderer || value == _labelAtlasRenderer->getString())
        return;
    _stringValue = value;
    _labelAtlasRenderer->setString(value);
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

const std::string& TextAtlas::getString() const
{
    // A function-local static gives the reference something to point at that lives as long as the
    // program.
    static const std::string none;
    return _labelAtlasRenderer ? _labelAtlasRenderer->getString() : none;
}

int TextAtlas::getStringLength() const { return _labelAtlasRenderer ? _labelAtlasRenderer->getStringLength() : 0; }

ResourceData TextAtlas::getRenderFile() const
{
    ResourceData data;
    data.type = 0;
    data.file = _charMapFileName;
    return data;
}

void TextAtlas::onSizeChanged()
{
    Widget::onSizeChanged();
    // A new widget size needs a refit, which waits until adaptRenderers.
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers()
{
    // The flag limits the fit to one per change, however many changes come in between.
    if (!_labelAtlasRendererAdaptDirty || !_labelAtlasRenderer)
        return;
    labelAtlasScaleChangedWithSize();
    _labelAtlasRendererAdaptDirty = false;
    // A redraw is asked for only after an actual refit.
    _director->setDirtyDraw();
}

void TextAtlas::labelAtlasScaleChangedWithSize() { fitRendererToSize(_labelAtlasRenderer, _contentSize, _ignoreSize); }

Widget* TextAtlas::createCloneInstance() { return TextAtlas::create(); }

void TextAtlas::copySpecialProperties(Widget* model)
{
    // A model of any other type copies nothing.
    auto* source = dynamic_cast<TextAtlas*>(model);
    if (!source)
        return;
    // The stored values are replayed, not the label's string, so a map the label refused is tried
    // again on the clone.
    setProperty(source->_stringValue, source->_charMapFileName, source->_itemWidth, source->_itemHeight,
                source->_startCharMap);
}

} // namespace ui
} // namespace tessera
