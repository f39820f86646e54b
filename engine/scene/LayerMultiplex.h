#pragma once

#include <vector>

#include "core/Vector.h"
#include "scene/Layer.h"

namespace tessera {

// Holds a list of layers and shows one of them (the enabled one) as its
// only child.
class LayerMultiplex : public Layer
{
public:
    static LayerMultiplex* create();
    // Layer 0 is shown.
    static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);
    // A null-terminated list.
    static LayerMultiplex* create(Layer* layer, ...);

    bool init() override;
    std::string getDescription() const override;

    bool initWithArray(const Vector<Layer*>& layers);

    // Appended (retained), not shown. The multiplex itself, or a multiplex
    // that holds it, is refused: each would keep the other alive.
    void addLayer(Layer* layer);
    // Shows layer n instead of the enabled one, which is removed (and
    // cleaned up when asked). An index outside the list, or of a released
    // slot, is refused.
    void switchTo(int n);
    void switchTo(int n, bool cleanup);
    // As switchTo, and the enabled layer is also released, leaving its slot empty.
    void switchToAndReleaseMe(int n);

    int getEnabledLayerIndex() const { return _enabledLayer; }
    // Null for a released slot or an index outside the list.
    Layer* getLayerAt(int n) const;
    int getLayerCount() const { return static_cast<int>(_layers.size()); }

    // Public for scripts' new.
    LayerMultiplex() = default;

protected:
    ~LayerMultiplex() override;

    // Whether n names a layer that is still held.
    bool isHeld(int n) const;
    // Whether layer n may become the child; logs the reason when not.
    bool canShow(int n, const char* operation) const;
    // Whether holding `layer` would make this multiplex hold itself.
    bool wouldHoldItself(const Layer* layer) const;

    // Retained by hand: a released slot stays in the list as null.
    std::vector<Layer*> _layers;
    int _enabledLayer = 0;
};

} // namespace tessera
