#pragma once

#include "scene/Node.h"

namespace tessera {
namespace ui {

// A loading bar's percent, as far as the progress actions drive it. The widget
// set makes it a full widget with its bar image; until then nothing is shown.
class LoadingBar : public Node
{
public:
    static LoadingBar* create();

    // 0 .. 100.
    float getPercent() const { return _percent; }
    // Clamped to 0 .. 100; a new value updates the shown bar when it has a length.
    void setPercent(float percent);

protected:
    LoadingBar() = default;
    ~LoadingBar() override = default;

    // Resizes the shown bar to the percent.
    virtual void updateProgressBar() {}

    float _percent = 100.0f;
    float _totalLength = 0.0f;
};

} // namespace ui
} // namespace tessera
