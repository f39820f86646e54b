/*
 * Tests the engine's Configuration singleton: its build-time keys and defaults, how a format-1
 * property-list config file is merged into the stored values, how malformed files are rejected,
 * the loaded event, and the GPU facts it gathers from a live GLES2 context. A fixture points the
 * bundle and writable folders at a fresh temporary directory and rebuilds the FileUtils and
 * Configuration singletons around each test, so no value carries over between tests. plist and
 * kFormat1 build file contents, and captureLog collects what a call prints so exact log lines can
 * be compared. The GPU test runs only where HeadlessContext can make a context current.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "platform/FileUtils.h"
#include "platform/ImageFormatSupport.h"
#include "platform/linux/AppPaths.h"
#include "support/TempDir.h"

using namespace tessera;

namespace {

// Wraps a dictionary body in a full XML property-list document with one top-level dict:
// plist("<key>a</key><true/>") gives the header, then <dict><key>a</key><true/></dict>, then a
// trailing line feed.
std::string plist(const std::string& dictBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictBody + "</dict></plist>\n";
}

// Metadata block declaring format 1, the format the loader accepts in the tests below; tests
// append a data dict after it.
const std::string kFormat1 = "<key>metadata</key><dict><key>format</key><integer>1</integer></dict>";

// Returns everything written to stdout while fn runs. gtest's capture is process-wide, so calls
// that log must stay inside fn and nothing else may print meanwhile.
template <typename Fn> std::string captureLog(Fn&& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

class ConfigurationTest : public ::testing::Test
{
protected:
    // Destroys FileUtils first so the next instance starts without lookups cached by an earlier
    // test. Then both the bundle and writable paths point at this test's empty temp folder.
    void SetUp() override
    {
        FileUtils::destroyInstance();
        platform::setBundlePath(bundle.path());
        platform::setWritablePath(bundle.path());
        // Loading a file dispatches through the Director; its start-up lines
        // must not fall into the captured log.
        Director::getInstance();
        // Destroyed before getInstance so each test starts from a freshly built Configuration that
        // holds only the build-time keys.
        Configuration::destroyInstance();
        config = Configuration::getInstance();
    }

    // Tears both singletons down so the next test's SetUp rebuilds them against its own temp
    // folder.
    void TearDown() override
    {
        Configuration::destroyInstance();
        FileUtils::destroyInstance();
    }

    // Holds config.plist and the other files a test writes; its path serves as both the bundle and
    // the writable path.
    tessera_test::TempDir bundle;
    Configuration* config = nullptr;
};

// A current GLES2 context on Mesa's surfaceless platform, or none where that is missing.
class HeadlessContext
{
public:
    // Each failing step returns early and leaves current() false, so a test can skip rather than
    // fail on machines without Mesa's surfaceless EGL platform.
    HeadlessContext()
    {
        // eglGetPlatformDisplayEXT is an extension entry point, so it is looked up at run time and
        // may be null.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return;
        _display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (_display == EGL_NO_DISPLAY || !eglInitialize(_display, nullptr, nullptr))
            return;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig eglConfig = nullptr;
        EGLint count = 0;
        // Asks for at most one config that can render GLES2. When none exists, count stays 0 and a
        // null config is passed on to eglCreateContext.
        eglChooseConfig(_display, configAttributes, &eglConfig, 1, &count);
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        _context = eglCreateContext(_display, count > 0 ? eglConfig : nullptr, EGL_NO_CONTEXT, contextAttributes);
        // No surfaces are bound: the surfaceless platform allows a current context with no window
        // or pbuffer, and that is enough for glGetString and glGetIntegerv.
        _current = _context != EGL_NO_CONTEXT &&
                   eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context) == EGL_TRUE;
    }

    // When no display was obtained there is nothing to release. Otherwise the context is first
    // released from the thread, then destroyed, and the display is terminated.
    ~HeadlessContext()
    {
        if (_display == EGL_NO_DISPLAY)
            return;
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (_context != EGL_NO_CONTEXT)
            eglDestroyContext(_display, _context);
        eglTerminate(_display);
    }

    bool current() const { return _current; }

private:
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
    bool _current = false;
};

} // namespace

TEST_F(ConfigurationTest, BuildKeysDefaultsAndRunTimeValues)
{
    EXPECT_EQ(config->getValue("tessera.version").asString(), "tessera-1.0");
    EXPECT_EQ(config->getValue("tessera.build_type").asString(), "RELEASE");
    EXPECT_FALSE(config->getValue("tessera.compiled_with_profiler").asBool());
    EXPECT_TRUE(config->getValue("tessera.compiled_with_gl_state_cache").asBool());
    EXPECT_NE(config->getInfo().find("tessera-1.0"), std::string::npos);

    const Value sixty(60);
    // Comparing addresses shows that, while the key is absent, the two-argument getValue returns a
    // reference to the caller's default object itself, not a copy.
    EXPECT_EQ(&config->getValue("tessera.fps", sixty), &sixty) << "the default itself when absent";
    EXPECT_TRUE(config->getValue("tessera.fps").isNull());
    // Once the key is set, the stored value wins over the default: 30, not 60.
    config->setValue("tessera.fps", Value(30));
    EXPECT_EQ(config->getValue("tessera.fps", sixty).asInt(), 30);

    // No GL yet: every capability reads false or 0, apart from the fixed answers.
    EXPECT_FALSE(config->checkForGLExtension("GL_OES_depth24"));
    EXPECT_FALSE(config->checkForGLExtension(""));
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_EQ(config->getMaxTextureUnits(), 0);
    EXPECT_EQ(config->getMaxModelviewStackDepth(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsBGRA8888());
    EXPECT_FALSE(config->supportsShareableVAO());
    EXPECT_TRUE(config->supportsMapBuffer());
    EXPECT_EQ(config->getMaxSupportDirLightInShader(), 1);
    // GPU string keys stay null until gatherGPUInfo runs; the fresh Configuration from SetUp has
    // not run it.
    EXPECT_TRUE(config->getValue("gl.vendor").isNull());
}

TEST_F(ConfigurationTest, MalformedConfigFilesAreRejectedWithoutChanges)
{
    // Each case pairs file contents with the printf-style log line the loader must print, with %s
    // standing for the file name. An empty contents string means the file is removed instead of
    // written.
    struct Case
    {
        const char* what;
        std::string contents; // empty: no file at all
        const char* log;
    } cases[] = {
        {"format 2",
         plist("<key>metadata</key><dict><key>format</key><integer>2</integer></dict>"
               "<key>data</key><dict><key>x</key><integer>1</integer></dict>"),
         "Invalid config format for file: %s"},
        {"no metadata", plist("<key>data</key><dict><key>x</key><integer>1</integer></dict>"),
         "Invalid config format for file: %s"},
        {"metadata not a dictionary", plist("<key>metadata</key><string>format 1</string>"),
         "Invalid config format for file: %s"},
        {"no format", plist("<key>metadata</key><dict/><key>data</key><dict/>"), "Invalid config format for file: %s"},
        {"missing file", "", "Invalid config format for file: %s"},
        {"not a property list", "format=1", "Invalid config format for file: %s"},
        {"format 1 without data", plist(kFormat1), "Expected 'data' dict, but not found. Config file: %s"},
        {"data not a dictionary", plist(kFormat1 + "<key>data</key><array/>"),
         "Expected 'data' dict, but not found. Config file: %s"},
    };
    // Turns off FileUtils' popup notification so that the missing-file case only logs.
    FileUtils::getInstance()->setPopupNotify(false);
    // Full info dump before any load; each rejected file must leave it unchanged, byte for byte.
    const std::string before = config->getInfo();
    for (const auto& c : cases)
    {
        if (!std::string(c.contents).empty())
            bundle.write("config.plist", c.contents);
        else
            ::remove(bundle.file("config.plist").c_str());
        // Drops FileUtils' cached lookups so each case's file, or its absence, is seen afresh
        // rather than the previous round's.
        FileUtils::getInstance()->purgeCachedEntries();
        const std::string out = captureLog([&] { config->loadConfigFile("config.plist"); });
        char expected[256];
        std::snprintf(expected, sizeof(expected), c.log, "config.plist");
        // The output must be exactly one line, e.g. "Invalid config format for file:
        // config.plist\n" for the missing file. The last two cases pass the format check and fail
        // later on the data dict, which is why they expect the second message.
        EXPECT_EQ(out, std::string(expected) + "\n") << c.what;
        EXPECT_EQ(config->getInfo(), before) << c.what;
    }
}

TEST_F(ConfigurationTest, FileSettingsMergeWithoutOverwriting)
{
    // Set before loading, so the file's tessera.fps of 60 meets a key that already exists.
    config->setValue("tessera.fps", Value(30));
    bundle.write("config.plist", plist(kFormat1 + "<key>data</key><dict>"
                                                  "<key>tessera.version</key><string>tessera-9</string>"
                                                  "<key>tessera.fps</key><integer>60</integer>"
                                                  "<key>tessera.display_fps</key><true/>"
                                                  "<key>tessera.3d.max_point_light_in_shader</key><integer>4</integer>"
                                                  "</dict>"));
    const std::string out = captureLog([&] { config->loadConfigFile("config.plist"); });
    EXPECT_NE(out.find("Key already present. Ignoring 'tessera.version'\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Key already present. Ignoring 'tessera.fps'\n"), std::string::npos) << out;
    // Of the four file keys, tessera.version (a build key) and tessera.fps (set above) already
    // exist. So exactly two lines are printed, and the other two keys are stored.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;

    EXPECT_EQ(config->getValue("tessera.version").asString(), "tessera-1.0");
    EXPECT_EQ(config->getValue("tessera.fps").asInt(), 30);
    EXPECT_TRUE(config->getValue("tessera.display_fps").asBool());
    // Light keys: read when given, stored with their defaults otherwise.
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 4);
    EXPECT_EQ(config->getMaxSupportDirLightInShader(), 1);
    // The dir and spot light keys are absent from the file, yet both read back as 1: the loader
    // stores defaults for light keys the file leaves out.
    EXPECT_EQ(config->getValue("tessera.3d.max_dir_light_in_shader").asInt(), 1);
    EXPECT_EQ(config->getValue("tessera.3d.max_spot_light_in_shader").asInt(), 1);
    EXPECT_EQ(config->getValue("tessera.3d.max_point_light_in_shader").asInt(), 4);

    // Loading the same file again: everything in it is present by now.
    const std::string again = captureLog([&] { config->loadConfigFile("config.plist"); });
    // On the second load all four file keys (version, fps, display_fps, max_point_light) already
    // exist, so one ignore line is printed for each, four in all.
    EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 4) << again;
}

TEST_F(ConfigurationTest, LoadingAFileRaisesTheLoadedEvent)
{
    std::vector<std::string> seen;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The callback reads tessera.display_fps as the event arrives. A recorded "true" proves the
    // file's values were merged before the event was dispatched.
    auto* listener = EventListenerCustom::create("config_file_loaded", [&](EventCustom* event) {
        seen.push_back(event->getEventName() + ":" + config->getValue("tessera.display_fps").asString());
    });
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    // The dispatcher's previous enabled state is saved and restored after the loads, so later
    // tests see it unchanged.
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true); // as while the game runs

    bundle.write("bad.plist", plist("<key>metadata</key><dict><key>format</key><integer>2</integer></dict>"));
    bundle.write("good.plist", plist(kFormat1 + "<key>data</key><dict><key>tessera.display_fps</key><true/></dict>"));
    captureLog([&] {
        config->loadConfigFile("bad.plist");
        config->loadConfigFile("good.plist");
    });
    // Removed before the vector and lambda captures go out of scope, since the listener refers to
    // both.
    dispatcher->removeEventListener(listener);
    dispatcher->setEnabled(wasEnabled);
    // Raised once the settings are merged, and only for a file that was accepted.
    EXPECT_EQ(seen, std::vector<std::string>{"config_file_loaded:true"});
    EXPECT_STREQ(Configuration::CONFIG_FILE_LOADED, "config_file_loaded");
}

TEST_F(ConfigurationTest, GpuInfoFromACurrentContext)
{
    HeadlessContext context;
    if (!context.current())
        GTEST_SKIP() << "no headless GL context on this machine";

    // Reads the GPU strings, limits and extension flags from whatever context is current on this
    // thread, here the headless one.
    config->gatherGPUInfo();
    // Raw extension list taken straight from GL; the flags below are checked against it using the
    // same substring search.
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    EXPECT_EQ(config->getValue("gl.renderer").asString(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_FALSE(config->getValue("gl.vendor").asString().empty());
    EXPECT_FALSE(config->getValue("gl.version").asString().empty());

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    EXPECT_GT(maxTexture, 0);
    EXPECT_EQ(config->getMaxTextureSize(), maxTexture);
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), maxTexture);
    EXPECT_GT(config->getMaxTextureUnits(), 0);
    EXPECT_EQ(config->getValue("gl.max_texture_units").asInt(), config->getMaxTextureUnits());
    EXPECT_FALSE(config->getValue("gl.max_samples_allowed").isNull());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no GL error is left behind";

    EXPECT_TRUE(config->supportsNPOT());
    EXPECT_TRUE(config->getValue("gl.supports_NPOT").asBool());
    // Each stored flag key paired with the extension name whose presence in GL_EXTENSIONS decides
    // its value.
    const std::pair<const char*, const char*> flags[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture"},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc"},
        {"gl.supports_vertex_array_object", "GL_OES_vertex_array_object"},
        {"gl.supports_OES_depth24", "GL_OES_depth24"},
        {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil"},
    };
    for (const auto& flag : flags)
    {
        const bool listed = extensions.find(flag.second) != std::string::npos;
        EXPECT_EQ(config->getValue(flag.first).asBool(), listed) << flag.first;
        EXPECT_EQ(config->checkForGLExtension(flag.second), listed) << flag.second;
    }
    EXPECT_EQ(config->supportsShareableVAO(), extensions.find("GL_OES_vertex_array_object") != std::string::npos);
    // Image loading (on any thread) sees the same answers.
    const ImageFormatSupport imageSupport = getImageFormatSupport();
    EXPECT_EQ(imageSupport.pvrtc, config->supportsPVRTC());
    EXPECT_EQ(imageSupport.atitc, config->supportsATITC());
    EXPECT_EQ(imageSupport.bgra8888, config->supportsBGRA8888());
    EXPECT_TRUE(imageSupport.npot);
    // Fixed answers, whatever the GL lists.
    EXPECT_FALSE(config->supportsS3TC());
    EXPECT_FALSE(config->supportsETC());
    // A plain substring search: a prefix of a listed name matches.
    const std::string first = extensions.substr(0, extensions.find(' '));
    ASSERT_GT(first.size(), 3u);
    EXPECT_TRUE(config->checkForGLExtension(first.substr(0, first.size() - 2)));
    EXPECT_FALSE(config->checkForGLExtension("GL_TESSERA_no_such_extension"));
}
