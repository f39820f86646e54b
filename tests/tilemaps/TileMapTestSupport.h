#pragma once

// Hand-made maps for the tile-map tests: TMX text pieces, a 16 x 16 tileset
// of four 8 x 8 tiles (GID 1 red, 2 green, 3 blue, 4 white, row by row from
// the top), GID data in every encoding, and a GL view to draw on.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/Base64.h"
#include "core/Director.h"
#include "core/QWAllocator.h"
#include "sprites/SpriteTestSupport.h"

namespace tilemap_test {

using namespace sprite_test;

inline std::string fixture(const std::string& name) { return std::string(TESSERA_FIXTURES_DIR) + "/tilemaps/" + name; }

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string csv(const std::vector<uint32_t>& gids, int width)
{
    std::string text = "\n";
    for (size_t i = 0; i < gids.size(); ++i)
    {
        text += std::to_string(gids[i]);
        text += (i + 1 == gids.size()) ? "\n" : (static_cast<int>(i + 1) % width == 0 ? ",\n" : ",");
    }
    return text;
}

inline std::string littleEndian(const std::vector<uint32_t>& gids)
{
    std::string bytes;
    for (uint32_t gid : gids)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((gid >> shift) & 0xFF));
    return bytes;
}

inline std::string base64(const std::string& bytes)
{
    char* text = nullptr;
    const int length = tessera::base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<unsigned int>(bytes.size()), &text);
    std::string result(text ? text : "", text ? static_cast<size_t>(length) : 0);
    ::ccFree(text);
    return result;
}

// windowBits 15 gives a zlib stream, 31 a gzip one.
inline std::string deflate(const std::string& bytes, int windowBits)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(::deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// `<map>` with the given orientation and sizes around the body.
inline std::string mapXML(const std::string& body, int width, int height, int tileWidth = 8, int tileHeight = 8,
                          const std::string& extra = "orientation=\"orthogonal\"")
{
    return "<?xml version=\"1.0\"?>\n<map version=\"1.0\" " + extra + " width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" tilewidth=\"" + std::to_string(tileWidth) +
           "\" tileheight=\"" + std::to_string(tileHeight) + "\">\n" + body + "</map>\n";
}

inline std::string tilesetXML(int firstGid = 1, int tileWidth = 8, int tileHeight = 8,
                              const std::string& image = "tiles.png")
{
    return "<tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"tiles\" tilewidth=\"" +
           std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) + "\"><image source=\"" + image +
           "\" width=\"16\" height=\"16\"/></tileset>\n";
}

inline std::string csvLayerXML(const std::string& name, int width, int height, const std::vector<uint32_t>& gids,
                               const std::string& extra = "", const std::string& properties = "")
{
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" " + extra + ">" + properties + "<data encoding=\"csv\">" + csv(gids, width) + "</data></layer>\n";
}

inline std::string property(const std::string& name, const std::string& value)
{
    return "<property name=\"" + name + "\" value=\"" + value + "\"/>";
}

inline std::string properties(const std::string& body) { return "<properties>" + body + "</properties>"; }

// A GL view, the 2D projection and the tileset image in the bundle folder,
// which is also the resource folder of maps made from text.
class TileMapTest : public SpriteGLTest
{
protected:
    void SetUp() override
    {
        SpriteGLTest::SetUp();
        writePng("tiles.png", 16, 16, [](int x, int y) {
            if (y < 8)
                return x < 8 ? kRed : kGreen;
            return x < 8 ? kBlue : kWhite;
        });
    }

    void TearDown() override
    {
        director->setContentScaleFactor(1.0f);
        SpriteGLTest::TearDown();
    }

    // The bundle folder without its trailing '/'.
    std::string resources() const
    {
        std::string path = bundle.path();
        path.pop_back();
        return path;
    }
};

} // namespace tilemap_test
