#pragma once

#include "effects/TransitionScene.h"

namespace tessera {

// Flips: the outgoing scene turns away through a quarter turn about the
// screen's vertical axis (X), horizontal axis (Y) or a diagonal (Angular),
// then the incoming scene turns in through the next quarter. The orientation
// picks the direction: X and Angular turn the usual way for 1, Y for 0; any
// other value turns the other way. The Zoom forms also shrink and grow.
class TransitionFlipX : public TransitionSceneOriented
{
public:
    static TransitionFlipX* create(float t, Scene* s, Orientation o);
    static TransitionFlipX* create(float t, Scene* s);
    TransitionFlipX() = default;
    void onEnter() override;

protected:
    ~TransitionFlipX() override = default;
};

class TransitionFlipY : public TransitionSceneOriented
{
public:
    static TransitionFlipY* create(float t, Scene* s, Orientation o);
    static TransitionFlipY* create(float t, Scene* s);
    TransitionFlipY() = default;
    void onEnter() override;

protected:
    ~TransitionFlipY() override = default;
};

class TransitionFlipAngular : public TransitionSceneOriented
{
public:
    static TransitionFlipAngular* create(float t, Scene* s, Orientation o);
    static TransitionFlipAngular* create(float t, Scene* s);
    TransitionFlipAngular() = default;
    void onEnter() override;

protected:
    ~TransitionFlipAngular() override = default;
};

class TransitionZoomFlipX : public TransitionSceneOriented
{
public:
    static TransitionZoomFlipX* create(float t, Scene* s, Orientation o);
    static TransitionZoomFlipX* create(float t, Scene* s);
    TransitionZoomFlipX() = default;
    void onEnter() override;

protected:
    ~TransitionZoomFlipX() override = default;
};

class TransitionZoomFlipY : public TransitionSceneOriented
{
public:
    static TransitionZoomFlipY* create(float t, Scene* s, Orientation o);
    static TransitionZoomFlipY* create(float t, Scene* s);
    TransitionZoomFlipY() = default;
    void onEnter() override;

protected:
    ~TransitionZoomFlipY() override = default;
};

class TransitionZoomFlipAngular : public TransitionSceneOriented
{
public:
    static TransitionZoomFlipAngular* create(float t, Scene* s, Orientation o);
    static TransitionZoomFlipAngular* create(float t, Scene* s);
    TransitionZoomFlipAngular() = default;
    void onEnter() override;

protected:
    ~TransitionZoomFlipAngular() override = default;
};

} // namespace tessera
