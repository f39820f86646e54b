/*
 * Answers Device's platform calls from the device settings, the reachability object, the
 * accelerometer dispatcher and the OpenGL view; requests with no hardware behind them are recorded
 * or logged. The DPI is worked out once and cached until the settings are reloaded.
 */
#include "platform/Device.h"

#include "core/Director.h"
#include "core/Log.h"
#include "platform/GLView.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/AccelerometerDispatcher.h"
#include "platform/linux/DeviceSettings.h"
#include "app/QWReachability.h"

namespace tessera {

namespace {
// -1 means not worked out yet; reloadDeviceSettings sets it back through resetDeviceDPICache.
int s_dpi = -1;
}

void platform::resetDeviceDPICache() { s_dpi = -1; }

int Device::getDPI()
{
    if (s_dpi == -1)
    {
        const platform::DeviceSettings& settings = platform::deviceSettings();
        const float scale = settings.scale > 0.0f ? settings.scale : 1.0f;
        float base = 160.0f;
        if (settings.idiom == platform::DeviceSettings::Idiom::PAD)
            base = 132.0f;
        else if (settings.idiom == platform::DeviceSettings::Idiom::PHONE ||
                 settings.idiom == platform::DeviceSettings::Idiom::UNSPECIFIED)
            base = 163.0f;
        // Scale times the idiom's base, truncated: scale 2 gives 326 on a phone, 264 on a pad and
        // 320 for tv, carplay or mac; a scale of 0 or less counts as 1.
        s_dpi = static_cast<int>(scale * base);
    }
    return s_dpi;
}

void Device::setAccelerometerEnabled(bool isEnabled)
{
    platform::AccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval)
{
    platform::AccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerInterval(interval);
}

void Device::setKeepScreenOn(bool value)
{
    // No screen saver to hold off here; the request is kept and logged.
    platform::deviceSettings().keepScreenOn = value;
    log("tessera: Device: keep screen on %s", value ? "enabled" : "disabled");
}

void Device::vibrate(float /*duration*/)
{
    // No vibration motor: say which sound the device would play.
    if (platform::deviceSettings().model == "iPhone")
        log("tessera: Device: vibrate (system sound 1352)");
    else
        log("tessera: Device: vibrate (alert sound 4095)");
}

int Device::getNetworkType()
{
    // Statuses 0, 1 and 2 map to 0, 4 and 3; a missing reachability object or any other status
    // gives 0.
    static const int kTypes[] = {0, 4, 3};
    QWReachability* reachability = QWReachability::reachabilityForInternetConnection();
    if (!reachability)
        return 0;
    const int status = reachability->currentReachabilityStatus();
    if (status < 0 || status > 2)
        return 0;
    return kTypes[status];
}

void Device::setMultipleTouchEnabled(bool enabled)
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view)
        return;
    // Without a view or an EAGL view the call does nothing.
    if (auto* eaglview = static_cast<CCEAGLView*>(view->getEAGLView()))
        eaglview->setMultipleTouchEnabled(enabled);
}

} // namespace tessera
