/*
 * Holds a lazily created shared dispatcher that stores the last acceleration, turns x and y to the
 * interface orientation and dispatches each sample as an EventAcceleration. Injected samples pass
 * only while enabled, but accelerometer() itself dispatches whenever called.
 */
#include "platform/linux/AccelerometerDispatcher.h"

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "platform/linux/DeviceSettings.h"

namespace tessera {
namespace platform {

namespace {
AccelerometerDispatcher* s_sharedDispatcher = nullptr;
}

AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispatcher()
{
    // Created on first use; after destroyInstance() the next call creates a fresh one with updates
    // off.
    if (!s_sharedDispatcher)
        s_sharedDispatcher = new AccelerometerDispatcher();
    return s_sharedDispatcher;
}

void AccelerometerDispatcher::destroyInstance()
{
    delete s_sharedDispatcher;
    s_sharedDispatcher = nullptr;
}

void AccelerometerDispatcher::setAccelerometerEnabled(bool enabled) { _enabled = enabled; }

void AccelerometerDispatcher::injectSample(const AccelerometerSample& sample)
{
    if (_enabled)
        accelerometer(sample);
}

// The inputs are copied first because each case reads both old values. For example, landscape
// right turns (1, 0) into (0, 1).
void AccelerometerDispatcher::rotateToOrientation(int orientation, double& x, double& y)
{
    const double x0 = x;
    const double y0 = y;
    switch (orientation)
    {
    case DeviceSettings::ORIENTATION_PORTRAIT:
        break;
    case DeviceSettings::ORIENTATION_PORTRAIT_UPSIDE_DOWN:
        x = -y0;
        y = -x0;
        break;
    case DeviceSettings::ORIENTATION_LANDSCAPE_RIGHT:
        x = -y0;
        y = x0;
        break;
    case DeviceSettings::ORIENTATION_LANDSCAPE_LEFT:
        x = y0;
        y = -x0;
        break;
    default:
        break;
    }
}

void AccelerometerDispatcher::accelerometer(const AccelerometerSample& sample)
{
    _acceleration.x = sample.x;
    _acceleration.y = sample.y;
    _acceleration.z = sample.z;
    _acceleration.timestamp = sample.timestamp;
    // Only x and y turn; z and the timestamp pass through as sampled.
    rotateToOrientation(deviceSettings().orientation, _acceleration.x, _acceleration.y);
    EventAcceleration event(_acceleration);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace platform
} // namespace tessera
