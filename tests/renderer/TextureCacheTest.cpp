/*
 * Tests TextureCache: synchronous loads keyed by full path, preference for a compressed twin file,
 * asynchronous loads decoded on loader threads and answered from the scheduler's frame loop,
 * unbinding and shutdown, removal by count and by idle time, reports, reloads, renames, ETC1 alpha
 * files and the placeholder texture. Each test gets fresh temporary bundle and writable
 * directories and a GatedFileUtils singleton that counts reads and can hold loader threads in a
 * read of any file with "gate" in its name. TestCache exposes the cache's thread, request and
 * response state. Tests advance time with frame() and settle(), which tick the Director's
 * scheduler and empty the autorelease pool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/TextureCache.h"
#include "support/TempDir.h"
#include "TextureTestSupport.h"

using tessera::Director;
using tessera::FileUtils;
using tessera::Texture2D;
using tessera::TextureCache;
using texture_test::captureLog;
using texture_test::Clock;
using texture_test::DirectorClock;

namespace {

// The file service with a gate: a loader thread reading a file whose name
// contains "gate" waits until the test opens the gate. Every read is counted.
class GatedFileUtils : public tessera::FileUtilsLinux
{
public:
    // The constructing thread counts as the main thread; install() runs on the test thread, so
    // reads made there never wait at the gate.
    GatedFileUtils() : _mainThread(std::this_thread::get_id()) { init(); }

    // Destroys any existing instance before installing this one as the shared FileUtils, so every
    // later FileUtils user, loader threads included, reads through it.
    static GatedFileUtils* install()
    {
        FileUtils::destroyInstance();
        auto* fileUtils = new GatedFileUtils();
        s_sharedFileUtils = fileUtils;
        return fileUtils;
    }

    // Reads are counted by the part after the last '/', so "dir/a.png" counts as "a.png"; a name
    // without '/' counts whole because npos + 1 is 0. A non-main thread reading a gated file
    // raises _waiting, wakes waitForWaiting and blocks until open(). The lock is dropped before
    // the real read.
    Status getContents(const std::string& filename, tessera::ResizableBuffer* buffer) const override
    {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            ++_reads[filename.substr(filename.rfind('/') + 1)];
            if (filename.find("gate") != std::string::npos && std::this_thread::get_id() != _mainThread)
            {
                ++_waiting;
                _changed.notify_all();
                _changed.wait(lock, [this] { return _open; });
            }
        }
        return FileUtilsLinux::getContents(filename, buffer);
    }

    int reads(const std::string& name) const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _reads.find(name);
        return it == _reads.end() ? 0 : it->second;
    }
    // Returns false if fewer than count loaders reach the gate within ten seconds.
    bool waitForWaiting(int count) const
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(10), [&] { return _waiting >= count; });
    }
    // The gate never closes again; TearDown opens it so that held loaders can finish before
    // waitForQuit.
    void open()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _changed.notify_all();
    }

private:
    std::thread::id _mainThread;
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    mutable std::map<std::string, int> _reads;
    mutable int _waiting = 0;
    bool _open = false;
};

// The cache with its loader and queue state in view.
class TestCache : public TextureCache
{
public:
    // A non-null first loader thread means the loaders have been started.
    bool threadsStarted() const { return _loadingThreads[0] != nullptr; }
    // Counts requests not yet answered; settle() runs frames until this reaches zero.
    int pendingRequests() const { return _asyncRefCount; }
    size_t decodedResponses()
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        return _responseQueue.size();
    }
    // Asks the loaders to stop after what they hold now, without joining.
    void askLoadersToQuit()
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
        _sleepCondition.notify_all();
    }
};

struct TextureCacheTest : texture_test::GLSuite
{
    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    GatedFileUtils* files = nullptr;
    TestCache* cache = nullptr;
    unsigned frames = 0;

    void SetUp() override
    {
        GLSuite::SetUp();
        // Fresh temporary directories make each test see only the files it writes itself.
        tessera::platform::setBundlePath(bundle.path());
        tessera::platform::setWritablePath(writable.path());
        files = GatedFileUtils::install();
        cache = new TestCache();
    }

    // The gate is opened first, or waitForQuit would block on a loader held in a gated read. The
    // display-stats flag and the ETC1 alpha suffix are global, so they are restored for later
    // tests. The file service is destroyed only after the cache is released.
    void TearDown() override
    {
        if (files)
            files->open();
        if (cache)
        {
            cache->waitForQuit();
            cache->release();
        }
        Director::getInstance()->setDisplayStats(false);
        TextureCache::setETC1AlphaFileSuffix("@alpha");
        FileUtils::destroyInstance();
        GLSuite::TearDown();
    }

    // Writes a width × height image of one colour into the bundle; any failure to write fails the
    // test.
    void png(const std::string& name, int width = 4, int height = 4, std::array<uint8_t, 4> rgba = {255, 0, 0, 255})
    {
        ASSERT_TRUE(texture_test::writeImage(bundle.file(name), width, height, rgba));
    }

    void frame()
    {
        // Advances one 1/60 s scheduler tick, which is where asynchronous answers are delivered,
        // then empties the current autorelease pool as the end of a frame would. The frames
        // counter is what Answers records.
        ++frames;
        Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Frames until the cache has answered everything (or ten seconds passed).
    bool settle()
    {
        // Sleeps 1 ms between frames so loader threads can progress. Returns false if requests are
        // still pending after ten seconds.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (cache->pendingRequests() > 0 && Clock::now() < deadline)
        {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cache->pendingRequests() == 0;
    }

    bool waitForDecoded(size_t count)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // Polls the response queue without running frames, so decoded textures stay queued and
        // unanswered.
        while (cache->decodedResponses() < count && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return cache->decodedResponses() >= count;
    }
};

// Records each answer with the frame it arrived in.
struct Answers
{
    struct Answer
    {
        std::string who;
        Texture2D* texture;
        unsigned frame;
    };
    std::vector<Answer> list;

    std::function<void(Texture2D*)> recorder(const std::string& who, const unsigned* frame)
    {
        // The frame is read through the pointer when the answer arrives, so it records the frame
        // of delivery; the Answers object must outlive every request that uses its recorder.
        return [this, who, frame](Texture2D* texture) { list.push_back({who, texture, *frame}); };
    }
};

} // namespace

// A relative name and the full path reach the same entry, and the file is read once. A missing
// file returns null without the "Couldn't create texture" message, and an undecodable file returns
// null and adds no entry.
TEST_F(TextureCacheTest, SynchronousLoadsAreCachedByFullPath)
{
    png("a.png", 8, 4);
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 8);
    EXPECT_EQ(texture->getReferenceCount(), 1u) << "the cache holds the only reference";
    EXPECT_EQ(cache->addImage("a.png"), texture);
    EXPECT_EQ(cache->addImage(bundle.file("a.png")), texture);
    EXPECT_EQ(cache->getTextureForKey("a.png"), texture);
    EXPECT_EQ(cache->getTextureFilePath(texture), bundle.file("a.png"));
    EXPECT_EQ(cache->getCachedTextureKeys(), std::vector<std::string>{bundle.file("a.png")});
    EXPECT_EQ(files->reads("a.png"), 1);

    Texture2D* missing = texture;
    const std::string log = captureLog([&] { missing = cache->addImage("missing.png"); });
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(log.find("Couldn't create texture"), std::string::npos) << log;

    std::ofstream(bundle.file("broken.png")) << "not an image";
    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(cache->getCachedTextureKeys().size(), 1u);
}

TEST_F(TextureCacheTest, CompressedTwinIsPreferred)
{
    // x.png and x.pvr.ccz: the twin is loaded and the choice remembered.
    png("x.png", 2, 2);
    const std::string fixtures = TESSERA_FIXTURES_DIR "/image/";
    std::ifstream source(fixtures + "rgba.png.ccz", std::ios::binary);
    // The twin's contents are copied from a fixture file, and x.png itself is never read. The
    // lookup dictionary remembers the choice, so x.png later resolves straight to the twin.
    std::ofstream(bundle.file("x.pvr.ccz"), std::ios::binary) << source.rdbuf();
    png("y.jpg", 2, 2);
    png("y.pvr.ccz", 2, 2);

    Texture2D* texture = cache->addImage("x.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->getTextureFilePath(texture), bundle.file("x.pvr.ccz"));
    EXPECT_EQ(files->reads("x.png"), 0);
    EXPECT_TRUE(files->isInLookupDictionary("x.png"));
    EXPECT_EQ(cache->getTextureForKey("x.png"), texture);
    EXPECT_EQ(cache->checkFullPath("x.png"), bundle.file("x.pvr.ccz"));

    // The JPEG keeps its own file even though y.pvr.ccz exists beside it.
    Texture2D* jpeg = cache->addImage("y.jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(cache->getTextureFilePath(jpeg), bundle.file("y.jpg")) << "a JPEG is never replaced by a twin";
}

// Three requests for one file share one decode. The first two are answered in request order within
// the same frame with the same texture, and a callback runs on the main thread. With display stats
// on, the cache logs each asynchronous load with "succ 1".
TEST_F(TextureCacheTest, AsyncRequestsForOneFileDecodeOnceAndAnswerTogether)
{
    png("a.png");
    Director::getInstance()->setDisplayStats(true);
    Answers answers;
    cache->addImageAsync("a.png", answers.recorder("first", &frames));
    cache->addImageAsync("a.png", answers.recorder("second", &frames));
    EXPECT_TRUE(answers.list.empty()) << "answers come from the frame loop";
    std::string log;
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id answeredOn;
    cache->addImageAsync("a.png", [&](Texture2D*) { answeredOn = std::this_thread::get_id(); });
    log = captureLog([&] { ASSERT_TRUE(settle()); });

    ASSERT_EQ(answers.list.size(), 2u);
    EXPECT_EQ(answers.list[0].who, "first");
    EXPECT_EQ(answers.list[1].who, "second");
    ASSERT_NE(answers.list[0].texture, nullptr);
    EXPECT_EQ(answers.list[0].texture, answers.list[1].texture);
    EXPECT_EQ(answers.list[0].frame, answers.list[1].frame);
    EXPECT_EQ(answeredOn, main);
    EXPECT_EQ(files->reads("a.png"), 1) << "one decode";
    EXPECT_NE(log.find("addImageAsync " + bundle.file("a.png") + " succ 1"), std::string::npos) << log;
    EXPECT_EQ(cache->getTextureForKey("a.png"), answers.list[0].texture);
    // A count of 1 shows that answering gave the callbacks the texture without leaving an extra
    // reference behind.
    EXPECT_EQ(answers.list[0].texture->getReferenceCount(), 1u) << "the cache keeps one reference";
}

// Nothing needs loading in either case, so the answer comes before addImageAsync returns, and no
// loader thread or pending request is created.
TEST_F(TextureCacheTest, AsyncAnswersAtOnceForCachedAndMissingFiles)
{
    png("a.png");
    Texture2D* texture = cache->addImage("a.png");
    Texture2D* answer = nullptr;
    bool called = false;
    cache->addImageAsync("a.png", [&](Texture2D* t) {
        called = true;
        answer = t;
    });
    EXPECT_TRUE(called) << "a cached file is answered before addImageAsync returns";
    EXPECT_EQ(answer, texture);

    called = false;
    answer = texture;
    cache->addImageAsync("missing.png", [&](Texture2D* t) {
        called = true;
        answer = t;
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(answer, nullptr);
    EXPECT_FALSE(cache->threadsStarted()) << "no loader starts for what needs no loading";
    EXPECT_EQ(cache->pendingRequests(), 0);
}

// A request under a key that already has one pending gets that request's texture; b.png is never
// read and only one entry is cached.
TEST_F(TextureCacheTest, RequestsUnderOneKeyGetTheFirstAnswer)
{
    png("a.png");
    png("b.png");
    Answers answers;
    cache->addImageAsync("a.png", answers.recorder("A", &frames), "k");
    cache->addImageAsync("b.png", answers.recorder("B", &frames), "k");
    ASSERT_TRUE(settle());
    ASSERT_EQ(answers.list.size(), 2u);
    EXPECT_EQ(answers.list[1].texture, answers.list[0].texture);
    EXPECT_EQ(cache->getTextureFilePath(answers.list[1].texture), bundle.file("a.png"));
    EXPECT_EQ(files->reads("b.png"), 0) << "b.png is never decoded";
    EXPECT_EQ(cache->getCachedTextureKeys().size(), 1u);
}

TEST_F(TextureCacheTest, UnboundRequestsAreNeitherDecodedNorCalled)
{
    // Four loaders held in the decode of four gated files; the request under k waits in the queue.
    for (int i = 0; i < 4; ++i)
        png("gate" + std::to_string(i) + ".png");
    png("a.png");
    Answers answers;
    for (int i = 0; i < 4; ++i)
        cache->addImageAsync("gate" + std::to_string(i) + ".png", answers.recorder("gate", &frames));
    // With four loaders held at the gate, the request for a.png under k stays in the queue, so
    // unbinding it removes it before any decode.
    ASSERT_TRUE(files->waitForWaiting(4));
    cache->addImageAsync("a.png", answers.recorder("unbound", &frames), "k");
    cache->unbindImageAsync("k");
    // Added under k before the answer: it waits for the first request's answer, which is null.
    cache->addImageAsync("a.png", answers.recorder("late", &frames), "k");
    files->open();
    std::string log = captureLog([&] { ASSERT_TRUE(settle()); });

    EXPECT_EQ(files->reads("a.png"), 0) << "an unbound request is not decoded";
    EXPECT_NE(log.find("tessera: failed to call TextureCache::addImageAsync(" + bundle.file("a.png") + ")"),
              std::string::npos)
        << log;
    int gates = 0;
    for (const auto& answer : answers.list)
    {
        EXPECT_NE(answer.who, "unbound");
        if (answer.who == "late")
        {
            EXPECT_EQ(answer.texture, nullptr);
        }
        gates += answer.who == "gate";
    }
    EXPECT_EQ(gates, 4);
    EXPECT_EQ(answers.list.size(), 5u);
}

TEST_F(TextureCacheTest, AnswersNeverReachUnboundCallbacks)
{
    png("a.png");
    png("b.png");
    png("c.png");
    bool calledA = false;
    bool calledB = false;
    // Decoded and waiting for the drain when unbound.
    cache->addImageAsync("a.png", [&](Texture2D*) { calledA = true; });
    // a.png is decoded and queued but not yet answered when it is unbound, so its callback never
    // runs.
    ASSERT_TRUE(waitForDecoded(1));
    cache->unbindImageAsync("a.png");
    // Unbound by an earlier callback of the same key, while the key is being answered.
    int calls = 0;
    cache->addImageAsync(
        "b.png",
        [&](Texture2D*) {
            ++calls;
            cache->unbindImageAsync("shared");
        },
        "shared");
    cache->addImageAsync(
        "c.png", [&](Texture2D*) { calledB = true; }, "shared");
    // unbindAll reaches everything pending.
    bool calledC = false;
    png("d.png");
    cache->addImageAsync("d.png", [&](Texture2D*) { calledC = true; });
    // Reaches every pending request: b's callback never runs, so its unbind of "shared" never
    // happens, and c is dropped by this call too.
    cache->unbindAllImageAsync();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(calledA);
    EXPECT_EQ(calls, 0) << "unbindAll came after it was queued";
    EXPECT_FALSE(calledB);
    EXPECT_FALSE(calledC);

    png("e.png");
    png("f.png");
    // Here e's callback runs and unbinds "shared2" while that key is being answered, so f's
    // callback, under the same key, is skipped: calls ends at 1.
    cache->addImageAsync(
        "e.png",
        [&](Texture2D*) {
            ++calls;
            cache->unbindImageAsync("shared2");
        },
        "shared2");
    cache->addImageAsync(
        "f.png", [&](Texture2D*) { calledB = true; }, "shared2");
    ASSERT_TRUE(settle());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(calledB) << "unbound by the first callback of its key";
}

TEST_F(TextureCacheTest, QueuedRequestsAreDroppedAtShutdown)
{
    for (int i = 0; i < 4; ++i)
        png("gate" + std::to_string(i) + ".png");
    png("a.png");
    png("b.png");
    int calls = 0;
    for (int i = 0; i < 4; ++i)
        cache->addImageAsync("gate" + std::to_string(i) + ".png", [&](Texture2D*) { ++calls; });
    // All four loaders are held at the gate, so a.png and b.png stay queued when the quit is asked
    // for.
    ASSERT_TRUE(files->waitForWaiting(4));
    // Still queued when the loaders stop.
    auto* counter = new int(0);
    cache->addImageAsync("a.png", [counter](Texture2D*) { ++*counter; });
    cache->addImageAsync("b.png", [counter](Texture2D*) { ++*counter; });
    cache->askLoadersToQuit();
    files->open();
    // The loaders finish their gated reads and stop without taking the queued requests: neither
    // a.png nor b.png is read.
    cache->waitForQuit();
    EXPECT_EQ(files->reads("a.png"), 0);
    EXPECT_EQ(files->reads("b.png"), 0);

    // Releasing before any frame means even the decoded gate files are never answered, so calls
    // stays 0.
    cache->release();
    cache = nullptr;
    // The drain is gone with the cache: the frame loop goes on without it.
    frame();
    frame();
    EXPECT_EQ(*counter, 0);
    EXPECT_EQ(calls, 0);
    delete counter;
}

// A restart destroys the file service while a loader may be reading through
// it: the destruction waits for that read, which ends with the instance it
// began with.
TEST_F(TextureCacheTest, TheFileServiceOutlivesTheReadInProgress)
{
    png("gate0.png");
    bool answered = false;
    Texture2D* answer = nullptr;
    cache->addImageAsync("gate0.png", [&](Texture2D* texture) {
        answered = true;
        answer = texture;
    });
    ASSERT_TRUE(files->waitForWaiting(1));
    GatedFileUtils* gated = files;
    // Opens the gate after 100 ms while the main thread is inside destroyInstance, which waits for
    // the gated read to finish.
    std::thread opener([gated] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gated->open();
    });
    FileUtils::destroyInstance();
    opener.join();
    // Cleared so that TearDown does not call open() on the destroyed instance.
    files = nullptr;
    EXPECT_EQ(FileUtils::existingInstance(), nullptr);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(answered);
    EXPECT_NE(answer, nullptr) << "the read in progress finished";
}

TEST_F(TextureCacheTest, SynchronousLoadRunsDecodedAnswersFirst)
{
    png("a.png");
    png("b.png");
    std::vector<std::string> order;
    cache->addImageAsync("a.png", [&](Texture2D* t) { order.push_back(t ? "async a" : "async null"); });
    ASSERT_TRUE(waitForDecoded(1));
    // The synchronous load first answers the response already decoded for a.png, so its callback
    // runs before addImage returns and no request is left pending.
    ASSERT_NE(cache->addImage("b.png"), nullptr);
    order.push_back("sync b");
    EXPECT_EQ(order, (std::vector<std::string>{"async a", "sync b"}));
    EXPECT_EQ(cache->pendingRequests(), 0);
    frame(); // nothing left to answer
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(TextureCacheTest, Etc1AlphaTextures)
{
    const std::string fixtures = TESSERA_FIXTURES_DIR "/image/";
    // Each image and its "@alpha" companion are copies of the same ETC1 fixture; the companion
    // becomes the alpha texture, and the texture reports premultiplied alpha.
    for (const char* name : {"e.pkm", "e.pkm@alpha", "f.pkm", "f.pkm@alpha"})
    {
        std::ifstream source(fixtures + "etc1.pkm", std::ios::binary);
        std::ofstream(bundle.file(name), std::ios::binary) << source.rdbuf();
    }
    Texture2D* texture = cache->addImage("e.pkm");
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->getAlphaTexture(), nullptr);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getAlphaTexture()->getReferenceCount(), 1u) << "only the texture holds its alpha texture";

    Texture2D* answer = nullptr;
    cache->addImageAsync("f.pkm", [&](Texture2D* t) { answer = t; });
    ASSERT_TRUE(settle());
    ASSERT_NE(answer, nullptr);
    EXPECT_NE(answer->getAlphaTexture(), nullptr);

    // With an empty suffix no companion file is looked for; TearDown restores "@alpha".
    TextureCache::setETC1AlphaFileSuffix("");
    cache->removeAllTextures();
    texture = cache->addImage("e.pkm");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getAlphaTexture(), nullptr) << "no suffix, no alpha file";
}

TEST_F(TextureCacheTest, RemovalByCount)
{
    for (int i = 0; i < 6; ++i)
    {
        png("t" + std::to_string(i) + ".png");
        ASSERT_NE(cache->addImage("t" + std::to_string(i) + ".png"), nullptr);
    }
    // One texture is held elsewhere and is never removed.
    Texture2D* held = cache->addImage("t0.png");
    held->retain();

    std::string log;
    unsigned removed = 0;
    // The count limits removals and each removal logs one line. Of the five unused textures, 2
    // leaves three; a negative count then removes one, leaving two; 0 removes both; after the
    // release, t0 is the last one removed.
    log = captureLog([&] { removed = cache->removeUnusedTextures(2); });
    EXPECT_EQ(removed, 2u);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("tessera: TextureCache: removing unused texture: " + bundle.path() + "t"), std::string::npos);
    EXPECT_EQ(cache->getCachedTextureKeys().size(), 4u);

    EXPECT_EQ(cache->removeUnusedTextures(-3), 1u) << "a negative count removes one";
    EXPECT_EQ(cache->removeUnusedTextures(0), 2u) << "0 removes every unused texture";
    EXPECT_EQ(cache->getCachedTextureKeys(), std::vector<std::string>{bundle.file("t0.png")});
    held->release();
    EXPECT_EQ(cache->removeUnusedTextures(), 1u);
}

TEST_F(TextureCacheTest, RemovalByIdleTime)
{
    const auto t0 = Clock::now();
    DirectorClock::set(t0);
    png("old.png");
    png("new.png");
    Texture2D* old = cache->addImage("old.png");
    ASSERT_NE(old, nullptr);
    DirectorClock::set(t0 + std::chrono::seconds(20));
    ASSERT_NE(cache->addImage("new.png"), nullptr);

    // 30.9 seconds are 30 whole seconds of idleness.
    DirectorClock::set(t0 + std::chrono::milliseconds(30900));
    EXPECT_EQ(cache->removeLongTimeUnusedTextures(0, 30.0f), 0u);

    float seen = -1.0f;
    EXPECT_EQ(cache->removeLongTimeUnusedTexturesWithCallback(
                  [&](float idle, Texture2D* texture) {
                      seen = idle;
                      EXPECT_EQ(texture, old);
                      return false;
                  },
                  0, 29.5f),
              0u)
        << "the callback can keep it";
    EXPECT_EQ(seen, 30.0f);

    // A retain through Texture2D resets the idle time.
    DirectorClock::set(t0 + std::chrono::seconds(60));
    // The retain at 60 s resets old's idle time, so at 70 s old has been idle 10 s and new 50 s,
    // and only new exceeds 29.5.
    old->retain();
    old->release();
    DirectorClock::set(t0 + std::chrono::seconds(70));
    std::string log = captureLog([&] { EXPECT_EQ(cache->removeLongTimeUnusedTextures(0, 29.5f), 1u); });
    EXPECT_NE(log.find("tessera: TextureCache: removing long time unused texture: " + bundle.file("new.png")),
              std::string::npos)
        << log;
    EXPECT_EQ(cache->getTextureForKey("old.png"), old);
    DirectorClock::set(Clock::now());
}

TEST_F(TextureCacheTest, Reports)
{
    png("a.png", 64, 32);
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    // 64 × 32 pixels at 4 bytes each make 8192 bytes, that is 8 KB, and 8192 / 1048576 ≈ 0.0078 MB
    // is printed as 0.01.
    const std::string expected = "\"" + bundle.file("a.png") + "\" rc=1 id=" + std::to_string(texture->getName()) +
                                 " 64 x 32 @ 32 bpp => 8 KB\n" +
                                 "TextureCache dumpDebugInfo: 1 textures, for 8 KB (0.01 MB)\n";
    EXPECT_EQ(cache->getCachedTextureInfo(), expected);
    EXPECT_FLOAT_EQ(cache->getCachedTextureMemSize(), 8192.0f / 1048576.0f);
    EXPECT_EQ(cache->getDescription(), "Textures:     1");

    cache->removeAllTextures();
    EXPECT_EQ(cache->getCachedTextureInfo(), "TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)\n");
    EXPECT_EQ(cache->getDescription(), "Textures:     0");
}

TEST_F(TextureCacheTest, KeysReloadRenameAndRemove)
{
    png("a.png", 4, 4);
    png("b.png", 8, 8);
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);

    // Reload in place from a changed file.
    png("a.png", 16, 16);
    // The texture object keeps its identity and its key, but takes the new 16-pixel width.
    // Reloading a name that is not cached loads it, and a missing file returns false.
    EXPECT_TRUE(cache->reloadTexture("a.png"));
    EXPECT_EQ(texture->getPixelsWide(), 16);
    EXPECT_EQ(cache->getTextureForKey("a.png"), texture);
    EXPECT_FALSE(cache->reloadTexture("missing.png"));
    EXPECT_TRUE(cache->reloadTexture("b.png")) << "not cached yet: loaded";

    // Rename: re-initialised from the new file and moved to its key.
    png("c.png", 2, 2);
    // The texture is re-initialised from c.png and moves to c.png's key; renaming a key with no
    // entry changes nothing.
    cache->renameTextureWithKey("a.png", "c.png");
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_EQ(cache->getTextureFilePath(texture), bundle.file("c.png"));
    cache->renameTextureWithKey("nothing.png", "c.png"); // no entry: nothing happens

    cache->removeTextureForKey("c.png");
    EXPECT_EQ(cache->getTextureForKey("c.png"), nullptr);
    Texture2D* b = cache->getTextureForKey("b.png");
    ASSERT_NE(b, nullptr);
    // Passing null is accepted with no effect, and removing b leaves the cache empty.
    cache->removeTexture(nullptr);
    cache->removeTexture(b);
    EXPECT_TRUE(cache->getCachedTextureKeys().empty());

    // Images added under a key of their own.
    auto* image = new texture_test::RawImage(Texture2D::PixelFormat::RGBA8888, 1, 1, {1, 2, 3, 4});
    // An image added under a key of its own is cached under that key; adding it again returns the
    // cached texture, and a null image logs a failure and returns null.
    Texture2D* keyed = cache->addImage(image, "/generated");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(cache->addImage(image, "/generated"), keyed);
    EXPECT_EQ(cache->getTextureFilePath(keyed), "/generated");
    image->release();
    std::string log = captureLog([&] { EXPECT_EQ(cache->addImage(nullptr, "/none"), nullptr); });
    EXPECT_NE(log.find("tessera: initWithImage failed!"), std::string::npos) << log;
}

TEST_F(TextureCacheTest, PlaceholderTextureStays)
{
    EXPECT_EQ(cache->get404Texture(), nullptr) << "no placeholder file yet";
    bundle.write("res/img/.keep", "");
    png("res/img/placeholder.png");
    // The placeholder is loaded from res/img/placeholder.png once that file exists. Its reference
    // count of 2 keeps it out of removeUnusedTextures.
    Texture2D* placeholder = cache->get404Texture();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(cache->get404Texture(), placeholder);
    EXPECT_EQ(placeholder->getReferenceCount(), 2u);
    EXPECT_EQ(cache->removeUnusedTextures(), 0u) << "never removed as unused";
}
