#pragma once

#include <string>

namespace tessera {
namespace platform {

// Stand-in for what UIScreen, UIDevice and the status bar report on the device.
//
// Read once from a small "key = value" file ('#' starts a comment): the file named
// by TESSERA_DEVICE_CONFIG, else "device.conf" in the bundle folder when it exists.
// The environment then overrides single keys. Keys, their variables and defaults:
//   scale        TESSERA_DEVICE_SCALE        1 (a value of 0 or less: the screen gives no scale, 1 is used)
//   idiom        TESSERA_DEVICE_IDIOM        phone (phone, pad, tv, carplay, mac, unspecified)
//   model        TESSERA_DEVICE_MODEL        "iPad" for the pad idiom, else "iPhone"
//   orientation  TESSERA_DEVICE_ORIENTATION  portrait (portrait, portrait-upside-down,
//                                            landscape-right, landscape-left, or 1 to 4)
//   keyboard     TESSERA_DEVICE_KEYBOARD     0 (height in points of the on-screen keyboard that a
//                                            text view's editing brings up; 0: a hardware keyboard,
//                                            covering nothing)
struct DeviceSettings
{
    enum class Idiom
    {
        UNSPECIFIED,
        PHONE,
        PAD,
        TV,
        CARPLAY,
        MAC,
    };

    // The interface orientation of the status bar.
    enum Orientation
    {
        ORIENTATION_UNKNOWN = 0,
        ORIENTATION_PORTRAIT = 1,
        ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
        ORIENTATION_LANDSCAPE_RIGHT = 3,
        ORIENTATION_LANDSCAPE_LEFT = 4,
    };

    float scale = 1.0f;
    Idiom idiom = Idiom::PHONE;
    std::string model = "iPhone";
    // The operating system version the device reports (its major number decides which audio-session
    // interface the audio engine uses).
    std::string systemVersion = "13.0";
    int orientation = ORIENTATION_PORTRAIT;
    float keyboardHeight = 0.0f;

    // What Device::setKeepScreenOn asked for; there is no screen saver to hold off.
    bool keepScreenOn = false;
};

// Loaded on first use.
DeviceSettings& deviceSettings();
// Reads the file and the environment again and forgets the cached DPI.
void reloadDeviceSettings();
// Parses one settings text over `settings`; unknown keys and bad values are logged and skipped.
void applyDeviceSettingsText(const std::string& text, DeviceSettings& settings);

// Clears Device::getDPI's cached value (defined with Device).
void resetDeviceDPICache();

} // namespace platform
} // namespace tessera
