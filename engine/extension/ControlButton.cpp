/*
 * A push button built on Control that keeps, per state, a title string, a title colour, a title
 * node and a background sprite; a state without an entry falls back to NORMAL's. needsLayout makes
 * the current state's title and background the shown ones, fits the background to the title or to
 * a preferred size, and resizes the button to their union. The touch handlers turn touch phases
 * into highlight changes and control events, and each highlight change runs a short zoom. Layout
 * is skipped until initWithLabelAndBackgroundSprite has finished Control::init and set
 * _parentInited.
 */
#include "extension/ControlButton.h"

#include <new>

#include "core/Log.h"
#include "effects/ActionTransform.h"
#include "extension/ControlUtils.h"
#include "scene/Label.h"
#include "scene/LabelProtocol.h"

namespace tessera {
namespace extension {

namespace {

// Returned by reference from the font getters when the title is not a Label, so it must outlive
// every call.
const std::string s_noFont;

// The per-state tables are keyed by the state's int value.
int key(Control::State state) { return static_cast<int>(state); }

} // namespace

// --- creation -------------------------------------------------------------------------------------

ControlButton* ControlButton::create() { return createWith(new (std::nothrow) ControlButton()); }

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite)
{
    return create(label, backgroundSprite, true);
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite, bool adjustBackGroundSize)
{
    return createWith(new (std::nothrow) ControlButton(), [&](ControlButton* button) {
        return button->initWithLabelAndBackgroundSprite(label, backgroundSprite, adjustBackGroundSize);
    });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize)
{
    return createWith(new (std::nothrow) ControlButton(), [&](ControlButton* button) {
        return button->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    });
}

ControlButton* ControlButton::create(ui::Scale9Sprite* sprite)
{
    return createWith(new (std::nothrow) ControlButton(),
                      [&](ControlButton* button) { return button->initWithBackgroundSprite(sprite); });
}

// Clears the current title and background pointers through assignRetained; the per-state entries
// are left to their tables.
ControlButton::~ControlButton()
{
    assignRetained(_titleLabel, nullptr);
    assignRetained(_backgroundSprite, nullptr);
}

bool ControlButton::init()
{
    // The default is an empty 12-point system-font label over an empty background that is fitted
    // to the title.
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Helvetica", 12),
                                            ui::Scale9Sprite::create(), true);
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* node, ui::Scale9Sprite* backgroundSprite,
                                                     bool adjustBackGroundSize)
{
    // The title must implement LabelProtocol. A null node also fails this cast, and the check
    // comes before Control::init, so a rejected node changes nothing.
    auto* label = dynamic_cast<LabelProtocol*>(node);
    TS_RETURN_IF(!label, false, "tessera: ControlButton: the title node %s", node ? "shows no text" : "is null");
    if (!Control::init())
        return false;

    _isPushed = false;
    // needsLayout returns at once while _parentInited is false, so layout only starts from here.
    _parentInited = true;
    // A zero preferred size sets _doesAdjustBackgroundImage to true, so the argument must be
    // assigned after this call.
    setPreferredSize(Size::ZERO);
    _doesAdjustBackgroundImage = adjustBackGroundSize;
    needsLayout();

    _zoomOnTouchDown = true;
    // The scale a highlighted button zooms to.
    _scaleRatio = 1.1f;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    // The given nodes become the current title and background before they are also stored as
    // NORMAL's entries.
    setTitleLabel(node);
    setBackgroundSprite(backgroundSprite);
    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // Other states fall back to these NORMAL entries, which are taken from the node's own text and
    // colour.
    setTitleForState(label->getString(), State::NORMAL);
    setTitleColorForState(node->getColor(), State::NORMAL);
    setTitleLabelForState(node, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);

    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* sprite)
{
    // Not fitted to the title: the background keeps its preferred size, and a dimension of 0 or
    // less takes the title's.
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Arial", 30), sprite, false);
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize)
{
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont(title, fontName, fontSize),
                                            ui::Scale9Sprite::create(), true);
}

// --- flags ----------------------------------------------------------------------------------------

void ControlButton::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected)
{
    Control::setSelected(selected);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted)
{
    // Set before Control::setHighlighted so that the layout it triggers reads the new state.
    // Either way, a DISABLED state is replaced.
    _state = highlighted ? State::HIGHLIGHTED : State::NORMAL;
    Control::setHighlighted(highlighted);
    // Stops the running zoom, so that two ScaleTo actions do not work against each other.
    if (Action* running = getActionByTag(kZoomActionTag))
        stopAction(running);
    needsLayout();
    if (_zoomOnTouchDown)
    {
        // Only an enabled, unselected, highlighted button grows; in every other case it returns to
        // 1 within 0.05 s. For example, highlighting a selected button scales it to 1.0.
        const float scale = (isHighlighted() && isEnabled() && !isSelected()) ? _scaleRatio : 1.0f;
        Action* zoom = ScaleTo::create(0.05f, scale);
        if (zoom)
        {
            zoom->setTag(kZoomActionTag);
            runAction(zoom);
        }
    }
}

// --- per-state entries ----------------------------------------------------------------------------

std::string ControlButton::getTitleForState(State state)
{
    // Falls back to NORMAL's title, then to an empty string.
    auto it = _titleDispatchTable.find(key(state));
    if (it != _titleDispatchTable.end())
        return it->second;
    it = _titleDispatchTable.find(key(State::NORMAL));
    return it != _titleDispatchTable.end() ? it->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state)
{
    // An empty title removes the state's own entry, so that state shows NORMAL's title again.
    _titleDispatchTable.erase(key(state));
    if (!title.empty())
        _titleDispatchTable.emplace(key(state), title);
    // Only a change to the current state needs a new layout.
    if (getState() == state)
        needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const
{
    auto it = _titleColorDispatchTable.find(key(state));
    if (it != _titleColorDispatchTable.end())
        return it->second;
    it = _titleColorDispatchTable.find(key(State::NORMAL));
    return it != _titleColorDispatchTable.end() ? it->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state)
{
    // A colour is always stored; with no entry for the state or for NORMAL, white is used.
    _titleColorDispatchTable[key(state)] = color;
    if (getState() == state)
        needsLayout();
}

Node* ControlButton::getTitleLabelForState(State state)
{
    // A null entry falls back to NORMAL's label.
    Node* label = _titleLabelDispatchTable.at(key(state));
    return label ? label : _titleLabelDispatchTable.at(key(State::NORMAL));
}

namespace {

// The button itself or a node above it as its title would hold itself: never freed.
bool holdsButton(const Node* label, const Node* button)
{
    // Walks from the button up to the root. Adding the button itself or one of its ancestors as a
    // child would make a cycle.
    for (const Node* node = button; node; node = node->getParent())
    {
        if (node == label)
            return true;
    }
    return false;
}

} // namespace

void ControlButton::setTitleLabelForState(Node* label, State state)
{
    // Rejected before any entry or child changes.
    TS_RETURN_VOID_IF(label && holdsButton(label, this),
                      "tessera: ControlButton: a title cannot be the button or its ancestor");
    // The node may be the one the state holds: keep it through its removal.
    if (label)
        label->retain();
    // The state's previous node is removed as a child, with cleanup, and its entry is erased.
    if (Node* previous = _titleLabelDispatchTable.at(key(state)))
    {
        removeChild(previous, true);
        _titleLabelDispatchTable.erase(key(state));
    }
    if (label)
    {
        // Added hidden, so only needsLayout shows it. At z-order 1 it is drawn above the
        // backgrounds, which are added at the default order. The release balances the retain
        // above.
        _titleLabelDispatchTable.insert(key(state), label);
        label->setVisible(false);
        label->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(label, 1);
        label->release();
    }
    if (getState() == state)
        needsLayout();
}

void ControlButton::setTitleTTFForState(const std::string& fontName, State state)
{
    // The new 12-point label takes the state's title, which may be NORMAL's through the fallback;
    // a size set on the old label is not kept.
    setTitleLabelForState(Label::createWithSystemFont(getTitleForState(state), fontName, 12), state);
}

const std::string& ControlButton::getTitleTTFForState(State state)
{
    // A title that is not a Label gives the empty s_noFont here, 0 from the size getter, and no
    // change from the size setter.
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontName() : s_noFont;
}

void ControlButton::setTitleTTFSizeForState(float size, State state)
{
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state)))
        label->setSystemFontSize(size);
}

float ControlButton::getTitleTTFSizeForState(State state)
{
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontSize() : 0;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state)
{
    // If the font file yields no label, the state keeps its current title node.
    Label* label = Label::createWithBMFont(fntFile, getTitleForState(state), TextHAlignment::LEFT, 0, Vec2::ZERO);
    TS_RETURN_VOID_IF(!label, "tessera: ControlButton: no bitmap font '%s'", fntFile.c_str());
    setTitleLabelForState(label, state);
}

const std::string& ControlButton::getTitleBMFontForState(State state)
{
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getBMFontFilePath() : s_noFont;
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state)
{
    ui::Scale9Sprite* sprite = _backgroundSpriteDispatchTable.at(key(state));
    return sprite ? sprite : _backgroundSpriteDispatchTable.at(key(State::NORMAL));
}

void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state)
{
    // Mirrors setTitleLabelForState: retained so the same sprite survives the removal of the
    // previous one.
    if (sprite)
        sprite->retain();
    if (ui::Scale9Sprite* previous = _backgroundSpriteDispatchTable.at(key(state)))
    {
        removeChild(previous, true);
        _backgroundSpriteDispatchTable.erase(key(state));
    }
    if (sprite)
    {
        _backgroundSpriteDispatchTable.insert(key(state), sprite);
        sprite->setVisible(false);
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(sprite);
        // Only a non-zero preferred size is pushed to the new sprite; a zero size leaves it to be
        // fitted to the title.
        if (_preferredSize.width != 0 || _preferredSize.height != 0)
        {
            // A size that differs first makes the sprite lay itself out again.
            sprite->setPreferredSize(Size(_preferredSize.width + 1, _preferredSize.height + 1));
            sprite->setPreferredSize(_preferredSize);
        }
        sprite->release();
    }
    if (getState() == state)
        needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state)
{
    ui::Scale9Sprite* sprite = ui::Scale9Sprite::createWithSpriteFrame(spriteFrame);
    // A null frame or a failed sprite logs a message and leaves the state unchanged.
    TS_RETURN_VOID_IF(!sprite, "tessera: ControlButton: no background from a null sprite frame");
    setBackgroundSpriteForState(sprite, state);
}

// --- other settings -------------------------------------------------------------------------------

void ControlButton::setTitleLabel(Node* label)
{
    // Same guard as setTitleLabelForState, here for the node currently shown.
    TS_RETURN_VOID_IF(label && holdsButton(label, this),
                      "tessera: ControlButton: a title cannot be the button or its ancestor");
    assignRetained(_titleLabel, label);
}

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite) { assignRetained(_backgroundSprite, sprite); }

void ControlButton::setPreferredSize(const Size& size)
{
    // A zero size means the background is fitted to the title. Any other size turns fitting off
    // and goes to every state's sprite; sprites added later get it in setBackgroundSpriteForState.
    if (size.width == 0 && size.height == 0)
    {
        _doesAdjustBackgroundImage = true;
    }
    else
    {
        _doesAdjustBackgroundImage = false;
        for (const auto& entry : _backgroundSpriteDispatchTable)
            entry.second->setPreferredSize(size);
    }
    _preferredSize = size;
    needsLayout();
}

void ControlButton::setAdjustBackgroundImage(bool adjustBackgroundImage)
{
    _doesAdjustBackgroundImage = adjustBackgroundImage;
    needsLayout();
}

void ControlButton::setMargins(int marginH, int marginV)
{
    // Used only when the background is fitted: it is the title plus twice each margin. A title of
    // 80×20 with margins 12 and 8 gives 104×36.
    _marginV = marginV;
    _marginH = marginH;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& labelAnchorPoint)
{
    _labelAnchorPoint = labelAnchorPoint;
    // Applied only to the current title; needsLayout applies it again to each node that becomes
    // current.
    if (_titleLabel)
        _titleLabel->setAnchorPoint(labelAnchorPoint);
}

void ControlButton::setOpacity(uint8_t opacity)
{
    Control::setOpacity(opacity);
    // Every state's nodes get the opacity, hidden ones included, so it holds after a state change.
    for (const auto& entry : _backgroundSpriteDispatchTable)
        entry.second->setOpacity(opacity);
    for (const auto& entry : _titleLabelDispatchTable)
        entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Control::updateDisplayedOpacity(parentOpacity);
    for (const auto& entry : _backgroundSpriteDispatchTable)
        entry.second->updateDisplayedOpacity(parentOpacity);
    for (const auto& entry : _titleLabelDispatchTable)
        entry.second->updateDisplayedOpacity(parentOpacity);
}

void ControlButton::setColor(const Color3B& color)
{
    Control::setColor(color);
    for (const auto& entry : _backgroundSpriteDispatchTable)
        entry.second->setColor(color);
    for (const auto& entry : _titleLabelDispatchTable)
        entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor)
{
    Control::updateDisplayedColor(parentColor);
    for (const auto& entry : _backgroundSpriteDispatchTable)
        entry.second->updateDisplayedColor(parentColor);
    for (const auto& entry : _titleLabelDispatchTable)
        entry.second->updateDisplayedColor(parentColor);
}

// --- layout ---------------------------------------------------------------------------------------

void ControlButton::needsLayout()
{
    // The nodes shown so far are hidden first; the state's nodes are shown again at the end.
    // Per-state nodes are added hidden, so only the current state's title and background end up
    // visible.
    if (!_parentInited)
        return;
    if (_titleLabel)
        _titleLabel->setVisible(false);
    if (_backgroundSprite)
        _backgroundSprite->setVisible(false);

    setLabelAnchorPoint(_labelAnchorPoint);
    _currentTitle = getTitleForState(_state);
    _currentTitleColor = getTitleColorForState(_state);
    setTitleLabel(getTitleLabelForState(_state));

    // An empty current title leaves the label's text as it was.
    if (auto* label = dynamic_cast<LabelProtocol*>(_titleLabel); label && !_currentTitle.empty())
        label->setString(_currentTitle);
    // This first centring uses the old content size; both nodes are centred again once the new
    // size is known.
    const Size& size = getContentSize();
    const Vec2 centre(size.width / 2, size.height / 2);
    if (_titleLabel)
    {
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(centre);
    }
    setBackgroundSprite(getBackgroundSpriteForState(_state));
    if (_backgroundSprite)
        _backgroundSprite->setPosition(centre);

    const Size titleSize = _titleLabel ? _titleLabel->getBoundingBox().size : Size::ZERO;
    if (_backgroundSprite)
    {
        if (_doesAdjustBackgroundImage)
        {
            // With the 80×20 title and margins 12 and 8, the background is 104×36. Both nodes
            // share a centre, so with a centred title anchor the union is 104×36 and both end up
            // at (52, 18).
            _backgroundSprite->setContentSize(
                Size(titleSize.width + _marginH * 2.0f, titleSize.height + _marginV * 2.0f));
        }
        else
        {
            // Not fitted: the sprite's preferred size is used, and a dimension of 0 or less takes
            // the title's.
            Size preferred = _backgroundSprite->getPreferredSize();
            if (preferred.width <= 0)
                preferred.width = titleSize.width;
            if (preferred.height <= 0)
                preferred.height = titleSize.height;
            _backgroundSprite->setContentSize(preferred);
        }
    }

    const Rect titleBox = _titleLabel ? _titleLabel->getBoundingBox() : Rect::ZERO;
    const Rect backgroundBox = _backgroundSprite ? _backgroundSprite->getBoundingBox() : Rect::ZERO;
    const Rect whole = ControlUtils::RectUnion(titleBox, backgroundBox);
    setContentSize(whole.size);

    const Vec2 newCentre(whole.size.width / 2, whole.size.height / 2);
    if (_titleLabel)
    {
        _titleLabel->setPosition(newCentre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite)
    {
        _backgroundSprite->setPosition(newCentre);
        _backgroundSprite->setVisible(true);
    }
}

// --- touches --------------------------------------------------------------------------------------

bool ControlButton::onTouchBegan(Touch* touch, Event*)
{
    // Returning true claims the touch, so the later move, end and cancel calls come to this
    // button. A touch that fails any test is left to other listeners.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents())
        return false;
    _isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event*)
{
    // Once the touch no longer counts, the highlight is dropped and no event is sent.
    if (!isEnabled() || !_isPushed || isSelected())
    {
        if (isHighlighted())
            setHighlighted(false);
        return;
    }
    // The position and the current highlight choose the event: entering is DRAG_ENTER, staying
    // inside is DRAG_INSIDE, leaving is DRAG_EXIT, and staying outside is DRAG_OUTSIDE.
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted())
    {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    }
    else if (inside && isHighlighted())
    {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    }
    else if (!inside && isHighlighted())
    {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    }
    else
    {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event*)
{
    _isPushed = false;
    setHighlighted(false);
    // Inside or outside is decided by where the touch ends, whatever the highlight was. The
    // highlight is already off when the handlers run.
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE : EventType::TOUCH_UP_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch*, Event*)
{
    // Cancelled touches end the push and the highlight just as an ended touch does, but send
    // TOUCH_CANCEL.
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

} // namespace extension
} // namespace tessera
