#pragma once

#include <memory>
#include <string>

#include "platform/linux/TextRenderer.h"

namespace tessera {

// A font at a point size, resolved through fontconfig by the platform text renderer.
class UIFont
{
public:
    // Null when no installed or game font answers to the name: fontconfig's
    // best match must be that family or that file.
    static std::shared_ptr<UIFont> fontWithName(const std::string& name, float pointSize);
    // The default sans-serif face; never null (a font without a face draws nothing).
    static std::shared_ptr<UIFont> systemFontOfSize(float pointSize);

    const std::string& fontName() const { return _fontName; }
    float pointSize() const { return _pointSize; }
    platform::TextRenderer::FontHandle handle() const { return _handle; }

    UIFont(std::string name, float pointSize, platform::TextRenderer::FontHandle handle)
        : _fontName(std::move(name)), _pointSize(pointSize), _handle(handle)
    {}

private:
    std::string _fontName;
    float _pointSize;
    platform::TextRenderer::FontHandle _handle;
};

using UIFontPtr = std::shared_ptr<UIFont>;

} // namespace tessera
