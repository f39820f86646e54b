#include "ui/LoadingBar.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace tessera {
namespace ui {

LoadingBar* LoadingBar::create() { return createWith(new (std::nothrow) LoadingBar()); }

void LoadingBar::setPercent(float percent)
{
    percent = std::isnan(percent) ? 0.0f : std::min(std::max(percent, 0.0f), 100.0f);
    if (_percent == percent)
        return;
    _percent = percent;
    if (_totalLength <= 0.0f)
        return;
    updateProgressBar();
}

} // namespace ui
} // namespace tessera
