/*
 * Decides how a widget will load an image from its name and texture type, and builds the
 * ResourceData a widget reports for an image. Sprite frames are checked against the shared cache
 * before a widget changes anything.
 */
#include "ui/WidgetImage.h"

#include "core/Log.h"
#include "scene/SpriteFrameCache.h"

namespace tessera {
namespace ui {

ImageLoad imageLoadOf(const char* widget, const std::string& name, Widget::TextureResType type)
{
    switch (type)
    {
    case Widget::TextureResType::LOCAL:
        return ImageLoad::FILE;
    case Widget::TextureResType::PLIST:
        return SpriteFrameCache::getInstance()->getSpriteFrameByName(name) ? ImageLoad::FRAME
                                                                           : ImageLoad::MISSING_FRAME;
    }
    // Reached only by a value matching neither enumerator, since both cases return.
    log("tessera: %s: texture type %d of \"%s\" is neither an image file (0) nor a sprite frame (1)", widget,
        static_cast<int>(type), name.c_str());
    return ImageLoad::UNKNOWN_TYPE;
}

ResourceData resourceDataOf(Widget::TextureResType type, const std::string& file)
{
    ResourceData data;
    data.type = static_cast<int>(type);
    data.file = file;
    return data;
}

} // namespace ui
} // namespace tessera
