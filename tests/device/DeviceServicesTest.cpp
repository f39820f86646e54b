/*
 * Tests the Linux device layer: DPI from idiom and scale, the target platform, loading settings
 * from text, a config file and then environment variables, accelerometer samples turned to the
 * interface orientation, the network type from interface lists, logged vibrate and keep-screen-on
 * calls, and multiple touch on the director's view. The DeviceTest fixture clears the four device
 * variables, points the config path at a missing file and reloads the settings before each test,
 * then does the same afterwards, so each test starts from the defaults. Tests change settings
 * either through reloadDeviceSettings or by writing platform::deviceSettings() directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventAcceleration.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerAcceleration.h"
#include "platform/Application.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/AccelerometerDispatcher.h"
#include "platform/linux/DeviceSettings.h"
#include "platform/linux/NetworkReachability.h"
#include "support/TempDir.h"

using namespace tessera;
using platform::AccelerometerDispatcher;
using platform::AccelerometerSample;
using platform::DeviceSettings;

namespace {

// Runs fn while gtest captures stdout and returns what it printed; the device code's log lines are
// checked through this.
template <typename Fn> std::string captureLog(Fn&& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

// Each test starts from the documented defaults, whatever the machine has set.
class DeviceTest : public ::testing::Test
{
protected:
    // The variables are unset before the reload because reloadDeviceSettings reads the environment
    // when called, so this order yields the defaults. The dispatcher singleton is destroyed so
    // accelerometer state from an earlier test does not carry over.
    void SetUp() override
    {
        for (const char* name : kVariables)
            ::unsetenv(name);
        ::setenv("TESSERA_DEVICE_CONFIG", "/nonexistent/device.conf", 1);
        platform::reloadDeviceSettings();
        AccelerometerDispatcher::destroyInstance();
    }
    // Restores the environment for tests outside this fixture, reloads the settings from it, and
    // empties the current autorelease pool so objects a test queued there do not outlive it.
    void TearDown() override
    {
        for (const char* name : kVariables)
            ::unsetenv(name);
        ::unsetenv("TESSERA_DEVICE_CONFIG");
        platform::reloadDeviceSettings();
        AccelerometerDispatcher::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The four variables that override the file on reload; the config path variable is handled
    // apart because SetUp sets it rather than clearing it.
    static constexpr const char* kVariables[] = {"TESSERA_DEVICE_SCALE", "TESSERA_DEVICE_IDIOM", "TESSERA_DEVICE_MODEL",
                                                 "TESSERA_DEVICE_ORIENTATION"};
};

} // namespace

// Each case writes idiom and scale straight into the live settings, resets the DPI cache and reads
// the DPI. It then changes the scale by one without a reset, and the unchanged answer shows that
// getDPI answers from its cache. The table includes a pad at scale 0 and a phone at the fractional
// scale 2.61.
TEST_F(DeviceTest, DpiFromScaleAndIdiomIsCached)
{
    // One row per check: the idiom, its scale factor and the DPI expected for that pair.
    struct Case
    {
        DeviceSettings::Idiom idiom;
        float scale;
        int dpi;
    };
    const Case cases[] = {
        {DeviceSettings::Idiom::PHONE, 3.0f, 489},  {DeviceSettings::Idiom::PAD, 2.0f, 264},
        {DeviceSettings::Idiom::PHONE, 1.0f, 163},  {DeviceSettings::Idiom::UNSPECIFIED, 2.0f, 326},
        {DeviceSettings::Idiom::TV, 1.0f, 160},     {DeviceSettings::Idiom::PAD, 0.0f, 132},
        {DeviceSettings::Idiom::PHONE, 2.61f, 425},
    };
    for (const auto& c : cases)
    {
        platform::deviceSettings().idiom = c.idiom;
        platform::deviceSettings().scale = c.scale;
        // Without this reset the first call would also answer from the previous case's cached
        // value.
        platform::resetDeviceDPICache();
        EXPECT_EQ(Device::getDPI(), c.dpi) << "scale " << c.scale;
        platform::deviceSettings().scale = c.scale + 1.0f;
        EXPECT_EQ(Device::getDPI(), c.dpi) << "the second call answers from the cache";
    }
}

TEST_F(DeviceTest, TargetPlatformIsThePadOnlyForThePadIdiom)
{
    // A minimal concrete Application; only getTargetPlatform is exercised, so the lifecycle
    // overrides do nothing.
    struct : Application
    {
        bool applicationDidFinishLaunching() override { return false; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } app;
    // Idiom names as read from the environment, including ones beyond phone and pad; every idiom
    // but pad is expected to map to OS_IPHONE.
    const std::pair<const char*, ApplicationProtocol::Platform> cases[] = {
        {"phone", ApplicationProtocol::Platform::OS_IPHONE},       {"pad", ApplicationProtocol::Platform::OS_IPAD},
        {"unspecified", ApplicationProtocol::Platform::OS_IPHONE}, {"tv", ApplicationProtocol::Platform::OS_IPHONE},
        {"carplay", ApplicationProtocol::Platform::OS_IPHONE},     {"mac", ApplicationProtocol::Platform::OS_IPHONE},
    };
    for (const auto& c : cases)
    {
        ::setenv("TESSERA_DEVICE_IDIOM", c.first, 1);
        platform::reloadDeviceSettings();
        EXPECT_EQ(app.getTargetPlatform(), c.second) << c.first;
        // Also pins the numeric values of the two enumerators: 5 for OS_IPAD and 4 for OS_IPHONE.
        EXPECT_EQ(static_cast<int>(app.getTargetPlatform()),
                  c.second == ApplicationProtocol::Platform::OS_IPAD ? 5 : 4);
    }
}

// Checks four layers in order: built-in defaults, text parsed by applyDeviceSettingsText, a config
// file named by TESSERA_DEVICE_CONFIG, and environment variables that override the file.
TEST_F(DeviceTest, SettingsComeFromFileThenEnvironment)
{
    EXPECT_EQ(Device::getDPI(), 163) << "defaults: a phone of scale 1";
    EXPECT_EQ(platform::deviceSettings().model, "iPhone");
    EXPECT_EQ(platform::deviceSettings().orientation, DeviceSettings::ORIENTATION_PORTRAIT);

    DeviceSettings parsed;
    // Parsing into a local DeviceSettings leaves the live settings alone. Text after # is dropped,
    // the later unparsable scale leaves the earlier 2 in place, and each rejected line is logged
    // in quotes, whether it has a bad value, an unknown key or no '='.
    const std::string out = captureLog([&] {
        platform::applyDeviceSettingsText("# a pad\n"
                                          "scale = 2   # retina\n"
                                          "idiom = pad\n"
                                          "orientation = landscape-left\n"
                                          "scale = lots\n"
                                          "colour = blue\n"
                                          "no equals sign\n",
                                          parsed);
    });
    EXPECT_EQ(parsed.scale, 2.0f);
    EXPECT_EQ(parsed.idiom, DeviceSettings::Idiom::PAD);
    EXPECT_EQ(parsed.model, "iPad") << "the model follows the idiom unless given";
    EXPECT_EQ(parsed.orientation, DeviceSettings::ORIENTATION_LANDSCAPE_LEFT);
    EXPECT_NE(out.find("'scale = lots'"), std::string::npos) << out;
    EXPECT_NE(out.find("'colour = blue'"), std::string::npos) << out;
    EXPECT_NE(out.find("'no equals sign'"), std::string::npos) << out;

    // The file gives the orientation as the number 4, which must read as landscape left, so
    // numbers are accepted as well as names.
    tessera_test::TempDir dir;
    dir.write("device.conf", "idiom = pad\nscale = 2\norientation = 4\n");
    ::setenv("TESSERA_DEVICE_CONFIG", dir.file("device.conf").c_str(), 1);
    platform::reloadDeviceSettings();
    EXPECT_EQ(Device::getDPI(), 264);
    EXPECT_EQ(platform::deviceSettings().model, "iPad");
    EXPECT_EQ(platform::deviceSettings().orientation, DeviceSettings::ORIENTATION_LANDSCAPE_LEFT);

    ::setenv("TESSERA_DEVICE_IDIOM", "phone", 1);
    ::setenv("TESSERA_DEVICE_SCALE", "3", 1);
    ::setenv("TESSERA_DEVICE_ORIENTATION", "3", 1);
    ::setenv("TESSERA_DEVICE_MODEL", "iPod touch", 1);
    platform::reloadDeviceSettings();
    EXPECT_EQ(Device::getDPI(), 489) << "reloading forgets the cached DPI";
    EXPECT_EQ(platform::deviceSettings().orientation, DeviceSettings::ORIENTATION_LANDSCAPE_RIGHT);
    EXPECT_EQ(platform::deviceSettings().model, "iPod touch");

    ::setenv("TESSERA_DEVICE_IDIOM", "watch", 1);
    const std::string bad = captureLog([] { platform::reloadDeviceSettings(); });
    EXPECT_NE(bad.find("TESSERA_DEVICE_IDIOM"), std::string::npos) << bad;
    EXPECT_EQ(platform::deviceSettings().idiom, DeviceSettings::Idiom::PAD) << "the file's value stays";
}

// Each case sets the interface orientation and injects the same sample (0.1, 0.2, -0.9) at time
// 12.5, which reaches a fixed-priority acceleration listener. The table expects portrait and
// unknown to pass x and y through, landscape right to give (-0.2, 0.1), landscape left (0.2, -0.1)
// and upside down (-0.2, -0.1). z and the timestamp pass unchanged, and getAcceleration holds the
// same turned x.
TEST_F(DeviceTest, AccelerometerTurnsSamplesToTheInterfaceOrientation)
{
    struct Case
    {
        int orientation;
        double x;
        double y;
    };
    // Sampled (0.1, 0.2, -0.9).
    const Case cases[] = {
        {DeviceSettings::ORIENTATION_PORTRAIT, 0.1, 0.2},
        {DeviceSettings::ORIENTATION_PORTRAIT_UPSIDE_DOWN, -0.2, -0.1},
        {DeviceSettings::ORIENTATION_LANDSCAPE_RIGHT, -0.2, 0.1},
        {DeviceSettings::ORIENTATION_LANDSCAPE_LEFT, 0.2, -0.1},
        {DeviceSettings::ORIENTATION_UNKNOWN, 0.1, 0.2},
    };
    AccelerometerDispatcher* dispatcher = AccelerometerDispatcher::sharedAccelerometerDispatcher();
    std::vector<AccelerometerSample> received;
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    // Dispatch is switched on explicitly so the listener is reached whatever state earlier tests
    // left it in.
    events->setEnabled(true);
    auto* listener = EventListenerAcceleration::create([&](Acceleration* a, Event* e) {
        EXPECT_EQ(e->getType(), Event::Type::ACCELERATION);
        received.push_back(AccelerometerSample{a->x, a->y, a->z, a->timestamp});
    });
    events->addEventListenerWithFixedPriority(listener, 1);
    // Samples reach listeners only while updates are enabled, as the end of the test checks.
    Device::setAccelerometerEnabled(true);
    for (const auto& c : cases)
    {
        platform::deviceSettings().orientation = c.orientation;
        received.clear();
        dispatcher->injectSample(AccelerometerSample{0.1, 0.2, -0.9, 12.5});
        // The assertion ends the test if the sample was dropped or delivered twice, so received[0]
        // below is never read out of range.
        ASSERT_EQ(received.size(), 1u) << "orientation " << c.orientation;
        EXPECT_DOUBLE_EQ(received[0].x, c.x) << "orientation " << c.orientation;
        EXPECT_DOUBLE_EQ(received[0].y, c.y) << "orientation " << c.orientation;
        EXPECT_DOUBLE_EQ(received[0].z, -0.9) << "z is never turned";
        EXPECT_DOUBLE_EQ(received[0].timestamp, 12.5);
        EXPECT_DOUBLE_EQ(dispatcher->getAcceleration().x, c.x);
    }

    received.clear();
    // After updates are disabled, an injected sample reaches no listener. The interval starts at
    // 0.02 seconds and is set through Device as a float, so 0.1 is compared with a tolerance.
    Device::setAccelerometerEnabled(false);
    dispatcher->injectSample(AccelerometerSample{1, 1, 1, 1});
    EXPECT_TRUE(received.empty()) << "no samples arrive while updates are off";
    EXPECT_DOUBLE_EQ(dispatcher->getAccelerometerInterval(), 0.02);
    Device::setAccelerometerInterval(0.1f);
    EXPECT_NEAR(dispatcher->getAccelerometerInterval(), 0.1, 1e-7);
    // The listener is removed because the director's dispatcher is shared with later tests.
    events->removeEventListener(listener);
}

// Each case first checks the reachability flags computed from an interface list, then installs a
// source that returns that list and reads the network type Device reports. Lists with no interface
// that is up, not loopback and routable give no flags. wwan alone adds the WWAN flag, ppp adds the
// transient flag, and wwan together with wlan gives plain reachable. Every reachable case reports
// 4, the rest 0.
TEST_F(DeviceTest, NetworkTypeFromInterfacesThatAreUp)
{
    using platform::NetworkInterface;
    // Builds an interface record from a name and its three state bits.
    auto itf = [](const char* name, bool up, bool loopback, bool routable) {
        NetworkInterface i;
        i.name = name;
        i.up = up;
        i.loopback = loopback;
        i.routable = routable;
        return i;
    };
    const uint32_t reachable = platform::kReachabilityFlagsReachable;
    struct Case
    {
        const char* label;
        std::vector<NetworkInterface> interfaces;
        uint32_t flags;
        int networkType; // what scripts see: 0 or 4, never 3
    };
    const Case cases[] = {
        {"nothing", {}, 0, 0},
        {"loopback only", {itf("lo", true, true, true)}, 0, 0},
        {"wired", {itf("lo", true, true, true), itf("eth0", true, false, true)}, reachable, 4},
        {"wireless", {itf("wlan0", true, false, true)}, reachable, 4},
        {"down", {itf("wlan0", false, false, true)}, 0, 0},
        {"link-local only", {itf("eth0", true, false, false)}, 0, 0},
        {"modem", {itf("wwan0", true, false, true)}, reachable | platform::kReachabilityFlagsIsWWAN, 4},
        {"point to point",
         {itf("ppp0", true, false, true)},
         reachable | platform::kReachabilityFlagsTransientConnection,
         4},
        {"modem and wireless", {itf("wwan0", true, false, true), itf("wlan0", true, false, true)}, reachable, 4},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(platform::reachabilityFlagsOf(c.interfaces), c.flags) << c.label;
        platform::setNetworkInterfaceSource([&](std::vector<NetworkInterface>* out) {
            *out = c.interfaces;
            return true;
        });
        EXPECT_EQ(Device::getNetworkType(), c.networkType) << c.label;
    }
    // A source that reports failure gives 0. Passing nullptr then removes the test source; the
    // result now depends on the host, so either allowed value is accepted.
    platform::setNetworkInterfaceSource([](std::vector<NetworkInterface>*) { return false; });
    EXPECT_EQ(Device::getNetworkType(), 0) << "unreadable interfaces";
    platform::setNetworkInterfaceSource(nullptr);
    const int type = Device::getNetworkType();
    EXPECT_TRUE(type == 0 || type == 4) << type;
}

// The vibrate log names a different sound once the model is iPad. Turning keep-screen-on on both
// logs a line and records the flag in the live settings.
TEST_F(DeviceTest, VibrateAndKeepScreenOnAreLogged)
{
    EXPECT_EQ(captureLog([] { Device::vibrate(0.5f); }), "tessera: Device: vibrate (system sound 1352)\n");
    platform::deviceSettings().model = "iPad";
    EXPECT_EQ(captureLog([] { Device::vibrate(0.5f); }), "tessera: Device: vibrate (alert sound 4095)\n");

    EXPECT_EQ(captureLog([] { Device::setKeepScreenOn(true); }), "tessera: Device: keep screen on enabled\n");
    EXPECT_TRUE(platform::deviceSettings().keepScreenOn);
}

TEST_F(DeviceTest, MultipleTouchIsSetOnTheDirectorsView)
{
    // With no view set, the call must simply return; it runs only when the director has no view
    // yet, because an earlier test may have set one.
    if (!Director::getInstance()->getOpenGLView())
        Device::setMultipleTouchEnabled(true); // no view yet: nothing to set

    // The context attributes are set before the view is created, and the 32 by 32 view is made the
    // director's so that Device can reach it.
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("device", Rect(0, 0, 32, 32));
    ASSERT_NE(view, nullptr);
    Director::getInstance()->setOpenGLView(view);
    auto* eagl = static_cast<CCEAGLView*>(view->getEAGLView());
    ASSERT_NE(eagl, nullptr);
    // Both directions are checked so that a default of either value cannot pass by chance.
    Device::setMultipleTouchEnabled(false);
    EXPECT_FALSE(eagl->isMultipleTouchEnabled());
    Device::setMultipleTouchEnabled(true);
    EXPECT_TRUE(eagl->isMultipleTouchEnabled());
}
