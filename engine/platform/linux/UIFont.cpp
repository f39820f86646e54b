/*
 * Builds UIFont values from renderer font handles. fontWithName returns null unless the renderer's
 * match is the requested font, while systemFontOfSize always returns a font.
 */
#include "platform/linux/UIFont.h"

namespace tessera {

std::shared_ptr<UIFont> UIFont::fontWithName(const std::string& name, float pointSize)
{
    platform::TextRenderer* text = platform::TextRenderer::getInstance();
    const platform::TextRenderer::FontHandle handle = text->fontWithName(name);
    // A fallback face that fontconfig substitutes fails isFontNamed, so the call yields null
    // rather than a different font.
    if (handle == platform::TextRenderer::kNoFont || !text->isFontNamed(handle, name))
        return nullptr;
    return std::make_shared<UIFont>(name, pointSize, handle);
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(float pointSize)
{
    platform::TextRenderer* text = platform::TextRenderer::getInstance();
    const platform::TextRenderer::FontHandle handle = text->systemFont();
    // The system font reports its family as its name.
    const std::string name = handle == platform::TextRenderer::kNoFont ? ".SFUI" : text->familyName(handle);
    return std::make_shared<UIFont>(name, pointSize, handle);
}

} // namespace tessera
