#pragma once

#include "core/EventAcceleration.h"

namespace tessera {
namespace platform {

// One sensor reading: gravity in g along the device axes and a time in seconds.
struct AccelerometerSample
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

// Stand-in for the device's accelerometer dispatcher and its motion manager.
// There is no sensor here: samples are injected (by tests, or by a tool feeding
// recorded motion) and are delivered only while updates are enabled, on the
// injecting thread, as the motion manager delivers on the queue that enabled it.
class AccelerometerDispatcher
{
public:
    static AccelerometerDispatcher* sharedAccelerometerDispatcher();
    static void destroyInstance();

    void setAccelerometerEnabled(bool enabled);
    bool isAccelerometerEnabled() const { return _enabled; }
    // Seconds between samples; 0.02 (50 per second) at start.
    void setAccelerometerInterval(double interval) { _interval = interval; }
    double getAccelerometerInterval() const { return _interval; }

    // A sample from the motion source; dropped while updates are off.
    void injectSample(const AccelerometerSample& sample);

    // Copies the sample, turns x and y to the interface orientation and
    // dispatches it as an EventAcceleration through the Director's dispatcher.
    void accelerometer(const AccelerometerSample& sample);

    // The record as last dispatched (turned).
    const Acceleration& getAcceleration() const { return _acceleration; }

    // x and y as the interface shows them. Orientations other than 1 to 4
    // (undetermined) leave the sample as it is.
    static void rotateToOrientation(int orientation, double& x, double& y);

private:
    AccelerometerDispatcher() = default;

    Acceleration _acceleration;
    double _interval = 0.02;
    bool _enabled = false;
};

} // namespace platform
} // namespace tessera
