/*
 * Implements a container widget that lays out its children lazily, draws optional colour, gradient
 * and image backgrounds as protected children, and clips its subtree with either a stencil or a
 * scissor rectangle. Adding, removing or resizing only sets a dirty flag. The next visit runs
 * doLayout, which asks a layout manager chosen by the layout type to arrange the children. Stencil
 * clipping queues custom commands around the child draw, either in place or through the hierarchy
 * draw manager. Scissor clipping saves and restores the view's scissor state around the subtree.
 * init must run before any visit, since it binds the callbacks of those commands.
 */
#include "ui/Layout.h"

#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/StencilStateManager.h"
#include "scene/DrawNode.h"
#include "scene/LayerColor.h"
#include "scene/QWHierarchyDraw.h"
#include "ui/LayoutManager.h"
#include "ui/Scale9Sprite.h"

namespace tessera {
namespace ui {

namespace {

// Z-order and tag of the background renderers among the protected children.
constexpr int kBackGroundColorZ = -2;
// The image sits above the colour layer, and both sort below any protected child of local z-order
// 0 or more.
constexpr int kBackGroundImageZ = -1;
constexpr int kBackGroundTag = -1;

// Returns null when the hierarchy draw manager is inactive, so every caller checks the result
// before using it.
HierarchyDrawManager* activeHierarchy()
{
    return HierarchyDrawManager::isActive() ? HierarchyDrawManager::getInstance() : nullptr;
}

} // namespace

// The stencil state manager is owned here and deleted in the destructor; the stencil callbacks
// bound in init hold this raw pointer.
Layout::Layout() : _stencilStateManager(new StencilStateManager()) {}

Layout::~Layout()
{
    // Balances the retain taken in setClippingEnabled while stencil clipping was on.
    if (_clippingStencil)
        _clippingStencil->release();
    delete _stencilStateManager;
}

Layout* Layout::create() { return createWith(new (std::nothrow) Layout()); }

Ref* Layout::createInstance() { return create(); }

Widget* Layout::createCloneInstance() { return create(); }

std::string Layout::getDescription() const { return "Layout"; }

bool Layout::init()
{
    if (!Widget::init())
        return false;
    // A new layout starts with no size and with its anchor at the bottom-left corner.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // By default, focus entering the layout goes to the child nearest the widget the focus comes
    // from.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    // The stencil callbacks capture only the manager pointer; the scissor callbacks need the
    // layout itself to read its clipping rect and saved scissor state.
    StencilStateManager* manager = _stencilStateManager;
    _beforeVisitCmdStencil.func = [manager] { manager->onBeforeVisit(); };
    _afterDrawStencilCmd.func = [manager] { manager->onAfterDrawStencil(); };
    _afterVisitCmdStencil.func = [manager] { manager->onAfterVisit(); };
    _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
    return true;
}

// --- children and the layout pass ----------------------------------------------------

void Layout::addChild(Node* child)
{
    TS_RETURN_VOID_IF(!child, "Layout::addChild: the child must not be null");
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder)
{
    TS_RETURN_VOID_IF(!child, "Layout::addChild: the child must not be null");
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag)
{
    TS_RETURN_VOID_IF(!child, "Layout::addChild: the child must not be null");
    // A widget gets the layout parameter kind its current type needs before it joins. The child
    // also takes the layout's global z-order so that it sorts together with the layout.
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyTheLayoutParameterLackToChild(widget);
    child->setGlobalZOrder(_globalZOrder);
    Widget::addChild(child, localZOrder, tag);
    // Only marks the layout dirty; positions change at the next visit or at forceDoLayout.
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    TS_RETURN_VOID_IF(!child, "Layout::addChild: the child must not be null");
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyTheLayoutParameterLackToChild(widget);
    child->setGlobalZOrder(_globalZOrder);
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup)
{
    // Removals also just mark the layout, so the remaining children are rearranged at the next
    // pass.
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren()
{
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// Replaces a widget's parameter only when it is not of the kind the type's manager reads. VERTICAL
// and HORIZONTAL need a linear parameter, RELATIVE a relative one, and ABSOLUTE keeps whatever the
// child has. A parameter of the right kind is left alone, so the settings made on it survive.
void Layout::supplyTheLayoutParameterLackToChild(Widget* child)
{
    if (!child)
        return;
    LayoutParameter* parameter = child->getLayoutParameter();
    switch (_layoutType)
    {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        if (!dynamic_cast<LinearLayoutParameter*>(parameter))
            child->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(parameter))
            child->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    default:
        break;
    }
}

void Layout::setLayoutType(Type type)
{
    _layoutType = type;
    // Every current child is checked again, since a switch from VERTICAL to RELATIVE would
    // otherwise leave each child with a linear parameter.
    for (Node* child : _children)
    {
        if (auto* widget = dynamic_cast<Widget*>(child))
            supplyTheLayoutParameterLackToChild(widget);
    }
    _doLayoutDirty = true;
}

void Layout::requestDoLayout() { _doLayoutDirty = true; }

void Layout::forceDoLayout()
{
    // Setting the flag first makes doLayout run even when nothing has changed.
    requestDoLayout();
    doLayout();
}

// A new manager is made for each pass. ABSOLUTE gets none, so its children keep the positions they
// were given.
LayoutManager* Layout::createLayoutManager()
{
    switch (_layoutType)
    {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        return nullptr;
    }
}

void Layout::doLayout()
{
    if (!_doLayoutDirty)
        return;
    // Children are sorted first so the manager walks them in z-order. The flag is cleared even
    // when there is no manager, and a redraw is requested because positions may have moved.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager())
        manager->doLayout(this);
    _doLayoutDirty = false;
    Director::getInstance()->setDirtyDraw();
}

void Layout::onSizeChanged()
{
    // A resize redraws the stencil polygon, forces a new layout and clipping rect, recentres the
    // image and resizes the colour layers. A non-scale9 image keeps its texture size instead of
    // stretching.
    Widget::onSizeChanged();
    setStencilClippingSize();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage)
    {
        _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
        _backGroundImage->setPreferredSize(_backGroundScale9Enabled ? _contentSize : _backGroundImageTextureSize);
    }
    if (_colorRender)
        _colorRender->setContentSize(_contentSize);
    if (_gradientRender)
        _gradientRender->setContentSize(_contentSize);
}

// --- node overrides ------------------------------------------------------------------

void Layout::setGlobalZOrder(float globalZOrder)
{
    // The clipping commands are queued at _globalZOrder, so the stencil node and every child
    // follow it to sort with them.
    Widget::setGlobalZOrder(globalZOrder);
    if (_clippingStencil)
        _clippingStencil->setGlobalZOrder(globalZOrder);
    for (Node* child : _children)
        child->setGlobalZOrder(globalZOrder);
}

void Layout::setCameraMask(unsigned short mask, bool applyChildren)
{
    Widget::setCameraMask(mask, applyChildren);
    // The stencil node is never added to the child lists, so node-wide calls reach it only through
    // these explicit forwards.
    if (_clippingStencil)
        _clippingStencil->setCameraMask(mask, applyChildren);
}

void Layout::onEnter()
{
    Widget::onEnter();
    if (_clippingStencil)
        _clippingStencil->onEnter();
    // Entering marks both the layout and the clipping rect dirty, so the first visit afterwards
    // recomputes them.
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    if (_clippingStencil)
        _clippingStencil->onExit();
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // An invisible layout skips everything. A culled one still adapts its renderers and lays out
    // before returning, so its children are placed when it shows again.
    if (!_visible)
        return;
    adaptRenderers();
    doLayout();
    if (_cullingHide)
        return;
    // With clipping on, the chosen clipping path replaces Widget::visit entirely.
    if (_clippingEnabled)
    {
        if (_clippingType == ClippingType::SCISSOR)
            scissorClippingVisit(renderer, parentTransform, parentFlags);
        else
            stencilClippingVisit(renderer, parentTransform, parentFlags);
        return;
    }
    Widget::visit(renderer, parentTransform, parentFlags);
}

// --- clipping ------------------------------------------------------------------------

void Layout::setClippingEnabled(bool enabled)
{
    if (enabled == _clippingEnabled)
        return;
    _clippingEnabled = enabled;
    // Only the stencil type keeps a node; scissor clipping needs just the flag. For example,
    // enabling with SCISSOR sets the flag and returns here.
    if (_clippingType != ClippingType::STENCIL)
        return;
    if (enabled)
    {
        // The new node takes the layout's z-order and enters if the layout is already running. It
        // then gets the content-rectangle polygon. The retain is matched on disable or in the
        // destructor.
        _clippingStencil = DrawNode::create();
        if (!_clippingStencil)
            return;
        _clippingStencil->setGlobalZOrder(_globalZOrder);
        if (_running)
            _clippingStencil->onEnter();
        _clippingStencil->retain();
        setStencilClippingSize();
    }
    else if (_clippingStencil)
    {
        // Exits first when running, to mirror the onEnter the node received when it was made or
        // when the layout entered.
        if (_running)
            _clippingStencil->onExit();
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClippingType type)
{
    if (type == _clippingType)
        return;
    // Switching clipping off and on again rebuilds the node for the new type while keeping the
    // enabled state. For example, going from STENCIL with clipping on to SCISSOR releases the node
    // and sets the flag again without one.
    const bool enabled = isClippingEnabled();
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize()
{
    // Runs only while stencil clipping is on and its node exists. It clears first, so a resize
    // replaces the old shape with one filled polygon covering the content rectangle, without a
    // border.
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || !_clippingStencil)
        return;
    const Vec2 rect[] = {Vec2::ZERO, Vec2(_contentSize.width, 0.0f), Vec2(_contentSize.width, _contentSize.height),
                         Vec2(0.0f, _contentSize.height)};
    const Color4F green(0.0f, 1.0f, 0.0f, 1.0f);
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, green, 0, green);
}

void Layout::beginStencil(Renderer* renderer)
{
    // Opens a render group at the layout's global z-order, so everything queued until the popGroup
    // in endStencil stays in one queue, then queues the manager's before-visit step.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());
    _beforeVisitCmdStencil.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdStencil);
}

void Layout::afterDrawStencil(Renderer* renderer)
{
    // Queued after the stencil shape and before the children.
    _afterDrawStencilCmd.init(_globalZOrder);
    renderer->addCommand(&_afterDrawStencilCmd);
}

void Layout::endStencil(Renderer* renderer)
{
    // Pairs with beginStencil: the after-visit step is queued inside the group before the group is
    // popped.
    _afterVisitCmdStencil.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdStencil);
    renderer->popGroup();
}

// Order of work: stencil begin, the stencil shape, after-draw, children with negative z, protected
// children with negative z (the background layers), the layout's own draw, the remaining protected
// children, the remaining children, and stencil end. In hierarchy mode the stencil steps and the
// own draw are handed to the manager instead of running in place.
void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (HierarchyDrawManager* manager = activeHierarchy())
        manager->onVisit(this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The modelview push is popped only after the end step, at the close of the visit.
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Read once: the begin and end steps must agree for the whole visit.
    HierarchyDrawManager* hierarchy = activeHierarchy();
    const bool deferred = hierarchy && hierarchy->isInHierarchyMode();

    // A group of list items drawn together shares one stencil section: the
    // steps run for the group's first item, or for every item drawn alone.
    if (deferred)
        hierarchy->pushSyncDraw(this, SYNC_DRAW_LAYOUT_BEGIN, [this, renderer](int a, int b) {
            // The begin, middle and end steps share this same test, so they stay paired for each
            // group or lone item.
            if (a == 0 || b == -1)
                beginStencil(renderer);
        });
    else
        beginStencil(renderer);

    if (_clippingStencil)
        _clippingStencil->visit(renderer, _modelViewTransform, flags);

    if (deferred)
        hierarchy->pushSyncDraw(this, SYNC_DRAW_LAYOUT_MIDDLE, [this, renderer](int a, int b) {
            if (a == 0 || b == -1)
                afterDrawStencil(renderer);
        });
    else
        afterDrawStencil(renderer);

    // Both lists are sorted so that the loops below can stop at the first child with local z 0 or
    // more and resume there after the own draw.
    sortAllChildren();
    sortAllProtectedChildren();

    auto visitChild = [&](Node* child) {
        if (HierarchyDrawManager* manager = activeHierarchy())
            manager->onSiblingVisit(child);
        child->visit(renderer, _modelViewTransform, flags);
    };
    // Bounds checked each step, so that a change during the visit cannot read past a list.
    ssize_t i = 0;
    ssize_t j = 0;
    // i and j carry over, so each later loop starts where the first one stopped. For example,
    // children with z -1, 0 and 2 leave i at 1, so 0 and 2 are drawn after the layout itself. A
    // null entry also stops the first loop and is skipped later.
    for (; i < _children.size(); ++i)
    {
        Node* child = _children.at(i);
        if (!child || child->getLocalZOrder() >= 0)
            break;
        visitChild(child);
    }
    for (; j < _protectedChildren.size(); ++j)
    {
        Node* child = _protectedChildren.at(j);
        if (!child || child->getLocalZOrder() >= 0)
            break;
        visitChild(child);
    }

    if (deferred)
        hierarchy->pushDraw(this, flags);
    else
        draw(renderer, _modelViewTransform, flags);

    for (; j < _protectedChildren.size(); ++j)
    {
        if (Node* child = _protectedChildren.at(j))
            visitChild(child);
    }
    for (; i < _children.size(); ++i)
    {
        if (Node* child = _children.at(i))
            visitChild(child);
    }

    if (deferred)
        hierarchy->pushSyncDraw(this, SYNC_DRAW_LAYOUT_END, [this, renderer](int a, int b) {
            if (a == 0 || b == -1)
                endStencil(renderer);
        });
    else
        endStencil(renderer);

    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    if (HierarchyDrawManager* manager = activeHierarchy())
        manager->onVisitEnd(this);
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A dirty parent transform means the world rectangle may have moved, so the rect is recomputed
    // when the before-scissor callback runs. The two commands bracket the subtree's commands at
    // the layout's global z-order.
    if (parentFlags & VISIT_DIRTY_MASK)
        _clippingRectDirty = true;
    _beforeVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdScissor);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor()
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view)
        return;
    // Records whether scissoring was on and what the previous rectangle was, for
    // onAfterVisitScissor. The scissor is reset only when the rectangle differs. The rect is
    // already cut by any clipping ancestor, so nested layouts narrow it.
    _scissorOldState = view->isScissorEnabled();
    if (!_scissorOldState)
        glEnable(GL_SCISSOR_TEST);
    const Rect& clipping = getClippingRect();
    _clippingOldRect = view->getScissorRect();
    if (!_clippingOldRect.equals(clipping))
        view->setScissorInPoints(clipping.origin.x, clipping.origin.y, clipping.size.width, clipping.size.height);
}

void Layout::onAfterVisitScissor()
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view)
        return;
    // If scissoring was off before, it is switched off again. Otherwise the outer rectangle is
    // restored, which is skipped when it equals this layout's.
    if (_scissorOldState)
    {
        if (!_clippingOldRect.equals(_clippingRect))
            view->setScissorInPoints(_clippingOldRect.origin.x, _clippingOldRect.origin.y, _clippingOldRect.size.width,
                                     _clippingOldRect.size.height);
    }
    else
    {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Cached until marked dirty. Width and height are the content size scaled by the world transform's
// a and d terms. A negative term flips that axis, so the rect starts that far back. For example,
// width 100 with a = -2 and a world origin x of 300 gives x 100 and width 200.
const Rect& Layout::getClippingRect()
{
    if (!_clippingRectDirty)
        return _clippingRect;
    const Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    float width = _contentSize.width * t.a;
    float height = _contentSize.height * t.d;
    // The world origin is the content rectangle's corner; a flipped axis
    // runs from the other side of it.
    float x = width < 0.0f ? origin.x + width : origin.x;
    float y = height < 0.0f ? origin.y + height : origin.y;
    width = std::abs(width);
    height = std::abs(height);

    // Looked up each time: the layout may have been moved under another one.
    _clippingParent = nullptr;
    // Climbs through Layout ancestors only, stopping at the first non-layout parent, and keeps the
    // nearest one with clipping on.
    for (Node* parent = _parent; parent; parent = parent->getParent())
    {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout)
            break;
        if (layout->isClippingEnabled())
        {
            _clippingParent = layout;
            break;
        }
    }

    // Cuts the rect to the parent's, which is computed the same way. For example, x 100 and width
    // 200 against a parent rect at x 150 with width 100: left is -50, giving x 150 and width 150;
    // then right is 300 - 250 = 50, cutting the width to 100.
    if (_clippingParent)
    {
        const Rect parentRect = _clippingParent->getClippingRect();
        const float left = x - parentRect.origin.x;
        if (left < 0.0f)
        {
            x = parentRect.origin.x;
            width += left;
        }
        const float right = (x + width) - (parentRect.origin.x + parentRect.size.width);
        if (right > 0.0f)
            width -= right;
        const float top = (y + height) - (parentRect.origin.y + parentRect.size.height);
        if (top > 0.0f)
            height -= top;
        const float bottom = y - parentRect.origin.y;
        if (bottom < 0.0f)
        {
            y = parentRect.origin.y;
            height += bottom;
        }
        // When the rectangles do not meet, a negative size is clamped to an empty rectangle.
        if (width < 0.0f)
            width = 0.0f;
        if (height < 0.0f)
            height = 0.0f;
    }
    _clippingRect = Rect(x, y, width, height);
    _clippingRectDirty = false;
    return _clippingRect;
}

// --- background ----------------------------------------------------------------------

void Layout::addBackGroundImage()
{
    // Creates the image as a protected child, centred and in SIMPLE rendering; callers then set
    // the final rendering type and file.
    _backGroundImage = Scale9Sprite::create();
    if (!_backGroundImage)
        return;
    _backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_backGroundImage, kBackGroundImageZ, kBackGroundTag);
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType)
{
    // An empty name changes nothing. The image loads either from a file path or from a sprite
    // frame name, according to the texture type.
    if (fileName.empty())
        return;
    if (!_backGroundImage)
    {
        addBackGroundImage();
        if (!_backGroundImage)
            return;
        _backGroundImage->setRenderingType(_backGroundScale9Enabled ? Scale9Sprite::RenderingType::SLICE
                                                                    : Scale9Sprite::RenderingType::SIMPLE);
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    switch (_bgImageTexType)
    {
    case TextureResType::LOCAL:
        _backGroundImage->initWithFile(fileName);
        break;
    case TextureResType::PLIST:
        _backGroundImage->initWithSpriteFrameName(fileName);
        break;
    }
    // The image's own size after loading is the size a non-scale9 image returns to.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    _backGroundImage->setPreferredSize(_backGroundScale9Enabled ? _contentSize : _backGroundImageTextureSize);
    // The stored colour and opacity are applied each time, so they carry over to a new image.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::removeBackGroundImage()
{
    if (!_backGroundImage)
        return;
    // Also clears the stored name and size, so getRenderFile then reports an empty file.
    ProtectedNode::removeProtectedChild(_backGroundImage, true);
    _backGroundImage = nullptr;
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    if (_backGroundScale9Enabled == enabled)
        return;
    _backGroundScale9Enabled = enabled;
    // When no image exists yet, one is created and the stored file, if any, is loaded into it.
    if (!_backGroundImage)
    {
        addBackGroundImage();
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
        if (!_backGroundImage)
            return;
    }
    _backGroundImage->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                               : Scale9Sprite::RenderingType::SIMPLE);
    _backGroundImage->setPreferredSize(enabled ? _contentSize : _backGroundImageTextureSize);
    // Cap insets are applied again, because they reach the sprite only while scale9 is on.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets)
{
    _backGroundImageCapInsets = capInsets;
    // Insets are always stored but reach the sprite only in scale9 mode; enabling scale9 later
    // applies them.
    if (_backGroundScale9Enabled && _backGroundImage)
        _backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const Color3B& color)
{
    _backGroundImageColor = color;
    if (_backGroundImage)
        _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity)
{
    _backGroundImageOpacity = opacity;
    if (_backGroundImage)
        _backGroundImage->setOpacity(opacity);
}

ResourceData Layout::getRenderFile() const
{
    ResourceData data;
    // The texture type is reported as its integer value, next to the stored file name.
    data.type = static_cast<int>(_bgImageTexType);
    data.file = _backGroundImageFileName;
    return data;
}

void Layout::setBackGroundColorType(BackGroundColorType type)
{
    if (_colorType == type)
        return;
    // Drops the layer of the old type, then builds one for the new type from the stored colours,
    // opacity and vector, under the image. For example, SOLID to GRADIENT removes the colour layer
    // and creates a gradient; GRADIENT to NONE removes the gradient and creates nothing.
    const bool dropColor = _colorType == BackGroundColorType::NONE || _colorType == BackGroundColorType::SOLID;
    const bool dropGradient = _colorType == BackGroundColorType::NONE || _colorType == BackGroundColorType::GRADIENT;
    if (dropColor && _colorRender)
    {
        ProtectedNode::removeProtectedChild(_colorRender, true);
        _colorRender = nullptr;
    }
    if (dropGradient && _gradientRender)
    {
        ProtectedNode::removeProtectedChild(_gradientRender, true);
        _gradientRender = nullptr;
    }
    _colorType = type;
    switch (_colorType)
    {
    case BackGroundColorType::SOLID:
        _colorRender = LayerColor::create();
        if (!_colorRender)
            return;
        _colorRender->setContentSize(_contentSize);
        _colorRender->setOpacity(_cOpacity);
        _colorRender->setColor(_color);
        addProtectedChild(_colorRender, kBackGroundColorZ, kBackGroundTag);
        break;
    case BackGroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        if (!_gradientRender)
            return;
        _gradientRender->setContentSize(_contentSize);
        _gradientRender->setOpacity(_cOpacity);
        _gradientRender->setStartColor(_startColor);
        _gradientRender->setEndColor(_endColor);
        _gradientRender->setVector(_alongVector);
        addProtectedChild(_gradientRender, kBackGroundColorZ, kBackGroundTag);
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColor(const Color3B& color)
{
    _color = color;
    if (_colorRender)
        _colorRender->setColor(color);
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor)
{
    _startColor = startColor;
    if (_gradientRender)
        _gradientRender->setStartColor(startColor);
    _endColor = endColor;
    if (_gradientRender)
        _gradientRender->setEndColor(endColor);
}

void Layout::setBackGroundColorOpacity(uint8_t opacity)
{
    // The value is stored for layers made later and applied only to the layer of the current type.
    _cOpacity = opacity;
    switch (_colorType)
    {
    case BackGroundColorType::SOLID:
        if (_colorRender)
            _colorRender->setOpacity(opacity);
        break;
    case BackGroundColorType::GRADIENT:
        if (_gradientRender)
            _gradientRender->setOpacity(opacity);
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector)
{
    _alongVector = vector;
    if (_gradientRender)
        _gradientRender->setVector(vector);
}

// --- cloning -------------------------------------------------------------------------

void Layout::copySpecialProperties(Widget* widget)
{
    // A model that is not a Layout copies nothing. Scale9 is set before the image so that the
    // image loads with the matching rendering type. setClippingType runs after setClippingEnabled
    // and keeps the copied enabled state while switching type.
    auto* model = dynamic_cast<Layout*>(widget);
    if (!model)
        return;
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_bgImageTexType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    setBackGroundColorType(model->_colorType);
    setBackGroundColor(model->_color);
    setBackGroundColor(model->_startColor, model->_endColor);
    setBackGroundColorOpacity(model->_cOpacity);
    setBackGroundColorVector(model->_alongVector);
    setLayoutType(model->getLayoutType());
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    _loopFocus = model->_loopFocus;
    _passFocusToChild = model->_passFocusToChild;
    _isInterceptTouch = model->_isInterceptTouch;
}

void Layout::copyClonedWidgetChildren(Widget* model) { Widget::copyClonedWidgetChildren(model); }

} // namespace ui
} // namespace tessera
