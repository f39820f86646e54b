#pragma once

#include <string>

#include "scene/Component.h"

namespace tessera {

class Event;
class EventDispatcher;
class EventListenerTouchOneByOne;
class Node;
class Touch;

namespace ui {

class RichText;

// Makes a rich-text renderer a link: a tap that begins and ends on it opens
// the url through its RichText. The RichText takes its components off its
// renderers before they leave it, so none outlives the text it points to.
class ListenerComponent : public Component
{
public:
    static const std::string COMPONENT_NAME;

    static ListenerComponent* create(RichText* richText, Node* parent, const std::string& url);
    // Takes the link component of `richText` off the node, when it has one.
    static void removeFrom(Node* node, RichText* richText);

    ~ListenerComponent() override;
    // Taken off its node, the link stops listening at once, not when the last reference goes.
    void onRemove() override;

    bool onTouchBegan(Touch* touch, Event* event);
    void onToucheEnded(Touch* touch, Event* event);

    RichText* getRichText() const { return _richText; }
    const std::string& getUrl() const { return _url; }

protected:
    ListenerComponent(RichText* richText, Node* parent, const std::string& url);

    // On the parent's rectangle, with the parent and every ancestor visible.
    bool isTouchOnParent(Touch* touch) const;
    void stopListening();

    RichText* _richText;
    Node* _parent;
    std::string _url;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    EventDispatcher* _dispatcher = nullptr;
};

} // namespace ui
} // namespace tessera
