/*
 * Holds a retained list of layers and shows at most one of them, the one at _enabledLayer, as its
 * child. Switching removes the shown layer and adds the chosen one. switchToAndReleaseMe also
 * releases the old layer and leaves a null slot, so later indices keep pointing at the same
 * layers. canShow guards each switch, and wouldHoldItself stops a multiplex from holding itself
 * directly or through nested multiplexes.
 */
#include "scene/LayerMultiplex.h"

#include <cstdarg>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"

namespace tessera {

LayerMultiplex::~LayerMultiplex()
{
    // Every held layer is cleaned up before any is released.
    for (Layer* layer : _layers)
    {
        if (layer)
            layer->cleanup();
    }
    // The list is moved out and emptied before the releases, so _layers no longer points at them.
    std::vector<Layer*> layers;
    layers.swap(_layers);
    for (Layer* layer : layers)
    {
        if (layer)
            layer->release();
    }
}

LayerMultiplex* LayerMultiplex::create() { return createWith(new (std::nothrow) LayerMultiplex()); }

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& layers)
{
    return createWith(new (std::nothrow) LayerMultiplex(),
                      [&](LayerMultiplex* multiplex) { return multiplex->initWithArray(layers); });
}

LayerMultiplex* LayerMultiplex::create(Layer* layer, ...)
{
    Vector<Layer*> layers;
    va_list args;
    // The arguments form a null-terminated list: the first null ends it, and a null first layer
    // gives an empty multiplex.
    va_start(args, layer);
    for (Layer* next = layer; next; next = va_arg(args, Layer*))
        layers.pushBack(next);
    va_end(args);
    return createWithArray(layers);
}

bool LayerMultiplex::init()
{
    if (!Layer::init())
        return false;
    _enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers)
{
    // Checked before anything is retained, so a refused list leaves no references taken.
    for (const Layer* layer : layers)
        TS_RETURN_IF(wouldHoldItself(layer), false, "LayerMultiplex::initWithArray : %s",
                     "a multiplex cannot hold itself");
    if (!Layer::init())
        return false;
    _layers.reserve(static_cast<size_t>(layers.size()));
    for (Layer* layer : layers)
    {
        layer->retain();
        _layers.push_back(layer);
    }
    _enabledLayer = 0;
    // An empty list still succeeds; index 0 then holds nothing, so no layer is shown.
    TS_RETURN_IF(_layers.empty(), true, "LayerMultiplex::initWithArray : no layers, nothing shown");
    addChild(_layers[0]);
    return true;
}

std::string LayerMultiplex::getDescription() const
{
    return StringUtils::format("<LayerMultiplex | Tag = %d, Layers = %d", _tag, static_cast<int>(_layers.size()));
}

void LayerMultiplex::addLayer(Layer* layer)
{
    TS_RETURN_VOID_IF(!layer, "LayerMultiplex::addLayer : layer must not be null");
    TS_RETURN_VOID_IF(wouldHoldItself(layer), "LayerMultiplex::addLayer : %s", "a multiplex cannot hold itself");
    // Appended and retained but not shown until switched to.
    layer->retain();
    _layers.push_back(layer);
}

bool LayerMultiplex::canShow(int n, const char* operation) const
{
    TS_RETURN_IF(!isHeld(n), false, "%s : no layer at index %d of %d", operation, n, static_cast<int>(_layers.size()));
    // A layer that is some other node's child cannot join this one as well.
    const Layer* next = _layers[static_cast<size_t>(n)];
    const bool shown = isHeld(_enabledLayer) && next == _layers[static_cast<size_t>(_enabledLayer)];
    // Example: switching to the index already shown passes, since its parent is this; the switch
    // then removes and re-adds it.
    TS_RETURN_IF(next->getParent() && !(shown && next->getParent() == this), false,
                 "%s : layer %d already has a parent", operation, n);
    return true;
}

bool LayerMultiplex::wouldHoldItself(const Layer* layer) const
{
    if (layer == this)
        return true;
    auto* multiplex = dynamic_cast<const LayerMultiplex*>(layer);
    if (!multiplex)
        return false;
    // No list holds a cycle (every way in is checked), so this walk ends.
    for (const Layer* held : multiplex->_layers)
        if (held && wouldHoldItself(held))
            return true;
    return false;
}

bool LayerMultiplex::isHeld(int n) const
{
    // Slots emptied by switchToAndReleaseMe count as not held.
    return n >= 0 && static_cast<size_t>(n) < _layers.size() && _layers[static_cast<size_t>(n)];
}

Layer* LayerMultiplex::getLayerAt(int n) const { return isHeld(n) ? _layers[static_cast<size_t>(n)] : nullptr; }

void LayerMultiplex::switchTo(int n) { switchTo(n, true); }

void LayerMultiplex::switchTo(int n, bool cleanup)
{
    if (!canShow(n, "LayerMultiplex::switchTo"))
        return;
    // The cleanup flag applies only to the layer being removed.
    if (isHeld(_enabledLayer))
        removeChild(_layers[static_cast<size_t>(_enabledLayer)], cleanup);
    _enabledLayer = n;
    addChild(_layers[static_cast<size_t>(n)]);
}

void LayerMultiplex::switchToAndReleaseMe(int n)
{
    if (!canShow(n, "LayerMultiplex::switchToAndReleaseMe"))
        return;
    // Releasing the layer to be shown would leave nothing to show.
    TS_RETURN_VOID_IF(n == _enabledLayer, "LayerMultiplex::switchToAndReleaseMe : layer %d is the one shown", n);
    if (isHeld(_enabledLayer))
    {
        Layer* current = _layers[static_cast<size_t>(_enabledLayer)];
        // The slot is nulled before the release so the list never keeps a pointer to a layer that
        // may be freed.
        _layers[static_cast<size_t>(_enabledLayer)] = nullptr;
        removeChild(current, true);
        current->release();
    }
    _enabledLayer = n;
    addChild(_layers[static_cast<size_t>(n)]);
}

} // namespace tessera
