#pragma once

#include <string>

#include "ui/Widget.h"

namespace tessera {
namespace ui {

// How a widget loads one of its images named with a texture type.
enum class ImageLoad
{
    FILE,          // an image file through the texture cache
    FRAME,         // a sprite frame the cache holds
    MISSING_FRAME, // a frame name the cache does not hold (the cache has logged it)
    UNKNOWN_TYPE,  // neither: one log line naming the widget, the type and the name
};

// Decides before anything is changed, so that a widget whose image cannot be
// loaded keeps what it shows and its sizes.
ImageLoad imageLoadOf(const char* widget, const std::string& name, Widget::TextureResType type);

// What a widget's file getter reports about an image it was given.
ResourceData resourceDataOf(Widget::TextureResType type, const std::string& file);

} // namespace ui
} // namespace tessera
