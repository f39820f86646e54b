/*
 * Turns a rich-text renderer into a tappable link. The constructor registers a one-by-one touch
 * listener that swallows touches, with the dispatcher of the rich text, or of the parent when
 * there is no rich text, at that node's scene-graph priority. A touch is claimed only when it
 * begins inside the parent's rectangle with every ancestor visible, and it opens the url through
 * the rich text when it also ends there. Listening stops at most once, on removal from the node or
 * in the destructor, whichever comes first, and the dispatcher stays retained while the listener
 * is registered.
 */
#include "ui/ListenerComponent.h"

#include <new>

#include "core/EventDispatcher.h"
#include "core/EventListenerTouch.h"
#include "core/Touch.h"
#include "scene/Node.h"
#include "ui/RichText.h"

namespace tessera {
namespace ui {

const std::string ListenerComponent::COMPONENT_NAME("tessera_ui_UIRichText_ListenerComponent");

ListenerComponent::ListenerComponent(RichText* richText, Node* parent, const std::string& url)
    : _richText(richText), _parent(parent), _url(url)
{
    setName(COMPONENT_NAME);
    _touchListener = EventListenerTouchOneByOne::create();
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onToucheEnded(touch, event); };
    // The component keeps its own reference until the destructor, so stopListening can run earlier
    // without losing the listener object.
    _touchListener->retain();
    // Ranked as the rich text: the dispatcher orders only the nodes of the plain
    // child tree, and renderers are protected children, which would rank every
    // link behind the widgets drawn under it.
    Node* ranked = richText ? static_cast<Node*>(richText) : parent;
    _dispatcher = ranked ? ranked->getEventDispatcher() : nullptr;
    // With neither node, or no dispatcher, nothing is registered and stopListening later does
    // nothing.
    if (_dispatcher)
    {
        _dispatcher->retain();
        _dispatcher->addEventListenerWithSceneGraphPriority(_touchListener, ranked);
    }
}

ListenerComponent::~ListenerComponent()
{
    stopListening();
    _touchListener->release();
}

void ListenerComponent::onRemove()
{
    Component::onRemove();
    stopListening();
}

void ListenerComponent::stopListening()
{
    // Clearing _dispatcher turns a second call, from the destructor after onRemove, into a no-op.
    if (!_dispatcher)
        return;
    _dispatcher->removeEventListener(_touchListener);
    _dispatcher->release();
    _dispatcher = nullptr;
}

ListenerComponent* ListenerComponent::create(RichText* richText, Node* parent, const std::string& url)
{
    return createWith(new (std::nothrow) ListenerComponent(richText, parent, url));
}

void ListenerComponent::removeFrom(Node* node, RichText* richText)
{
    auto* component = dynamic_cast<ListenerComponent*>(node->getComponent(COMPONENT_NAME));
    // Only the component made for this rich text is removed; a link belonging to another rich text
    // on the same node stays.
    if (component && component->_richText == richText)
        node->removeComponent(component);
}

bool ListenerComponent::isTouchOnParent(Touch* touch) const
{
    // A hidden node anywhere from the parent up to the root rejects the touch.
    for (const Node* node = _parent; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    // The point is tested in the parent's space against (0,0) to (width,height): a 100x20 parent
    // accepts local (50,10) and rejects (120,10).
    const Vec2 point = _parent->convertToNodeSpace(touch->getLocation());
    const Size& size = _parent->getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(point);
}

bool ListenerComponent::onTouchBegan(Touch* touch, Event* /*event*/) { return isTouchOnParent(touch); }

void ListenerComponent::onToucheEnded(Touch* touch, Event* /*event*/)
{
    if (!isTouchOnParent(touch))
        return;
    // The handler may lay the text out again, which drops this component.
    RichText* richText = _richText;
    // The copies and the retain keep the url, the text pointer and this object valid through
    // openUrl even if the component is dropped during the call.
    const std::string url = _url;
    retain();
    richText->openUrl(url);
    release();
}

} // namespace ui
} // namespace tessera
