/*
 * Sets up each hot-update test: a headless Director view made once per process, fresh bundle,
 * writable and caches folders, reset saved settings, and a local patch server that is started in
 * SetUp and stopped in TearDown. Tests drive the manager by pumping main-loop frames until a
 * condition holds or a deadline passes, while the listener from makeManager copies every event
 * into `events`. The publishing helpers write patch files and `version.diff` into the server root,
 * and VersionList and channelXml render the property lists the bundle and patches carry.
 * makeManager and dropManager come in pairs, and dropManager waits for worker tasks to let go of
 * the manager before releasing it.
 */
#include "HotUpdateFixture.h"

#include "core/AsyncTaskPool.h"
#include "platform/GLContextAttrs.h"

namespace hotupdate_test {

namespace {

// A do-nothing application; headlessView keeps one static instance alive for the whole process.
class TestApplication : public Application
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Escapes only '&' and '<', which is enough for text inside the <string> elements below; '>' and
// quotes pass through unchanged, so "a&b<c" becomes "a&amp;b&lt;c".
std::string xmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

const char* kPlistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
const char* kPlistTail = "</dict>\n</plist>\n";

} // namespace

// Keys are always written in this fixed order, with patch as an <integer> and the two flags as
// empty <true/> or <false/> elements; the defaults give "<integer>3</integer>" and an empty
// versionUrl string.
std::string VersionList::xml() const
{
    std::string out = kPlistHead;
    out += "<key>app_version</key><string>" + xmlEscape(appVersion) + "</string>\n";
    out += "<key>patch</key><integer>" + std::to_string(patch) + "</integer>\n";
    out += "<key>versionUrl</key><string>" + xmlEscape(versionUrl) + "</string>\n";
    out += "<key>reportUrl</key><string>" + xmlEscape(reportUrl) + "</string>\n";
    out += std::string("<key>forShenhe</key>") + (forShenhe ? "<true/>" : "<false/>") + "\n";
    out += std::string("<key>forOBB</key>") + (forOBB ? "<true/>" : "<false/>") + "\n";
    return out + kPlistTail;
}

std::string channelXml(const std::string& channel, const std::string& tag)
{
    return std::string(kPlistHead) + "<key>channel</key><string>" + xmlEscape(channel) + "</string>\n" +
           "<key>tag</key><string>" + xmlEscape(tag) + "</string>\n" + kPlistTail;
}

// Both statics are function-local, so the view is made at most once per process; if creation
// fails, view stays null and a later call tries again.
GLViewImpl* headlessView()
{
    static TestApplication application;
    static GLViewImpl* view = nullptr;
    if (!view)
    {
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createWithRect("hotupdate", Rect(0, 0, 320, 240));
        if (view)
        {
            // The extra reference keeps the view alive through the autorelease-pool clears done in
            // TearDown.
            view->retain();
            Director::getInstance()->setOpenGLView(view);
        }
    }
    return view;
}

void HotUpdateTest::SetUpTestSuite() { s_view = headlessView(); }

// FileUtils is destroyed before the paths are set so that the next getInstance reads the new
// folders; UserDefault and the standard defaults are reset so settings saved by an earlier test do
// not leak in.
void HotUpdateTest::SetUp()
{
    ASSERT_NE(s_view, nullptr) << "no headless GL view";
    Director* director = Director::getInstance();
    director->setDirtyDrawEnable(false);
    director->startAnimation();

    FileUtils::destroyInstance();
    platform::setBundlePath(bundle.path());
    platform::setWritablePath(writable.path());
    platform::setCachesPath(caches.path());
    UserDefault::destroyInstance();
    platform::StandardUserDefaults::reset();
    FileUtils::getInstance()->setPopupNotify(false);
    // Captured from the fresh FileUtils, after the paths are set.
    originalSearchPaths = FileUtils::getInstance()->getSearchPaths();

    patchserver::PatchServer::Options options;
    options.root = serverRoot.path();
    server = std::make_unique<patchserver::PatchServer>(options);
    ASSERT_TRUE(server->start());

    // The bundle starts at the VersionList defaults (app 1.0.0, patch 3), pointed at this test's
    // server.
    VersionList list;
    list.versionUrl = server->versionUrl();
    writeBundle(list);
    bundle.write("res/channel.plist", channelXml("store", "beta"));
    events.clear();
    successCalls = 0;
}

// The manager is dropped while the server still runs, so in-flight downloads can report; the pool
// is cleared last to free what the test autoreleased.
void HotUpdateTest::TearDown()
{
    dropManager();
    AssetsManagerEx::setStepObserver(nullptr);
    server->stop();
    UserDefault::destroyInstance();
    platform::StandardUserDefaults::reset();
    FileUtils::destroyInstance();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void HotUpdateTest::writeBundle(const VersionList& list) { bundle.write("res/version.plist", list.xml()); }

VersionList HotUpdateTest::bundleList() const
{
    VersionList list;
    list.versionUrl = server->versionUrl();
    return list;
}

// A null successCallback falls back to counting calls in successCalls. OpenManager::make
// autoreleases, so the retain here is the fixture's own reference, the one dropManager waits to be
// the last.
AssetsManagerEx* HotUpdateTest::makeManager(const std::function<void()>& successCallback)
{
    dropManager();
    manager = OpenManager::make(
        successCallback ? successCallback : [this] { ++successCalls; }, storage());
    if (!manager)
        return nullptr;
    manager->retain();
    // Copies every getter into a Seen so that assertions can run after the event object is gone.
    listener = EventListenerAssetsManagerEx::create(manager, [this](EventAssetsManagerEx* event) {
        Seen seen;
        seen.code = static_cast<int>(event->getEventCode());
        seen.assetId = event->getAssetId();
        seen.message = event->getMessage();
        seen.percent = event->getPercent();
        seen.percentByFile = event->getPercentByFile();
        seen.totalBytes = event->getTotalBytes();
        seen.totalFiles = event->getTotalFiles();
        seen.curle = event->getCURLECode();
        seen.curlm = event->getCURLMCode();
        events.push_back(seen);
    });
    listener->retain();
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    return manager;
}

void HotUpdateTest::dropManager()
{
    // The listener goes first so nothing is recorded while the manager drains.
    if (listener)
    {
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener->release();
        listener = nullptr;
    }
    if (!manager)
        return;
    // Worker tasks and queued functions hold the manager until they have reported.
    pumpUntil([this] { return manager->getReferenceCount() == 1; }, 5000);
    // Queued main-thread functions are dropped so none runs after the manager is released.
    Director::getInstance()->getScheduler()->removeAllFunctionsToBePerformedInMainThread();
    manager->release();
    manager = nullptr;
}

// Clears events but not successCalls, so success counts add up across restarts.
AssetsManagerEx* HotUpdateTest::restart(const std::function<void()>& successCallback)
{
    dropManager();
    UserDefault::destroyInstance();
    platform::StandardUserDefaults::reset();
    FileUtils::destroyInstance();
    FileUtils::getInstance()->setPopupNotify(false);
    events.clear();
    return makeManager(successCallback);
}

// One main-loop tick with a 1/60 s delta, then a 1 ms sleep to give worker threads time.
void HotUpdateTest::frame()
{
    Director::getInstance()->mainLoop(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// done is checked before every frame, so a condition that already holds returns true without
// running a frame; once the deadline has passed, the function returns false.
bool HotUpdateTest::pumpUntil(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        frame();
    }
    return true;
}

bool HotUpdateTest::waitForCode(Code code, int ms)
{
    return pumpUntil([&] { return count(code) > 0; }, ms);
}

// If update() finishes the step without setting the running mark, this returns true at once.
bool HotUpdateTest::step(int ms)
{
    manager->update();
    return pumpUntil([this] { return !open(manager)->_stepRunning; }, ms);
}

std::vector<int> HotUpdateTest::codes() const
{
    std::vector<int> out;
    for (const Seen& seen : events)
        out.push_back(seen.code);
    return out;
}

// Returns the newest matching entry as a pointer into events; any later push_back can invalidate
// it.
const Seen* HotUpdateTest::last(Code code) const
{
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->code == static_cast<int>(code))
            return &*it;
    return nullptr;
}

int HotUpdateTest::count(Code code) const
{
    int n = 0;
    for (const Seen& seen : events)
        n += seen.code == static_cast<int>(code);
    return n;
}

std::string HotUpdateTest::savedString(const char* name) const
{
    const std::string key = keyWithHash(name);
    return UserDefault::getInstance()->getStringForKey(key.c_str());
}

int HotUpdateTest::savedInt(const char* name) const
{
    const std::string key = keyWithHash(name);
    return UserDefault::getInstance()->getIntegerForKey(key.c_str());
}

// The file is written under serverRoot/folder/, and the entry records its name, MD5 hex, byte size
// and patch number.
patchserver::DiffFile HotUpdateTest::publishFile(const std::string& folder, int patch, const std::string& name,
                                                 const std::string& bytes)
{
    patchserver::writeFile(serverRoot.path() + folder + "/", name, bytes);
    return patchserver::DiffFile{name, patchserver::md5Hex(bytes), static_cast<long long>(bytes.size()), patch};
}

// The folder is named after the patch number, and the patch's own version.plist (bundle defaults
// with this patch and appVersion) is published last, so it comes after the given files in the
// returned entries.
std::vector<patchserver::DiffFile>
HotUpdateTest::publishPatch(int patch, const std::map<std::string, std::string>& files, const std::string& appVersion)
{
    std::vector<patchserver::DiffFile> entries;
    const std::string folder = std::to_string(patch);
    for (const auto& file : files)
        entries.push_back(publishFile(folder, patch, file.first, file.second));
    VersionList list = bundleList();
    list.appVersion = appVersion;
    list.patch = patch;
    entries.push_back(publishFile(folder, patch, "res/version.plist", list.xml()));
    publishDiff(patch, entries, appVersion);
    return entries;
}

// Each call overwrites the single version.diff at the server root.
void HotUpdateTest::publishDiff(int patch, const std::vector<patchserver::DiffFile>& files,
                                const std::string& appVersion, const std::string& shenheVersion, bool updateClose)
{
    patchserver::writeFile(serverRoot.path(), "version.diff",
                           patchserver::diffJson("{base}", shenheVersion, appVersion, patch, updateClose, files));
}

} // namespace hotupdate_test
