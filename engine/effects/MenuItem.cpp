/*
 * Base menu item that the label, sprite and toggle items build on. Each factory hands a new item
 * to createWith together with an init step. Init stores the callback, marks the item enabled and
 * unselected, and centres the anchor. activate runs the callback and then, for items whose script
 * type is Lua, sends a menu-clicked event. rect derives the item's rectangle from its position,
 * anchor and content size.
 */
#include "effects/MenuItem.h"

#include <new>

#include "core/ScriptSupport.h"
#include "core/StringUtils.h"

namespace tessera {

MenuItem* MenuItem::create() { return create(nullptr); }

MenuItem* MenuItem::create(const ccMenuCallback& callback)
{
    return createWith(new (std::nothrow) MenuItem(), [&](MenuItem* item) { return item->initWithCallback(callback); });
}

bool MenuItem::init() { return initWithCallback(nullptr); }

bool MenuItem::initWithCallback(const ccMenuCallback& callback)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

std::string MenuItem::getDescription() const { return StringUtils::format("<MenuItem | tag = %d>", _tag); }

void MenuItem::activate()
{
    // A disabled item neither calls back nor raises the script event.
    if (!_enabled)
        return;
    // The callback may take the item out of the tree; it must live until the
    // script has heard of it too.
    retain();
    if (_callback)
        _callback(this);
    if (_scriptType == kScriptTypeLua)
    {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        {
            BasicScriptData data(this);
            ScriptEvent event(ScriptEventType::MENU_CLICKED, &data);
            engine->sendEvent(&event);
        }
    }
    release();
}

void MenuItem::selected() { _selected = true; }

void MenuItem::unselected() { _selected = false; }

void MenuItem::setEnabled(bool enabled) { _enabled = enabled; }

Rect MenuItem::rect() const
{
    // Example: position (100, 50), size 40x20 and anchor (0.5, 0.5) give a rectangle starting at
    // (80, 40), 40 wide and 20 high.
    return Rect(_position.x - _contentSize.width * _anchorPoint.x, _position.y - _contentSize.height * _anchorPoint.y,
                _contentSize.width, _contentSize.height);
}

} // namespace tessera
