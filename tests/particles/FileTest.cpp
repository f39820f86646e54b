// Particle files: every key and its conversion, the texture by name (with the
// folder rules) or embedded, and the refusals.
#include "ParticleTestSupport.h"

#include <climits>

namespace particle_test {
namespace {

// Particle files in a temporary folder that is the first search path.
class FileTest : public ParticleTest
{
protected:
    // The base fixture runs first. The current search paths are then saved and the temporary
    // folder is put in front of them, so bare names such as "fire.plist" resolve there and
    // TearDown can restore the list exactly.
    void SetUp() override
    {
        ParticleTest::SetUp();
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
    }
    // The saved search paths are restored first, then FileUtils' cached entries are dropped so
    // nothing looked up in this test's folder carries over; the base TearDown, which clears the
    // autorelease pool, runs last.
    void TearDown() override
    {
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        FileUtils::getInstance()->purgeCachedEntries();
        ParticleTest::TearDown();
    }

    // Serialises the entries with plist() and stores the text under the given name, which may
    // include a subfolder as in "fx/a.plist".
    void write(const std::string& name, const std::vector<Entry>& entries) { dir.write(name, plist(entries)); }
    // A PNG of w x h in the temporary folder.
    std::string png(const std::string& name, int w, int h)
    {
        // pngBytes encodes by saving to disk, so the image goes through a scratch file in the same
        // folder; the bytes are returned as well as written.
        const std::string bytes = pngBytes(w, h, 255, 255, 255, 255, dir.file(".scratch.png"));
        dir.write(name, bytes);
        return bytes;
    }

    tessera_test::TempDir dir;
    std::vector<std::string> savedPaths;
};

// A gravity-mode file (emitterType 0) with a value for each key the tests check. speed is stored
// as a string to exercise numeric-string reading. There is no yCoordFlipped key, so its default
// shows, and no texture key, so the system loads without a texture. maxParticles 120 over
// particleLifespan 1.5 gives the emission rate of 80 checked below.
const std::vector<Entry> kGravityFile = {
    {"maxParticles", integer(120)},
    {"angle", real(45.5)},
    {"angleVariance", real(10)},
    {"duration", real(-1)},
    {"blendFuncSource", integer(770)},
    {"blendFuncDestination", integer(1)},
    {"startColorRed", real(0.25)},
    {"startColorGreen", real(0.5)},
    {"startColorBlue", real(0.75)},
    {"startColorAlpha", real(1)},
    {"startColorVarianceRed", real(0.125)},
    {"startColorVarianceGreen", real(0)},
    {"startColorVarianceBlue", real(0)},
    {"startColorVarianceAlpha", real(0.5)},
    {"finishColorRed", real(1)},
    {"finishColorGreen", real(0)},
    {"finishColorBlue", real(0)},
    {"finishColorAlpha", real(0)},
    {"finishColorVarianceRed", real(0)},
    {"finishColorVarianceGreen", real(0.25)},
    {"finishColorVarianceBlue", real(0)},
    {"finishColorVarianceAlpha", real(0)},
    {"startParticleSize", real(32)},
    {"startParticleSizeVariance", real(4)},
    {"finishParticleSize", real(-1)},
    {"finishParticleSizeVariance", real(2)},
    {"sourcePositionx", real(160)},
    {"sourcePositiony", real(240)},
    {"sourcePositionVariancex", real(7)},
    {"sourcePositionVariancey", real(8)},
    {"rotationStart", real(15)},
    {"rotationStartVariance", real(5)},
    {"rotationEnd", real(180)},
    {"rotationEndVariance", real(6)},
    {"emitterType", integer(0)},
    {"gravityx", real(1.5)},
    {"gravityy", real(-98)},
    {"speed", string("130")},
    {"speedVariance", real(12)},
    {"radialAcceleration", real(-3)},
    {"radialAccelVariance", real(1)},
    {"tangentialAcceleration", real(4)},
    {"tangentialAccelVariance", real(2)},
    {"rotationIsDir", boolean(true)},
    {"particleLifespan", real(1.5)},
    {"particleLifespanVariance", real(0.25)},
};

TEST_F(FileTest, GravityFileSetsEveryProperty)
{
    write("fire.plist", kGravityFile);
    std::string log;
    ParticleSystemQuad* p = nullptr;
    // The log is captured around create() because the missing-texture warning is printed while the
    // file is read.
    log = captureLog([&] { p = ParticleSystemQuad::create("fire.plist"); });
    ASSERT_NE(p, nullptr);
    // The resource file is the full path found through the search paths, not the bare name passed
    // in.
    EXPECT_EQ(p->getResourceFile(), dir.file("fire.plist"));
    EXPECT_EQ(p->getTotalParticles(), 120);
    EXPECT_FLOAT_EQ(p->getAngle(), 45.5f);
    EXPECT_FLOAT_EQ(p->getAngleVar(), 10);
    EXPECT_FLOAT_EQ(p->getDuration(), -1);
    EXPECT_EQ(p->getBlendFunc(), (BlendFunc{770, 1}));
    EXPECT_EQ(p->getStartColor().r, 0.25f);
    EXPECT_EQ(p->getStartColor().b, 0.75f);
    EXPECT_EQ(p->getStartColorVar().r, 0.125f);
    EXPECT_EQ(p->getStartColorVar().a, 0.5f);
    EXPECT_EQ(p->getEndColor().r, 1.0f);
    EXPECT_EQ(p->getEndColorVar().g, 0.25f);
    EXPECT_EQ(p->getStartSize(), 32);
    EXPECT_EQ(p->getStartSizeVar(), 4);
    EXPECT_EQ(p->getEndSize(), -1);
    EXPECT_EQ(p->getEndSizeVar(), 2);
    // With the default compatible setting the file's (160, 240) becomes the node position and the
    // source position stays at zero; the next test shows the other setting.
    EXPECT_EQ(p->getPosition(), Vec2(160, 240)) << "a compatible source position moves the node";
    EXPECT_EQ(p->getSourcePosition(), Vec2(0, 0));
    EXPECT_EQ(p->getPosVar(), Vec2(7, 8));
    EXPECT_EQ(p->getStartSpin(), 15);
    EXPECT_EQ(p->getStartSpinVar(), 5);
    EXPECT_EQ(p->getEndSpin(), 180);
    EXPECT_EQ(p->getEndSpinVar(), 6);
    EXPECT_EQ(p->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(p->getGravity(), Vec2(1.5f, -98));
    EXPECT_EQ(p->getSpeed(), 130) << "a numeric string reads as its number";
    EXPECT_EQ(p->getSpeedVar(), 12);
    EXPECT_EQ(p->getRadialAccel(), -3);
    EXPECT_EQ(p->getRadialAccelVar(), 1);
    EXPECT_EQ(p->getTangentialAccel(), 4);
    EXPECT_EQ(p->getTangentialAccelVar(), 2);
    EXPECT_TRUE(p->getRotationIsDir());
    EXPECT_EQ(p->getLife(), 1.5f);
    EXPECT_EQ(p->getLifeVar(), 0.25f);
    // 120 / 1.5 = 80, with no emission-rate key in the file.
    EXPECT_FLOAT_EQ(p->getEmissionRate(), 80.0f) << "total particles / life";
    EXPECT_EQ(p->getYCoordFlipped(), 1) << "1 when the key is absent";
    EXPECT_EQ(p->getTexture(), nullptr);
    EXPECT_NE(log.find("initWithDictionary : tessera: Warning: ParticleSystemQuad system without a texture"),
              std::string::npos)
        << log;
}

TEST_F(FileTest, SourcePositionCanGoToTheEmitterInstead)
{
    write("fire.plist", kGravityFile);
    auto* p = new ParticleSystemQuad();
    // The flag must be set before initWithFile, because the source position is placed while the
    // file is read; with it false the file's (160, 240) goes to the source position and the node
    // stays at the origin.
    p->setSourcePositionCompatible(false);
    ASSERT_TRUE(p->initWithFile("fire.plist"));
    EXPECT_EQ(p->getSourcePosition(), Vec2(160, 240));
    EXPECT_EQ(p->getPosition(), Vec2(0, 0));
    // Built with new rather than create(), so the test holds the only reference and releases it
    // itself.
    p->release();
}

// Files written with an emitter name store some numbers as whole numbers.
TEST_F(FileTest, RadiusModeConversionsDependOnTheConfigName)
{
    // Expected values for one configName. With "spiral" the radius, rotation and blend numbers
    // come back as whole numbers (99.7 to 99, 5.5 to 5, 30.9 to 30); with an empty name only the
    // blend source is cut, 770.9 to 770.
    struct Case
    {
        const char* configName;
        float startRadius, endRadius, rotatePerSecond;
        unsigned blendSource;
    };
    const Case cases[] = {{"spiral", 99, 5, 30, 770}, {"", 99.7f, 5.5f, 30.9f, 770}};
    for (const Case& c : cases)
    {
        // maxRadius gives the start radius and minRadius the end radius; the file has no variance
        // key for the end radius, so that variance reads as 0.
        write("radius.plist", {{"maxParticles", integer(10)},
                               {"configName", string(c.configName)},
                               {"blendFuncSource", real(770.9)},
                               {"blendFuncDestination", integer(771)},
                               {"emitterType", integer(1)},
                               {"maxRadius", real(99.7)},
                               {"maxRadiusVariance", real(3.5)},
                               {"minRadius", real(5.5)},
                               {"rotatePerSecond", real(30.9)},
                               {"rotatePerSecondVariance", real(2.5)},
                               {"particleLifespan", real(2)},
                               {"yCoordFlipped", integer(-1)}});
        // Both cases write the same file name, so cached entries are cleared in between and
        // nothing kept from the previous case is used.
        FileUtils::getInstance()->purgeCachedEntries();
        ParticleSystemQuad* p = ParticleSystemQuad::create("radius.plist");
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(std::string("config name \"") + c.configName + "\"");
        EXPECT_EQ(p->getConfigName(), c.configName);
        EXPECT_EQ(p->getEmitterMode(), ParticleSystem::Mode::RADIUS);
        EXPECT_FLOAT_EQ(p->getStartRadius(), c.startRadius);
        EXPECT_FLOAT_EQ(p->getStartRadiusVar(), 3.5f);
        EXPECT_FLOAT_EQ(p->getEndRadius(), c.endRadius);
        EXPECT_EQ(p->getEndRadiusVar(), 0.0f) << "absent end radius variance";
        EXPECT_FLOAT_EQ(p->getRotatePerSecond(), c.rotatePerSecond);
        EXPECT_FLOAT_EQ(p->getRotatePerSecondVar(), 2.5f);
        EXPECT_EQ(p->getBlendFunc().src, c.blendSource);
        EXPECT_EQ(p->getBlendFunc().dst, 771u);
        // -1 comes from the file, unlike the default of 1 when the key is absent.
        EXPECT_EQ(p->getYCoordFlipped(), -1);
    }
}

TEST_F(FileTest, AnUnknownEmitterTypeFailsAfterTheKeysBeforeIt)
{
    // Built in memory rather than from a file. angle is applied before emitterType 2, which is
    // neither gravity (0) nor radius (1), makes init fail, and what was applied stays.
    ValueMap dictionary;
    dictionary["maxParticles"] = Value(5);
    dictionary["angle"] = Value(33);
    dictionary["emitterType"] = Value(2);
    auto* p = new ParticleSystemQuad();
    const std::string log = captureLog([&] { EXPECT_FALSE(p->initWithDictionary(dictionary)); });
    EXPECT_NE(log.find("emitterType"), std::string::npos);
    EXPECT_EQ(p->getAngle(), 33.0f) << "what was read stays";
    p->release();
    // create() on the same dictionary gives nullptr rather than a half-read system.
    EXPECT_EQ(ParticleSystemQuad::create(dictionary), nullptr);
}

TEST_F(FileTest, AMissingFileGivesAnEmptySystem)
{
    ParticleSystemQuad* p = nullptr;
    // A path that does not resolve still yields a system rather than nullptr: 0 particles, gravity
    // mode, no texture, and updating it emits nothing.
    const std::string log = captureLog([&] { p = ParticleSystemQuad::create("none/such.plist"); });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getTotalParticles(), 0);
    EXPECT_EQ(p->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(p->getTexture(), nullptr);
    EXPECT_NE(log.find("without a texture"), std::string::npos);
    p->update(0.5f);
    EXPECT_EQ(p->getParticleCount(), 0);
}

TEST_F(FileTest, OutOfRangeParticleCountsFail)
{
    // Negative values, both ends of the 32-bit int range, 65537 and 2^32. Every case but 2^32 must
    // make create() return nullptr and log the out-of-memory message, so 65537 is past the
    // accepted range.
    for (long long count : {-1LL, -2147483648LL, 65537LL, 2147483647LL, 4294967296LL})
    {
        write("many.plist", {{"maxParticles", integer(count)}, {"particleLifespan", real(1)}});
        // The same file name is rewritten each round, so cached entries are cleared before each
        // create().
        FileUtils::getInstance()->purgeCachedEntries();
        ParticleSystemQuad* p = nullptr;
        const std::string log = captureLog([&] { p = ParticleSystemQuad::create("many.plist"); });
        if (count == 4294967296LL)
        {
            // Read as an integer this wraps to 0 particles: a valid, empty system.
            continue;
        }
        EXPECT_EQ(p, nullptr) << count;
        EXPECT_NE(log.find("Particle system: not enough memory"), std::string::npos) << count;
    }
}

// Where the texture named in a file is looked for.
TEST_F(FileTest, TextureNamesResolveAgainstTheFilesFolder)
{
    // Three images of different widths, so the loaded texture's width tells which path was used: 4
    // for fx/, 8 for other/, 16 for the top folder.
    png("fx/spark.png", 4, 4);
    png("other/spark.png", 8, 8);
    png("spark.png", 16, 16);
    struct Case
    {
        const char* particleFile;
        const char* textureName;
        int expectedWidth;
    };
    const Case cases[] = {
        {"fx/a.plist", "spark.png", 4},       // the file's folder goes in front
        {"fx/a.plist", "other/spark.png", 4}, // another folder is replaced by the file's
        {"fx/a.plist", "fx/spark.png", 4},    // the same folder stays
        {"a.plist", "other/spark.png", 8},    // a file without folder leaves the name alone
        {"a.plist", "spark.png", 16},
    };
    for (const Case& c : cases)
    {
        // The particle file is written into the case's folder, and that folder is what the texture
        // name is joined to.
        write(
            c.particleFile,
            {{"maxParticles", integer(3)}, {"particleLifespan", real(1)}, {"textureFileName", string(c.textureName)}});
        // Particle file names repeat across cases, so cached entries are cleared before each
        // create().
        FileUtils::getInstance()->purgeCachedEntries();
        ParticleSystemQuad* p = ParticleSystemQuad::create(c.particleFile);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->getTexture(), nullptr) << c.particleFile << " " << c.textureName;
        EXPECT_EQ(p->getTexture()->getPixelsWide(), c.expectedWidth) << c.particleFile << " " << c.textureName;
    }
}

TEST_F(FileTest, EmbeddedTexturesDecodeFromGzipOrZlib)
{
    // One 6 x 2 red PNG, compressed once with a gzip header and once with a zlib header.
    // textureFileName names files that do not exist, so a texture can only come from
    // textureImageData.
    const std::string image = pngBytes(6, 2, 255, 0, 0, 255, dir.file(".scratch.png"));
    for (bool gzip : {true, false})
    {
        const std::string name = gzip ? "gz.plist" : "zl.plist";
        write(name, {{"maxParticles", integer(3)},
                     {"particleLifespan", real(1)},
                     {"textureFileName", string(gzip ? "missing-gz.png" : "missing-zl.png")},
                     {"textureImageData", string(base64(compress(image, gzip)))}});
        ParticleSystemQuad* p = nullptr;
        const std::string log = captureLog([&] { p = ParticleSystemQuad::create(name); });
        ASSERT_NE(p, nullptr) << log;
        ASSERT_NE(p->getTexture(), nullptr);
        EXPECT_EQ(p->getTexture()->getPixelsWide(), 6);
        EXPECT_EQ(p->getTexture()->getPixelsHigh(), 2);
        // The cache key is the particle file's full path with the texture name appended directly,
        // with no separator between them.
        const std::string key = dir.file(name) + (gzip ? "missing-gz.png" : "missing-zl.png");
        EXPECT_EQ(textureCache()->getTextureForKey(key), p->getTexture()) << "cached under file + texture name";
        // A decoded embedded texture means the missing-texture warning is not printed.
        EXPECT_EQ(log.find("without a texture"), std::string::npos);
    }
}

TEST_F(FileTest, BrokenEmbeddedTexturesFailTheInit)
{
    const std::string image = pngBytes(2, 2, 0, 0, 255, 255, dir.file(".scratch.png"));
    struct Case
    {
        const char* what;
        std::string text;
        const char* logPart;
    };
    // Each case breaks a different stage: the base64 text, then the compressed stream (no header
    // at all, or a gzip stream cut to its first 20 bytes), then image decoding of a valid zlib
    // stream. Every case must make create() return nullptr and log that stage's message.
    const Case cases[] = {
        {"broken base64", "QUJDQ=", "Base64Utils: error decoding"},
        {"no base64 digit", "*** ***", "not base64"},
        {"not a compressed stream", base64("plain bytes, no zlib header here"), "ZipUtils"},
        {"truncated stream", base64(compress(image, true).substr(0, 20)), "ZipUtils"},
        {"not an image", base64(compress("no image format starts like this", false)), "not an image"},
    };
    for (const Case& c : cases)
    {
        ValueMap dictionary;
        dictionary["maxParticles"] = Value(2);
        dictionary["textureImageData"] = Value(c.text);
        ParticleSystemQuad* p = nullptr;
        const std::string log = captureLog([&] { p = ParticleSystemQuad::create(dictionary); });
        EXPECT_EQ(p, nullptr) << c.what;
        EXPECT_NE(log.find(c.logPart), std::string::npos) << c.what << ": " << log;
    }

    // An empty value is not treated as broken data: the system is created, only without a texture.
    ValueMap empty;
    empty["maxParticles"] = Value(2);
    empty["textureImageData"] = Value("");
    ParticleSystemQuad* p = ParticleSystemQuad::create(empty);
    ASSERT_NE(p, nullptr) << "empty text: no texture, no failure";
    EXPECT_EQ(p->getTexture(), nullptr);
}

TEST_F(FileTest, OverlongEmbeddedTextIsRefusedBeforeDecoding)
{
    ValueMap dictionary;
    dictionary["maxParticles"] = Value(2);
    // Four characters over the limit, all 'A', which is a valid base64 digit, so the refusal comes
    // from the length check rather than from the text's content.
    dictionary["textureImageData"] = Value(std::string(ParticleSystem::MAX_EMBEDDED_TEXTURE_TEXT + 4, 'A'));
    ParticleSystemQuad* p = nullptr;
    const std::string log = captureLog([&] { p = ParticleSystemQuad::create(dictionary); });
    EXPECT_EQ(p, nullptr);
    EXPECT_NE(log.find("refused"), std::string::npos) << log;
}

TEST_F(FileTest, AZipBombStopsAtTheInflateCap)
{
    // 64 MiB of zeros compress to about 64 KiB: inflation gives up at its cap.
    const std::string zeros(64u << 20, '\0');
    ValueMap dictionary;
    dictionary["maxParticles"] = Value(2);
    // The zeros go in with a gzip header; 64u << 20 is 67108864 bytes before compression.
    dictionary["textureImageData"] = Value(base64(compress(zeros, true)));
    ParticleSystemQuad* p = nullptr;
    const std::string log = captureLog([&] { p = ParticleSystemQuad::create(dictionary); });
    EXPECT_EQ(p, nullptr);
    EXPECT_NE(log.find("ZipUtils"), std::string::npos) << log;
}

TEST_F(FileTest, TheBaseSystemReadsFilesToo)
{
    write("base.plist", kGravityFile);
    // ParticleSystem itself, not only the quad subclass, reads the file. At 80 particles per
    // second from kGravityFile, update(0.1f) emits 80 * 0.1 = 8.
    ParticleSystem* p = ParticleSystem::create("base.plist");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getTotalParticles(), 120);
    p->update(0.1f);
    EXPECT_EQ(p->getParticleCount(), 8);
}

} // namespace
} // namespace particle_test
