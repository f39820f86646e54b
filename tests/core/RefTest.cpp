/*
 * Tests intrusive reference counting on Ref, the autorelease pool stack managed by PoolManager,
 * notification of a script engine when script objects die, and the createWith helper. Probe
 * records its tag in a shared vector when destroyed, so each test can check exactly which objects
 * died and in what order. A Probe can also autorelease another object from inside its destructor,
 * which lets one test see what happens when objects are added to a pool while that pool is being
 * cleared. FakeEngine records each object passed to removeScriptObjectByObject. clearPool empties
 * whichever pool is current, releasing its objects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Ref.h"
#include "core/ScriptSupport.h"

using namespace tessera;

namespace {

struct Probe : Ref
{
    // Every argument is optional: without a log nothing is recorded, and without a target nothing
    // is autoreleased on destruction.
    explicit Probe(std::vector<int>* log = nullptr, int tag = 0, Ref* autoreleaseOnDeath = nullptr)
        : log(log), tag(tag), autoreleaseOnDeath(autoreleaseOnDeath)
    {}
    ~Probe() override
    {
        if (log)
            log->push_back(tag);
        // This runs while the pool is clearing when the Probe itself was autoreleased.
        if (autoreleaseOnDeath)
            autoreleaseOnDeath->autorelease();
    }
    std::vector<int>* log;
    int tag;
    Ref* autoreleaseOnDeath;
};

struct FakeEngine : ScriptEngineProtocol
{
    std::vector<Ref*>* removed;
    explicit FakeEngine(std::vector<Ref*>* removed) : removed(removed) {}
    int getScriptType() override { return 1; }
    // Records the pointer only; it is never dereferenced, because by then the object is being
    // destroyed.
    void removeScriptObjectByObject(Ref* object) override { removed->push_back(object); }
    void removeScriptHandler(int) override {}
    int reallocateScriptHandler(int handler) override { return handler; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int executeGlobalFunction(const char*, int, int) override { return 0; }
    int sendEvent(ScriptEvent*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }
};

void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

} // namespace

TEST(Ref, CountStartsAtOneAndReleaseDeletesAtZero)
{
    std::vector<int> deaths;
    auto* p = new Probe(&deaths, 7);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    p->retain();
    EXPECT_EQ(p->getReferenceCount(), 2u);
    p->release();
    EXPECT_TRUE(deaths.empty());
    p->release();
    EXPECT_EQ(deaths, std::vector<int>{7}) << "the last release deletes at once, not at the end of the frame";
}

TEST(Ref, ObjectIdsAreConsecutive)
{
    auto* a = new Probe;
    auto* b = new Probe;
    auto* c = new Probe;
    EXPECT_EQ(b->_objectID, a->_objectID + 1);
    EXPECT_EQ(c->_objectID, b->_objectID + 1);
    EXPECT_EQ(a->_luaID, 0);
    a->release();
    b->release();
    c->release();
}

TEST(AutoreleasePool, ClearReleasesOnceForEachAutorelease)
{
    std::vector<int> deaths;
    auto* twice = new Probe(&deaths, 1);
    // After the retain the count is 2, and the two autoreleases queue two releases: 2 - 2 = 0, so
    // clearing deletes it.
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    auto* kept = new Probe(&deaths, 2);
    kept->autorelease();
    // The count goes 1 to 2 here, and one queued release brings it back to 1, so it survives the
    // clear.
    kept->retain();
    clearPool();
    EXPECT_EQ(deaths, std::vector<int>{1});
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
}

TEST(AutoreleasePool, AutoreleaseDuringClearWaitsForNextClear)
{
    std::vector<int> deaths;
    auto* late = new Probe(&deaths, 2);
    // When dying is deleted during the clear, its destructor autoreleases late into the same pool.
    auto* dying = new Probe(&deaths, 1, late);
    dying->autorelease();
    clearPool();
    EXPECT_EQ(deaths, std::vector<int>{1});
    // late was added during the clear but not released by it; it waits in the pool for the next
    // clear.
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->getObjectCount(), 1u);
    clearPool();
    EXPECT_EQ(deaths, (std::vector<int>{1, 2}));
}

TEST(AutoreleasePool, NestedPoolIsCurrentUntilDestroyed)
{
    AutoreleasePool* outer = PoolManager::getInstance()->getCurrentPool();
    std::vector<int> deaths;
    {
        // Constructing a pool makes it current; destroying it releases its objects and makes the
        // previous pool current again.
        AutoreleasePool inner("inner");
        EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), &inner);
        (new Probe(&deaths, 3))->autorelease();
    }
    EXPECT_EQ(deaths, std::vector<int>{3});
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), outer);
    EXPECT_EQ(outer->getName(), "tessera autorelease pool");
}

TEST(Ref, DestructorTellsScriptEngineOnlyForScriptObjects)
{
    std::vector<Ref*> removed;
    ScriptEngineManager::getInstance()->setScriptEngine(new FakeEngine(&removed));
    auto* plain = new Probe;
    auto* scripted = new Probe;
    // A nonzero _luaID marks the object as a script object, so only its destructor notifies the
    // engine.
    scripted->_luaID = 5;
    Ref* scriptedAddress = scripted;
    plain->release();
    scripted->release();
    EXPECT_EQ(removed, std::vector<Ref*>{scriptedAddress});

    ScriptEngineManager::getInstance()->removeScriptEngine();
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
    // With no engine set, destroying a script object must not add anything to removed.
    auto* orphan = new Probe;
    orphan->_luaID = 9;
    orphan->release();
    EXPECT_EQ(removed.size(), 1u);
}

TEST(Ref, CreateWithAutoreleasesOnSuccessAndDeletesOnFailure)
{
    struct Initialised : Probe
    {
        using Probe::Probe;
        // createWith calls this when no initializer is given; a tag of zero or less makes it fail.
        bool init() { return tag > 0; }
    };
    std::vector<int> deaths;
    Initialised* made = createWith(new Initialised(&deaths, 1));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(createWith(new Initialised(&deaths, -1)), nullptr) << "init() failed: the object is deleted";
    EXPECT_EQ(deaths, std::vector<int>{-1});
    // A supplied initializer replaces init, and returning false deletes the object.
    EXPECT_EQ(createWith(new Initialised(&deaths, 2), [](Initialised*) { return false; }), nullptr);
    EXPECT_EQ(deaths, (std::vector<int>{-1, 2}));
    // The template argument is explicit because a bare nullptr cannot tell the compiler the type.
    EXPECT_EQ(createWith<Initialised>(nullptr), nullptr) << "a failed allocation is passed through";
    clearPool();
    EXPECT_EQ(deaths, (std::vector<int>{-1, 2, 1})) << "the created object was autoreleased";
}
