#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/Director.h"
#include "core/QWAllocator.h"
#include "platform/Image.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "support/GLTestContext.h"

namespace texture_test {

using Clock = std::chrono::steady_clock;

// The Director's time of the last frame update, which retains stamp and idle
// times are measured from.
struct DirectorClock : tessera::Director
{
    static void set(Clock::time_point when) { tessera::Director::getInstance()->*(&DirectorClock::_lastUpdate) = when; }
    static Clock::time_point get() { return tessera::Director::getInstance()->*(&DirectorClock::_lastUpdate); }
};

// An image of any format and size, filled by the test.
class RawImage : public tessera::Image
{
public:
    RawImage(tessera::Texture2D::PixelFormat format, int width, int height, const std::vector<uint8_t>& bytes,
             const std::string& path = std::string())
    {
        _renderFormat = format;
        _width = width;
        _height = height;
        _dataLen = static_cast<ssize_t>(bytes.size());
        _data = static_cast<unsigned char*>(ccMalloc(bytes.empty() ? 1 : bytes.size()));
        if (!bytes.empty())
            std::memcpy(_data, bytes.data(), bytes.size());
        _numberOfMipmaps = 1;
        _mipmaps[0].address = _data;
        _mipmaps[0].len = static_cast<int>(_dataLen);
        _filePath = path;
        _fileType = Format::RAW_DATA;
    }
    void setFileType(Format type) { _fileType = type; }
};

// Writes a width x height RGBA image (every pixel `rgba`) as PNG, or as JPEG
// (alpha dropped) when the path ends in ".jpg".
inline bool writeImage(const std::string& path, int width, int height, std::array<uint8_t, 4> rgba)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::memcpy(&pixels[i], rgba.data(), 4);
    auto* image = new tessera::Image();
    bool ok = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8);
    ok = ok && image->saveToFile(path, false);
    image->release();
    return ok;
}

// Everything logged while `action` runs.
template <typename Action> std::string captureLog(Action&& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// One headless GL context for a whole suite (the built-in programs compile once).
class GLSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_context = new tessera_test::GLTestContext(64, 64);
        if (s_context->ok())
            tessera::Configuration::getInstance()->gatherGPUInfo();
    }
    static void TearDownTestSuite()
    {
        tessera::GLProgramCache::destroyInstance();
        delete s_context;
        s_context = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_context && s_context->ok()) << "no headless GL context";
        tessera::GL::invalidateStateCache();
        tessera::Texture2D::setDefaultAlphaPixelFormat(tessera::Texture2D::PixelFormat::FROM_IMAGE);
        tessera::Director::getInstance()->setContentScaleFactor(1.0f);
        while (glGetError() != GL_NO_ERROR)
        {}
    }
    void TearDown() override
    {
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        tessera::Texture2D::setDefaultAlphaPixelFormat(tessera::Texture2D::PixelFormat::FROM_IMAGE);
        tessera::Director::getInstance()->setContentScaleFactor(1.0f);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }

    static tessera_test::GLTestContext* s_context;
};

inline tessera_test::GLTestContext* GLSuite::s_context = nullptr;

inline GLint glInteger(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// RGBA of the frame buffer after clearing it to transparent black and drawing
// `texture` over the whole view with blending off.
inline std::array<uint8_t, 4> drawAndRead(tessera::Texture2D* texture, int x = 32, int y = 32)
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    tessera::GL::blendFunc(GL_ONE, GL_ZERO);
    // Built-in matrices are identity here: clip space is [-1, 1].
    texture->drawInRect(tessera::Rect(-1, -1, 2, 2));
    std::array<uint8_t, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

} // namespace texture_test
