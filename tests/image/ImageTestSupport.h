/*
 * Helpers shared by the image tests: fixture paths and bytes, a load that returns its captured
 * stdout, pixel and byte views that compare as ints, little-endian writers, and a guard that swaps
 * format support for one scope.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/ImageFormatSupport.h"

namespace image_test {

inline std::string fixturePath(const std::string& name) { return std::string(TESSERA_FIXTURES_DIR) + "/image/" + name; }

inline std::string readFixture(const std::string& name)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    // This uses EXPECT, not ASSERT: a missing fixture is reported and yields an empty string,
    // which the caller's own checks then fail on.
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Loads bytes into `image`, returning what the load logged.
inline std::string load(tessera::Image& image, const std::string& bytes, bool* ok)
{
    testing::internal::CaptureStdout();
    *ok = image.initWithImageData(bytesOf(bytes), static_cast<ssize_t>(bytes.size()));
    return testing::internal::GetCapturedStdout();
}

inline std::vector<int> pixel(const unsigned char* data, int width, int x, int y, int bytesPerPixel)
{
    // Rows are packed, so x 1, y 1 in a 3-wide RGBA image starts at (1 * 3 + 1) * 4 = 16.
    const unsigned char* p = data + (static_cast<size_t>(y) * width + x) * bytesPerPixel;
    return std::vector<int>(p, p + bytesPerPixel);
}

inline std::vector<int> pixel(tessera::Image& image, int x, int y, int bytesPerPixel)
{
    return pixel(image.getData(), image.getWidth(), x, y, bytesPerPixel);
}

inline std::vector<int> bytesAsInts(const unsigned char* data, size_t length)
{
    // Ints make gtest print failing bytes as numbers rather than characters.
    return std::vector<int>(data, data + length);
}

inline void putLE32(std::string& s, size_t offset, uint32_t v)
{
    // Writing 0x01020304 at offset 0 gives 04 03 02 01; s must already be long enough.
    for (int i = 0; i < 4; ++i)
        s[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void putLE16(std::string& s, size_t offset, uint16_t v)
{
    s[offset] = static_cast<char>(v & 0xFF);
    s[offset + 1] = static_cast<char>(v >> 8);
}

// Sets what the GPU is said to support for the life of the object.
class FormatSupportScope
{
public:
    // Saves the current support first, so the destructor restores whatever was set before the
    // scope began.
    explicit FormatSupportScope(const tessera::ImageFormatSupport& support) : _saved(tessera::getImageFormatSupport())
    {
        tessera::setImageFormatSupport(support);
    }
    ~FormatSupportScope() { tessera::setImageFormatSupport(_saved); }

private:
    tessera::ImageFormatSupport _saved;
};

} // namespace image_test
