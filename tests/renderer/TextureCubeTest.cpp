/*
 * Tests that TextureCube builds a GL cube map from six face image files given in +X, -X, +Y, -Y,
 * +Z, -Z order. Each test writes the face files into a temporary directory owned by the fixture
 * and creates the cube through the six-argument factory. It then draws a full-viewport quad whose
 * shader samples the cube along each face axis and reads back one pixel per face. The checks cover
 * PNG with alpha, JPEG, grey and odd-sized TGA faces, texture parameters, no cube left bound on
 * unit 0, and failure with a log line when a face cannot be loaded.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "renderer/TextureCube.h"
#include "support/TempDir.h"
#include "TextureTestSupport.h"

using tessera::TextureCube;
using texture_test::captureLog;
using texture_test::glInteger;
using Rgba = std::array<uint8_t, 4>;

namespace {

// Passes the quad's clip-space position straight through, so the quad given in sample covers the
// whole viewport.
const char* kSampleVertex = R"(attribute vec4 a_position;
void main() { gl_Position = a_position; }
)";
// Looks the cube up along u_dir; every fragment of the quad gets the same colour, so any pixel
// read back shows what that direction samples.
const char* kSampleFragment = R"(precision mediump float;
uniform samplerCube u_cube;
uniform vec3 u_dir;
void main() { gl_FragColor = textureCube(u_cube, u_dir); }
)";

// Face directions in the order +X, -X, +Y, -Y, +Z, -Z.
const float kDirections[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// An uncompressed TGA, top row first: grey (one byte per pixel) or BGR.
void writeTga(const std::string& path, int size, const std::vector<uint8_t>& pixel)
{
    // A one-element pixel means grey; otherwise the vector is read as R, G, B.
    const bool grey = pixel.size() == 1;
    // The 18-byte header sets image type 3 for grey or 2 for colour, width and height as low byte
    // then high byte, and bit depth 8 or 24; with size 3 each dimension is written as bytes 3 and
    // 0.
    std::vector<uint8_t> bytes = {0,
                                  0,
                                  uint8_t(grey ? 3 : 2),
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  uint8_t(size),
                                  uint8_t(size >> 8),
                                  uint8_t(size),
                                  uint8_t(size >> 8),
                                  uint8_t(grey ? 8 : 24),
                                  0x20};
    // Every pixel gets the same value; colour pixels are stored as B, G, R, so the {r, g, b}
    // argument is written reversed.
    for (int i = 0; i < size * size; ++i)
    {
        if (grey)
            bytes.push_back(pixel[0]);
        else
            bytes.insert(bytes.end(), {pixel[2], pixel[1], pixel[0]});
    }
    // The write is not checked, so a failed write would only show later as a face the cube cannot
    // load.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct TextureCubeTest : texture_test::GLSuite
{
    // Owns the directory the face files are written to for the length of one test.
    tessera_test::TempDir dir;

    // Builds the six face paths in the same +X to -Z order as kDirections and the factory's
    // arguments, so ".png" gives px.png first and nz.png last, each inside dir.
    std::vector<std::string> paths(const char* extension) const
    {
        std::vector<std::string> names;
        for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"})
            names.push_back(dir.file(std::string(face) + extension));
        return names;
    }

    // Indexes 0 to 5 without checking the size, so the caller must pass exactly six paths.
    static TextureCube* create(const std::vector<std::string>& p)
    {
        return TextureCube::create(p[0], p[1], p[2], p[3], p[4], p[5]);
    }

    // The colour the cube map gives in each face direction.
    static std::vector<Rgba> sample(TextureCube* cube)
    {
        // A zero program is reported, but sampling still goes on, so the colour checks then fail
        // rather than the test stopping.
        const GLuint program = tessera_test::GLTestContext::buildProgram(kSampleVertex, kSampleFragment);
        EXPECT_NE(program, 0u);
        glUseProgram(program);
        // The sampler reads texture unit 0, which is where the cube is bound next.
        glUniform1i(glGetUniformLocation(program, "u_cube"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube->getName());
        // With blending off, the read pixel is the sampled texel itself, alpha included, so a face
        // alpha of 200 reads back as 200.
        glDisable(GL_BLEND);
        // With no array buffer bound, the attribute pointer below reads from the client-side quad
        // array.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Two triangles drawn as a strip, covering clip space from -1 to 1.
        const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        std::vector<Rgba> colours;
        for (const auto& d : kDirections)
        {
            glUniform3f(glGetUniformLocation(program, "u_dir"), d[0], d[1], d[2]);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            Rgba pixel{};
            // Pixel (8, 8) lies inside the full-viewport quad, and every fragment has the same
            // colour, so one pixel stands for the whole face.
            glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
            colours.push_back(pixel);
        }
        // The program and the bindings were changed directly, so the renderer's state cache is
        // invalidated and does not trust values it no longer matches.
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glDeleteProgram(program);
        tessera::GL::invalidateStateCache();
        return colours;
    }

    // Binds the cube on whatever unit is active to query it, then unbinds it, which also clears
    // the cube binding on that unit.
    static GLint cubeParameter(GLuint name, GLenum parameter)
    {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_CUBE_MAP, name);
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, parameter, &value);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return value;
    }
};

// Only face 0 has alpha 200, so +X alone shows whether alpha survives; the other faces are opaque.
const Rgba kFaceColours[6] = {{255, 0, 0, 200},   {0, 255, 0, 255},   {0, 0, 255, 255},
                              {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};

} // namespace

TEST_F(TextureCubeTest, SixPngFacesWithAlpha)
{
    // Premultiplication is turned off so the PNG loader keeps RGB as written and +X reads back as
    // (255, 0, 0, 200); it is turned back on at the end.
    tessera::Image::setPNGPremultipliedAlphaEnabled(false);
    const auto faces = paths(".png");
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(texture_test::writeImage(faces[i], 256, 256, kFaceColours[i]));

    TextureCube* cube = create(faces);
    ASSERT_NE(cube, nullptr);
    EXPECT_NE(cube->getName(), 0u);
    EXPECT_EQ(cube->getImagePaths(), faces);
    // Unit 0 is made active first because the binding queried next is per texture unit.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_CUBE_MAP), 0) << "no cube map left bound on unit 0";

    // After creation the cube uses linear filtering and clamp-to-edge wrapping on both axes.
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    // RGBA faces: the alpha of +X comes back.
    const auto colours = sample(cube);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(colours[i], kFaceColours[i]) << "face " << i;
    tessera::Image::setPNGPremultipliedAlphaEnabled(true);
}

TEST_F(TextureCubeTest, JpegFacesAreRgb)
{
    // JPEG is lossy, so each colour channel may be 6 off; alpha must be exactly 255 because the
    // faces carry none.
    const auto faces = paths(".jpg");
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(texture_test::writeImage(faces[i], 64, 64, kFaceColours[i]));
    TextureCube* cube = create(faces);
    ASSERT_NE(cube, nullptr);
    const auto colours = sample(cube);
    for (int i = 0; i < 6; ++i)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(colours[i][c], kFaceColours[i][c], 6) << "face " << i << " channel " << c;
        EXPECT_EQ(colours[i][3], 255) << "an RGB face is opaque";
    }
}

TEST_F(TextureCubeTest, GreyAndOddSizedFacesUploadTheirOwnPixels)
{
    // Grey faces hold one byte per pixel and odd RGB rows are not 4-byte aligned: both
    // must reach GL as whole RGB rows of their own pixels.
    const auto faces = paths(".tga");
    for (int i = 0; i < 6; ++i)
    {
        // Even faces are grey at levels 40, 120 and 200 for i = 0, 2 and 4; odd faces take their
        // RGB from kFaceColours. At size 3, a colour row is 9 bytes.
        if (i % 2 == 0)
            writeTga(faces[i], 3, {uint8_t(40 * (i + 1))});
        else
            writeTga(faces[i], 3, {kFaceColours[i][0], kFaceColours[i][1], kFaceColours[i][2]});
    }
    // An unpack alignment of 8 is left in place, so the upload must set its own; a 9-byte row read
    // with alignment 8 would be taken as 16 bytes and shift every later row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    TextureCube* cube = create(faces);
    ASSERT_NE(cube, nullptr);
    const auto colours = sample(cube);
    for (int i = 0; i < 6; ++i)
    {
        // A grey face is expected as the same level on R, G and B, fully opaque.
        const Rgba expected = i % 2 == 0
                                  ? Rgba{uint8_t(40 * (i + 1)), uint8_t(40 * (i + 1)), uint8_t(40 * (i + 1)), 255}
                                  : Rgba{kFaceColours[i][0], kFaceColours[i][1], kFaceColours[i][2], 255};
        EXPECT_EQ(colours[i], expected) << "face " << i;
    }
}

TEST_F(TextureCubeTest, SetTexParametersLeavesNoCubeBound)
{
    const auto faces = paths(".png");
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(texture_test::writeImage(faces[i], 4, 4, kFaceColours[i]));
    TextureCube* cube = create(faces);
    ASSERT_NE(cube, nullptr);
    // The brace list fills min filter, mag filter, wrap S and wrap T in that order, as the checks
    // below show.
    cube->setTexParameters({GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT});
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
}

TEST_F(TextureCubeTest, UnreadableFacesFailTheCube)
{
    auto faces = paths(".png");
    // Only faces 0 to 4 are written, so the -Z file does not exist.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(texture_test::writeImage(faces[i], 4, 4, kFaceColours[i]));
    TextureCube* cube = nullptr;
    std::string log = captureLog([&] { cube = create(faces); });
    EXPECT_EQ(cube, nullptr) << "the -Z face is missing";
    EXPECT_NE(log.find("tessera: TextureCube: cannot load face 5"), std::string::npos) << log;

    // The file now exists but holds text, so loading fails for a different reason and still
    // reports face 5.
    std::ofstream(faces[5], std::ios::binary) << "not an image";
    log = captureLog([&] { cube = create(faces); });
    EXPECT_EQ(cube, nullptr);
    EXPECT_NE(log.find("cannot load face 5"), std::string::npos) << log;
}
