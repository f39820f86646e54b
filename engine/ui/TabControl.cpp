/*
 * Implements a tab widget in which each tab pairs a TabHeader button with a Layout container. Both
 * are protected children of the TabControl and are tracked in order in _tabItems. A tap runs
 * TabHeader::releaseUpEvent, which selects the header and reports through the _tabSelectedEvent
 * that insertTab installed, so header taps and setSelectTab both end in
 * dispatchSelectedTabChanged. That method hides the old selected item, shows the new one and then
 * calls the listener. Layout is recomputed from _headerWidth, _headerHeight, the dock side and the
 * content size: initTabHeadersPos places headers in a row or column, and initContainers gives
 * every container the remaining rectangle.
 */
#include "ui/TabControl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <new>

#include "core/Log.h"
#include "platform/FileUtils.h"
#include "scene/Label.h"
#include "scene/Sprite.h"
#include "ui/Layout.h"

namespace tessera {
namespace ui {

namespace {

// Lowercases a copy so "Title.FNT" matches too; the test is a substring search, so ".fnt" anywhere
// in the name counts as a bitmap font, not only at the end.
bool isBitmapFontName(const std::string& name)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(".fnt") != std::string::npos;
}

// getTitleColor returns this by reference when there is no label, so it must outlive every caller;
// a namespace-scope constant does.
const Color4B kWhite4B(255, 255, 255, 255);

} // namespace

// --- TabHeader ------------------------------------------------------------------------------------

TabHeader::TabHeader() = default;

TabHeader::~TabHeader() = default;

TabHeader* TabHeader::create()
{
    // Base init without textures; the cross sprite is hidden so only background and title show,
    // and the bottom-centre anchor matches the anchor the TOP dock gives headers.
    return createWith(new (std::nothrow) TabHeader(), [](TabHeader* header) {
        if (!header->AbstractCheckButton::init())
            return false;
        header->_frontCrossRenderer->setVisible(false);
        header->_anchorPoint = Vec2(0.5f, 0.0f);
        return true;
    });
}

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround, const std::string& cross,
                             TextureResType texType)
{
    // Passes empty names for the selected background, the disabled background and the disabled
    // cross.
    return create(titleStr, backGround, "", cross, "", "", texType);
}

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureResType texType)
{
    return createWith(new (std::nothrow) TabHeader(), [&](TabHeader* header) {
        if (!header->AbstractCheckButton::init(backGround, backGroundSelected, cross, backGroundDisabled,
                                               frontCrossDisabled, texType))
            return false;
        header->_frontCrossRenderer->setVisible(false);
        header->_tabLabelRender->setString(titleStr);
        header->_anchorPoint = Vec2(0.5f, 0.0f);
        return true;
    });
}

// A clone starts bare; copySpecialProperties then brings over font, size, colour and title from
// the model.
Widget* TabHeader::createCloneInstance() { return create(); }

std::string TabHeader::getDescription() const { return "TabHeader"; }

void TabHeader::initRenderer()
{
    _backGroundBoxRenderer = Sprite::create();
    _backGroundSelectedBoxRenderer = Sprite::create();
    _frontCrossRenderer = Sprite::create();
    _backGroundBoxDisabledRenderer = Sprite::create();
    _frontCrossDisabledRenderer = Sprite::create();
    // Every sprite goes in at z -2 and the label at -1, so the title always draws above any
    // background or cross image.
    for (Sprite* renderer : {_backGroundBoxRenderer, _backGroundSelectedBoxRenderer, _frontCrossRenderer,
                             _backGroundBoxDisabledRenderer, _frontCrossDisabledRenderer})
        addProtectedChild(renderer, -2, -1);
    _tabLabelRender = Label::create();
    addProtectedChild(_tabLabelRender, -1, -1);
}

// Centres the label in the header, e.g. a 50 x 20 header puts it at (25, 10).
void TabHeader::placeTitle() { _tabLabelRender->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f); }

void TabHeader::setTitleText(const std::string& text)
{
    // Equal text returns early and skips the resize and relayout below.
    if (text == getTitleText())
        return;
    _tabLabelRender->setString(text);
    // Reapplying _customSize and running onSizeChanged lets the button size itself again around
    // the new label.
    ProtectedNode::setContentSize(_customSize);
    onSizeChanged();
    placeTitle();
}

// Empty when the label does not exist yet.
std::string TabHeader::getTitleText() const { return _tabLabelRender ? _tabLabelRender->getString() : ""; }

void TabHeader::setTitleColor(const Color4B& color) { _tabLabelRender->setTextColor(color); }

const Color4B& TabHeader::getTitleColor() const { return _tabLabelRender ? _tabLabelRender->getTextColor() : kWhite4B; }

void TabHeader::setTitleFontSize(float size)
{
    // Stored first, so a later switch to a TTF or system font applies this size even when the
    // current bitmap font ignores it.
    _tabLabelFontSize = size;
    switch (_fontType)
    {
    case FontType::TTF:
    {
        TTFConfig config = _tabLabelRender->getTTFConfig();
        config.fontSize = size;
        config.requestedFontSize = size;
        _tabLabelRender->setTTFConfig(config);
        break;
    }
    case FontType::SYSTEM:
        _tabLabelRender->setSystemFontSize(size);
        break;
    // A bitmap font keeps its own glyph size, so only the stored value changes and no relayout is
    // done.
    case FontType::BMFONT:
        return;
    }
    ProtectedNode::setContentSize(_customSize);
    onSizeChanged();
}

void TabHeader::setTitleFontName(const std::string& fontName)
{
    // An existing file is a bitmap or TTF font, told apart by its name; anything else is taken as
    // a system font name.
    if (FileUtils::getInstance()->isFileExist(fontName))
    {
        if (isBitmapFontName(fontName))
        {
            _tabLabelRender->setBMFontFilePath(fontName, Vec2::ZERO, 0);
            _fontType = FontType::BMFONT;
        }
        else
        {
            TTFConfig config = _tabLabelRender->getTTFConfig();
            config.fontFilePath = fontName;
            // The TTF config takes the stored size, so calling setTitleFontSize before or after
            // this gives the same size.
            config.fontSize = _tabLabelFontSize;
            config.requestedFontSize = _tabLabelFontSize;
            _tabLabelRender->setTTFConfig(config);
            _fontType = FontType::TTF;
        }
    }
    else
    {
        _tabLabelRender->setSystemFontName(fontName);
        // Only a switch away from TTF asks the label for a system font refresh.
        if (_fontType == FontType::TTF)
            _tabLabelRender->requestSystemFontRefresh();
        _tabLabelRender->setSystemFontSize(_tabLabelFontSize);
        _fontType = FontType::SYSTEM;
    }
    ProtectedNode::setContentSize(_customSize);
    onSizeChanged();
}

std::string TabHeader::getTitleFontName() const
{
    // Returns the name from wherever the current font type keeps it: TTF file path, bitmap file
    // path or system font name.
    switch (_fontType)
    {
    case FontType::TTF:
        return _tabLabelRender->getTTFConfig().fontFilePath;
    case FontType::BMFONT:
        return _tabLabelRender->getBMFontFilePath();
    case FontType::SYSTEM:
        break;
    }
    return _tabLabelRender->getSystemFontName();
}

// -1 when the header belongs to no control; the control's lookup is a linear search over its tabs.
int TabHeader::getIndexInTabControl() const { return _tabView ? _tabView->indexOfTabHeader(this) : -1; }

void TabHeader::onSizeChanged()
{
    AbstractCheckButton::onSizeChanged();
    placeTitle();
}

// Tapping the already selected header only runs the base event; otherwise it selects itself and
// reports SELECTED, which reaches the control's dispatchSelectedTabChanged. A header never
// unselects itself here.
void TabHeader::releaseUpEvent()
{
    Hold hold(this);
    Widget::releaseUpEvent();
    if (_isSelected)
        return;
    setSelected(true);
    dispatchSelectChangedEvent(true);
}

void TabHeader::dispatchSelectChangedEvent(bool selected)
{
    // Outside a control nothing is reported, not even the generic _ccEventCallback.
    if (!_tabView)
        return;
    Hold hold(this);
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    if (_tabSelectedEvent)
    {
        // The index is looked up at dispatch time, so it stays correct after tabs before this one
        // were inserted or removed; a header the control no longer lists skips the tab callback.
        const int index = _tabView->indexOfTabHeader(this);
        if (index != -1)
            _tabSelectedEvent(index, type);
    }
    if (_ccEventCallback)
        _ccEventCallback(this, static_cast<int>(type));
}

void TabHeader::copySpecialProperties(Widget* model)
{
    auto* header = dynamic_cast<TabHeader*>(model);
    // Anything but a TabHeader is ignored, including the base properties.
    if (!header)
        return;
    AbstractCheckButton::copySpecialProperties(model);
    _fontType = header->_fontType;
    _tabLabelFontSize = header->_tabLabelFontSize;
    // Copied but idle in a clone: _tabView stays null, so dispatchSelectChangedEvent returns
    // early, and insertTab replaces it when the clone joins a control.
    _tabSelectedEvent = header->_tabSelectedEvent;
    // A copy shows the same title.
    const std::string fontName = header->getTitleFontName();
    if (header->_fontType != FontType::SYSTEM)
    {
        // A file font goes through setTitleFontName, which loads the file and applies the size
        // copied just above.
        setTitleFontName(fontName);
    }
    else
    {
        // A system font name is no file: set it directly rather than look it up.
        if (fontName != _tabLabelRender->getSystemFontName())
            _tabLabelRender->setSystemFontName(fontName);
        _tabLabelRender->setSystemFontSize(_tabLabelFontSize);
    }
    setTitleColor(header->getTitleColor());
    // Text last, so its resize measures with the font just set.
    setTitleText(header->getTitleText());
}

// --- TabControl -----------------------------------------------------------------------------------

TabControl::TabControl() { setContentSize(Size(200, 200)); }

TabControl::~TabControl()
{
    // Headers kept elsewhere must not reach this control once it is gone.
    for (const auto& item : _tabItems)
    {
        item->header->_tabView = nullptr;
        item->header->_tabSelectedEvent = nullptr;
    }
    _selectedItem = nullptr;
}

TabControl* TabControl::create() { return createWith(new (std::nothrow) TabControl()); }

Widget* TabControl::createCloneInstance() { return create(); }

std::string TabControl::getDescription() const { return "TabControl"; }

void TabControl::insertTab(int index, TabHeader* header, Layout* container)
{
    const int count = static_cast<int>(_tabItems.size());
    // index equal to count appends; e.g. with 3 tabs, 0 to 3 are valid.
    TS_RETURN_VOID_IF(index < 0 || index > count, "%s", "insert index error");
    TS_RETURN_VOID_IF(!header || !container, "TabControl: insertTab: no %s", header ? "container" : "header");
    // A node already in some tree is refused rather than moved.
    TS_RETURN_VOID_IF(header->getParent() || container->getParent(),
                      "TabControl: insertTab: the %s already has a parent",
                      header->getParent() ? "header" : "container");
    // Containers at z -3 sit below headers at -2; activeTabItem lifts the selected header to -1
    // above the rest.
    addProtectedChild(container, -3, -1);
    addProtectedChild(header, -2, -1);
    auto item = std::make_unique<CellContainer>();
    item->header = header;
    item->container = container;
    // Insertion shifts later tabs; initAfterInsert repositions them through
    // initTabHeadersPos(index).
    _tabItems.insert(_tabItems.begin() + index, std::move(item));
    header->_tabView = this;
    // The lambda holds a raw this; removeTab and the destructor clear it so a header never calls a
    // control it has left.
    header->_tabSelectedEvent = [this](int tabIndex, TabHeader::EventType type) {
        dispatchSelectedTabChanged(tabIndex, type);
    };
    initAfterInsert(index);
}

void TabControl::initAfterInsert(int index)
{
    CellContainer* item = _tabItems[static_cast<size_t>(index)].get();
    // The first tab is selected at once and the listener fires; any later tab starts hidden and
    // unselected, so inserting never moves the selection.
    if (_tabItems.size() == 1)
        dispatchSelectedTabChanged(0, TabHeader::EventType::SELECTED);
    else
        deactiveTabItem(item);

    // The callback may have removed the tab.
    if (static_cast<size_t>(index) >= _tabItems.size() || _tabItems[static_cast<size_t>(index)].get() != item)
        return;
    TabHeader* header = item->header;
    // The header takes the control's header size and the anchor of the current dock side.
    header->setContentSize(Size(static_cast<float>(_headerWidth), static_cast<float>(_headerHeight)));
    header->setAnchorPoint(getHeaderAnchorWithDock());
    // Keeps each header's ignoreContentAdaptWithSize flag equal to the negation of
    // _ignoreHeaderTextureSize, as ignoreHeadersTextureSize does for existing tabs; only a header
    // out of step is changed and refitted.
    if (header->isIgnoreContentAdaptWithSize() == _ignoreHeaderTextureSize)
    {
        header->ignoreContentAdaptWithSize(!_ignoreHeaderTextureSize);
        if (_ignoreHeaderTextureSize)
            header->setContentSize(Size(static_cast<float>(_headerWidth), static_cast<float>(_headerHeight)));
        fitHeaderToSize(header);
    }
    initTabHeadersPos(index);
    // A zero _containerSize means no container layout has been computed yet, so all containers are
    // laid out; otherwise only the new one takes the cached rectangle.
    if (_containerSize.equals(Size::ZERO))
    {
        initContainers();
    }
    else
    {
        item->container->setPosition(_containerPosition);
        item->container->setContentSize(_containerSize);
    }
}

void TabControl::fitHeaderToSize(TabHeader* header)
{
    // Marks every renderer dirty and refits them at once to the header's current size.
    header->markAllRenderersDirty();
    header->adaptRenderers();
}

void TabControl::removeTab(int index)
{
    const int count = static_cast<int>(_tabItems.size());
    TS_RETURN_VOID_IF(count == 0 || index < 0 || index >= count, "%s", "no tab or remove index error");
    Hold hold(this);
    auto it = _tabItems.begin() + index;
    CellContainer* item = it->get();
    // Cleared before the erase, which frees the item, so _selectedItem never dangles; removing the
    // selected tab leaves none selected and calls no listener.
    if (item == _selectedItem)
        _selectedItem = nullptr;
    TabHeader* header = item->header;
    Layout* container = item->container;
    _tabItems.erase(it);
    // The header may live on elsewhere, so its link and callback to this control are cut before it
    // leaves.
    header->_tabSelectedEvent = nullptr;
    header->_tabView = nullptr;
    ProtectedNode::removeProtectedChild(header, true);
    ProtectedNode::removeProtectedChild(container, true);
    // Only tabs from index on have moved; e.g. removing tab 1 of 4 shifts the former tabs 2 and 3
    // into slots 1 and 2.
    initTabHeadersPos(index);
}

TabHeader* TabControl::getTabHeader(int index) const
{
    if (index < 0 || index >= static_cast<int>(_tabItems.size()))
        return nullptr;
    return _tabItems[static_cast<size_t>(index)]->header;
}

Layout* TabControl::getTabContainer(int index) const
{
    if (index < 0 || index >= static_cast<int>(_tabItems.size()))
        return nullptr;
    return _tabItems[static_cast<size_t>(index)]->container;
}

int TabControl::indexOfTabHeader(const TabHeader* tabCell) const
{
    for (size_t i = 0; i < _tabItems.size(); ++i)
    {
        if (_tabItems[i]->header == tabCell)
            return static_cast<int>(i);
    }
    return -1;
}

// -1 with no selection.
int TabControl::getSelectedTabIndex() const { return _selectedItem ? indexOfTabHeader(_selectedItem->header) : -1; }

// No same-index check: selecting the current tab deactivates and reactivates it and still calls
// the listener; an index outside the tabs clears the selection.
void TabControl::setSelectTab(int index) { dispatchSelectedTabChanged(index, TabHeader::EventType::SELECTED); }

void TabControl::setSelectTab(TabHeader* tabHeader)
{
    // Reselecting the current header does nothing; a header not in this control maps to -1, which
    // clears the selection and calls the listener with -1.
    if (_selectedItem && _selectedItem->header == tabHeader)
        return;
    dispatchSelectedTabChanged(indexOfTabHeader(tabHeader), TabHeader::EventType::SELECTED);
}

void TabControl::dispatchSelectedTabChanged(int tabIndex, TabHeader::EventType eventType)
{
    Hold hold(this);
    const bool inRange = tabIndex >= 0 && tabIndex < static_cast<int>(_tabItems.size());
    // SELECTED always deactivates the old item first, then activates the item at tabIndex if there
    // is one.
    if (eventType == TabHeader::EventType::SELECTED)
    {
        deactiveTabItem(_selectedItem);
        if (inRange)
        {
            CellContainer* item = _tabItems[static_cast<size_t>(tabIndex)].get();
            activeTabItem(item);
            _selectedItem = item;
        }
        else
        {
            _selectedItem = nullptr;
        }
    }
    else if (inRange && _tabItems[static_cast<size_t>(tabIndex)].get() == _selectedItem)
    {
        deactiveTabItem(_selectedItem);
        _selectedItem = nullptr;
        return;
    }
    else
    {
        return;
    }
    if (_tabChangedCallback)
        _tabChangedCallback(getSelectedTabIndex(), EventType::SELECT_CHANGED);
}

void TabControl::activeTabItem(CellContainer* item)
{
    // z -1 raises the header above unselected ones at -2; with zoom 0.1 it scales to 1.1.
    item->header->setLocalZOrder(-1);
    item->header->setScale(1.0f + _currentHeaderZoom);
    item->header->setSelected(true);
    item->container->setVisible(true);
    // Makes the protected children be sorted again for the changed z order.
    _reorderProtectedChildDirty = true;
}

void TabControl::deactiveTabItem(CellContainer* item)
{
    // Null is accepted for the case where nothing is selected.
    if (!item)
        return;
    item->header->setLocalZOrder(-2);
    item->header->setScale(1.0f);
    item->header->setSelected(false);
    item->container->setVisible(false);
    _reorderProtectedChildDirty = true;
}

Vec2 TabControl::getHeaderAnchorWithDock() const
{
    // Each anchor lies on the header edge that faces the containers: bottom centre for TOP, right
    // middle for LEFT, top centre for BOTTOM, left middle for RIGHT.
    switch (_headerDockPlace)
    {
    case Dock::TOP:
        return Vec2(0.5f, 0.0f);
    case Dock::LEFT:
        return Vec2(1.0f, 0.5f);
    case Dock::BOTTOM:
        return Vec2(0.5f, 1.0f);
    case Dock::RIGHT:
        return Vec2(0.0f, 0.5f);
    }
    return Vec2(0.5f, 0.0f);
}

void TabControl::initTabHeadersPos(int startIndex)
{
    const int count = static_cast<int>(_tabItems.size());
    // Nothing to move when startIndex is past the last tab, e.g. after removing the last one.
    if (startIndex >= count)
        return;
    const float w = static_cast<float>(_headerWidth);
    const float h = static_cast<float>(_headerHeight);
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    Vec2 origin;
    Vec2 step;
    // Header i sits at origin + i * step. With TOP, 50 x 20 headers and height 200, origin is (25,
    // 180) and step (50, 0), so header 2 is at (125, 180); its bottom-centre anchor then rests on
    // the container top at y = 180.
    switch (_headerDockPlace)
    {
    case Dock::TOP:
        origin = Vec2(w / 2, height - h);
        step = Vec2(w, 0);
        break;
    case Dock::LEFT:
        origin = Vec2(w, height - h / 2);
        step = Vec2(0, -h);
        break;
    case Dock::BOTTOM:
        origin = Vec2(w / 2, h);
        step = Vec2(w, 0);
        break;
    case Dock::RIGHT:
        origin = Vec2(width - w, height - h / 2);
        step = Vec2(0, -h);
        break;
    }
    // A negative start is clamped to 0.
    for (int i = std::max(startIndex, 0); i < count; ++i)
        _tabItems[static_cast<size_t>(i)]->header->setPosition(origin + step * static_cast<float>(i));
}

void TabControl::initContainers()
{
    const float w = static_cast<float>(_headerWidth);
    const float h = static_cast<float>(_headerHeight);
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    // The container rectangle is the content area minus one header strip on the docked side; e.g.
    // BOTTOM with height 200 and h 20 gives position (0, 20) and height 180. It is cached for tabs
    // inserted later.
    switch (_headerDockPlace)
    {
    case Dock::TOP:
        _containerPosition = Vec2(0, 0);
        _containerSize = Size(width, height - h);
        break;
    case Dock::LEFT:
        _containerPosition = Vec2(w, 0);
        _containerSize = Size(width - w, height);
        break;
    case Dock::BOTTOM:
        _containerPosition = Vec2(0, h);
        _containerSize = Size(width, height - h);
        break;
    case Dock::RIGHT:
        _containerPosition = Vec2(0, 0);
        _containerSize = Size(width - w, height);
        break;
    }
    for (const auto& item : _tabItems)
    {
        item->container->setPosition(_containerPosition);
        item->container->setContentSize(_containerSize);
    }
}

namespace {

// Cut toward zero and saturated; NaN gives 0 (a plain cast of those is undefined).
int truncatedSize(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    // e.g. 3.9 gives 3, -3.9 gives -3 and 1e10 gives the int maximum.
    return static_cast<int>(value);
}

} // namespace

void TabControl::setHeaderWidth(float headerWidth)
{
    _headerWidth = truncatedSize(headerWidth);
    // For TOP or BOTTOM only header positions are recomputed; for LEFT or RIGHT only the
    // containers are.
    if (_headerDockPlace == Dock::TOP || _headerDockPlace == Dock::BOTTOM)
        initTabHeadersPos(0);
    else
        initContainers();
}

void TabControl::setHeaderHeight(float headerHeight)
{
    _headerHeight = truncatedSize(headerHeight);
    // For LEFT or RIGHT only header positions are recomputed; for TOP or BOTTOM only the
    // containers are.
    if (_headerDockPlace == Dock::LEFT || _headerDockPlace == Dock::RIGHT)
        initTabHeadersPos(0);
    else
        initContainers();
}

void TabControl::setHeaderDockPlace(Dock dockPlace)
{
    // The same side returns early; a new side recomputes positions, containers and every header's
    // anchor.
    if (_headerDockPlace == dockPlace)
        return;
    _headerDockPlace = dockPlace;
    initTabHeadersPos(0);
    initContainers();
    const Vec2 anchor = getHeaderAnchorWithDock();
    for (const auto& item : _tabItems)
        item->header->setAnchorPoint(anchor);
}

void TabControl::setHeaderSelectedZoom(float zoom)
{
    if (_currentHeaderZoom == zoom)
        return;
    _currentHeaderZoom = zoom;
    // Only the selected header carries the zoom, so only it is rescaled; the others stay at 1.
    if (_selectedItem)
        _selectedItem->header->setScale(1.0f + _currentHeaderZoom);
}

void TabControl::ignoreHeadersTextureSize(bool ignore)
{
    if (_ignoreHeaderTextureSize == ignore)
        return;
    _ignoreHeaderTextureSize = ignore;
    // Applied to every existing header; with ignore true each is reset to the control's header
    // size before refitting.
    for (const auto& item : _tabItems)
    {
        TabHeader* header = item->header;
        header->ignoreContentAdaptWithSize(!ignore);
        if (ignore)
            header->setContentSize(Size(static_cast<float>(_headerWidth), static_cast<float>(_headerHeight)));
        fitHeaderToSize(header);
    }
}

void TabControl::onSizeChanged()
{
    Widget::onSizeChanged();
    // A resize of the control lays out all headers and containers again.
    initTabHeadersPos(0);
    initContainers();
}

void TabControl::copySpecialProperties(Widget* model)
{
    auto* control = dynamic_cast<TabControl*>(model);
    if (!control)
        return;
    // Copies the header layout values and the listener; tabs are not copied.
    Widget::copySpecialProperties(model);
    _headerHeight = control->_headerHeight;
    _headerWidth = control->_headerWidth;
    _headerDockPlace = control->_headerDockPlace;
    _currentHeaderZoom = control->_currentHeaderZoom;
    _tabChangedCallback = control->_tabChangedCallback;
}

} // namespace ui
} // namespace tessera
