#pragma once

#include "core/Data.h"

namespace tessera {

struct FontDefinition;

// Services of the device the game runs on.
class Device
{
public:
    // Low nibble horizontal (1 left, 2 right, 3 centre), high nibble vertical
    // (1 top, 2 bottom, 3 centre).
    enum class TextAlign
    {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Screen density, computed once: the integer part of scale x (132 pad,
    // 163 phone, 160 any other kind).
    static int getDPI();

    static void setAccelerometerEnabled(bool isEnabled);
    // Seconds between samples.
    static void setAccelerometerInterval(float interval);

    static void setKeepScreenOn(bool value);
    // The duration is not used: the device plays its fixed vibration sound.
    static void vibrate(float duration);

    // 0 no network, 4 Wi-Fi (or any local network), 3 cellular.
    static int getNetworkType();

    static void setMultipleTouchEnabled(bool enabled);

    // The text drawn with the system text renderer into RGBA bytes (R, G, B, A,
    // premultiplied, rows from the top). Empty Data on failure; the outputs are
    // set only on success.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

private:
    Device() = delete;
};

} // namespace tessera
