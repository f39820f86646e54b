/*
 * Label-based menu items. MenuItemLabel keeps one label child and sizes itself to it. While
 * pressed it zooms through a ScaleTo action tagged ZOOM_ACTION_TAG, and while disabled it swaps
 * its colour for a grey. MenuItemAtlasFont and MenuItemFont only build a label, from a character
 * map or a system font, and pass it to initWithLabel. The font variant reads its defaults from
 * file-level state shared by every item made afterwards; changing those defaults leaves existing
 * items as they are.
 */
#include "effects/MenuItemLabel.h"

#include <new>

#include "core/Log.h"
#include "effects/ActionTransform.h"
#include "scene/Label.h"
#include "scene/LabelAtlas.h"
#include "scene/LabelProtocol.h"

namespace tessera {

// 0xc0c05002 as a signed tag.
const int MenuItemLabel::ZOOM_ACTION_TAG = static_cast<int>(0xc0c05002u);

// --- MenuItemLabel --------------------------------------------------------------

MenuItemLabel* MenuItemLabel::create(Node* label) { return create(label, nullptr); }

MenuItemLabel* MenuItemLabel::create(Node* label, const ccMenuCallback& callback)
{
    return createWith(new (std::nothrow) MenuItemLabel(),
                      [&](MenuItemLabel* item) { return item->initWithLabel(label, callback); });
}

bool MenuItemLabel::initWithLabel(Node* label, const ccMenuCallback& callback)
{
    // The base init runs first, so the callback, the enabled flag and the centred anchor are set
    // before the label is attached.
    if (!initWithCallback(callback))
        return false;
    _originalScale = 1.0f;
    _colorBackup = Color3B(255, 255, 255);
    _disabledColor = Color3B(126, 126, 126);
    // setLabel comes after the fields are reset, so the content size taken from the label is kept;
    // a null label leaves the item with no label child.
    setLabel(label);
    // Cascading colour lets the setColor calls in setEnabled tint the label child too.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label)
{
    // Adding the current label again and then removing "the old one" would
    // clean up and drop the label just set.
    if (label == _label)
        return;
    // The check runs before anything changes, so a refused label leaves the previous one in place.
    TS_RETURN_VOID_IF(label && label->getParent(), "MenuItemLabel::setLabel : the label already has a parent");
    if (label)
    {
        // Anchor (0, 0) puts the label's corner at the item's origin, so the label covers the
        // item's content rectangle.
        label->setAnchorPoint(Vec2::ZERO);
        setContentSize(label->getContentSize());
        // The new label is added before the old one goes. The removeChild below is this class's
        // override, which clears _label; the assignment after it then stores the new label.
        addChild(label);
    }
    if (_label)
        removeChild(_label, true);
    _label = label;
}

void MenuItemLabel::removeChild(Node* child, bool cleanup)
{
    // The label holds no reference of its own: forget it before it can die.
    if (child && child == _label)
        _label = nullptr;
    MenuItem::removeChild(child, cleanup);
}

void MenuItemLabel::removeAllChildrenWithCleanup(bool cleanup)
{
    _label = nullptr;
    MenuItem::removeAllChildrenWithCleanup(cleanup);
}

void MenuItemLabel::setString(const std::string& text)
{
    auto* label = dynamic_cast<LabelProtocol*>(_label);
    TS_RETURN_VOID_IF(!label, "MenuItemLabel::setString : the label shows no text");
    label->setString(text);
    // Changing the text resizes the label, so the item's content size, and with it rect(), is
    // refreshed.
    setContentSize(_label->getContentSize());
}

std::string MenuItemLabel::getString() const
{
    auto* label = dynamic_cast<LabelProtocol*>(_label);
    return label ? label->getString() : std::string();
}

void MenuItemLabel::activate()
{
    if (!_enabled)
        return;
    // The zoom is stopped and the resting scale restored before the base activate, so the callback
    // sees the item at its resting size.
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected()
{
    if (!_enabled)
        return;
    MenuItem::selected();
    // A second press restarts the zoom from the resting scale, so the zoom
    // never compounds.
    if (Action* zoom = getActionByTag(ZOOM_ACTION_TAG))
        stopAction(zoom);
    else
        _originalScale = getScale();
    // Example: a resting scale of 1.0 zooms to 1.2 over 0.1 seconds. The tag lets unselected and a
    // second press find and stop this action.
    if (Action* zoom = ScaleTo::create(0.1f, _originalScale * 1.2f))
    {
        zoom->setTag(ZOOM_ACTION_TAG);
        runAction(zoom);
    }
}

void MenuItemLabel::unselected()
{
    if (!_enabled)
        return;
    MenuItem::unselected();
    // A zoom-in still running is stopped before the zoom back, so two ScaleTo actions never drive
    // the scale at once.
    stopActionByTag(ZOOM_ACTION_TAG);
    if (Action* zoom = ScaleTo::create(0.1f, _originalScale))
    {
        zoom->setTag(ZOOM_ACTION_TAG);
        runAction(zoom);
    }
}

void MenuItemLabel::setEnabled(bool enabled)
{
    // Colours are swapped only on a real change; disabling twice would otherwise back up the grey
    // and later restore grey.
    if (_enabled != enabled)
    {
        if (!enabled)
        {
            _colorBackup = getColor();
            setColor(_disabledColor);
        }
        else
        {
            setColor(_colorBackup);
        }
    }
    // The base flag is stored whichever colour path was taken.
    MenuItem::setEnabled(enabled);
}

// --- MenuItemAtlasFont --------------------------------------------------------------

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                             int itemHeight, char startCharMap)
{
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, nullptr);
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                             int itemHeight, char startCharMap, const ccMenuCallback& callback)
{
    return createWith(new (std::nothrow) MenuItemAtlasFont(), [&](MenuItemAtlasFont* item) {
        return item->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap, callback);
    });
}

bool MenuItemAtlasFont::initWithString(const std::string& value, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, const ccMenuCallback& callback)
{
    // A null label, for example from a character map that cannot be loaded, fails the init.
    LabelAtlas* label = LabelAtlas::create(value, charMapFile, itemWidth, itemHeight, startCharMap);
    TS_RETURN_IF(!label, false, "MenuItemAtlasFont::initWithString : cannot make a label from '%s'",
                 charMapFile.c_str());
    return initWithLabel(label, callback);
}

// --- MenuItemFont -------------------------------------------------------------------

namespace {

// Process-wide default size, read by every MenuItemFont in initWithString.
int s_defaultFontSize = 32;

std::string& defaultFontName()
{
    // Built on first use, so the name exists before any caller reads it, whatever order static
    // objects are initialised in.
    static std::string name = "Marker Felt";
    return name;
}

} // namespace

void MenuItemFont::setFontSize(int size) { s_defaultFontSize = size; }

int MenuItemFont::getFontSize() { return s_defaultFontSize; }

void MenuItemFont::setFontName(const std::string& name) { defaultFontName() = name; }

const std::string& MenuItemFont::getFontName() { return defaultFontName(); }

MenuItemFont* MenuItemFont::create() { return create(std::string(), nullptr); }

MenuItemFont* MenuItemFont::create(const std::string& value) { return create(value, nullptr); }

MenuItemFont* MenuItemFont::create(const std::string& value, const ccMenuCallback& callback)
{
    return createWith(new (std::nothrow) MenuItemFont(),
                      [&](MenuItemFont* item) { return item->initWithString(value, callback); });
}

bool MenuItemFont::initWithString(const std::string& value, const ccMenuCallback& callback)
{
    // The defaults are copied at init, so later calls to setFontSize or setFontName affect only
    // items made after them.
    _fontName = defaultFontName();
    _fontSize = s_defaultFontSize;
    Label* label = Label::createWithSystemFont(value, _fontName, static_cast<float>(_fontSize), Size::ZERO,
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    TS_RETURN_IF(!label, false, "MenuItemFont::initWithString : cannot make a label");
    return initWithLabel(label, callback);
}

void MenuItemFont::setFontSizeObj(int size)
{
    _fontSize = size;
    // The cast fails when setLabel has put in a node that is not a Label; then only the stored
    // value changes.
    if (auto* label = dynamic_cast<Label*>(_label))
    {
        label->setSystemFontSize(static_cast<float>(size));
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name)
{
    _fontName = name;
    if (auto* label = dynamic_cast<Label*>(_label))
    {
        label->setSystemFontName(name);
        setContentSize(label->getContentSize());
    }
}

} // namespace tessera
