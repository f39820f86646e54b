/*
 * Checks the registry that maps class names to creators. Building a TInfo from a name and a
 * creator registers that pair, which is how s_staticEntry is registered before main; registerType
 * adds a TInfo filled in by hand. createObject calls the creator of a registered name and returns
 * null for any other name, and destroyInstance empties the registry. The registry is a single
 * instance that outlives each test, so all tests but the one that destroys it use names from
 * freshName that no earlier registration holds.
 */
#include <gtest/gtest.h>

#include "core/ObjectFactory.h"
#include "core/Ref.h"

using namespace tessera;

namespace {

// kind records which creator built the object, so a test can tell from the object alone which
// registration was used.
struct Made : Ref
{
    explicit Made(int kind) : kind(kind) {}
    int kind;
};

// The three creators give kinds 1, 2 and 3, and each returns a new object that the caller owns.
Ref* makeFirst() { return new Made(1); }
Ref* makeSecond() { return new Made(2); }
Ref* makeStatic() { return new Made(3); }

// Registered by the static initialiser, before main, as the engine's classes are.
ObjectFactory::TInfo s_staticEntry("StaticMade", &makeStatic);

// Kind of the object created under name, 0 for none; the object is released.
int createdKind(const std::string& name)
{
    // A null result means that nothing is registered under the name.
    Ref* object = ObjectFactory::getInstance()->createObject(name);
    if (!object)
        return 0;
    // The static_cast holds only because every creator in this file returns a Made.
    const int kind = static_cast<Made*>(object)->kind;
    // The object is released once it has been read, so nothing created by a test is left behind.
    object->release();
    return kind;
}

// A name no earlier test (or earlier repetition) has registered.
std::string freshName(const char* base)
{
    // The counter lives for the whole process, so names go "Button1", "Button2" and so on, and
    // keep counting when gtest repeats the tests.
    static int serial = 0;
    return base + std::to_string(++serial);
}

} // namespace

TEST(ObjectFactory, FirstRegistrationOfANameWins)
{
    const std::string button = freshName("Button");
    // This construction registers the name with makeFirst.
    ObjectFactory::TInfo first(button, &makeFirst);
    // Constructing second also tries to register the name, and then registerType tries again with
    // a copy; both come after first, so both lose.
    ObjectFactory::TInfo second(button, &makeSecond);
    ObjectFactory::getInstance()->registerType(ObjectFactory::TInfo(second));
    EXPECT_EQ(createdKind(button), 1);
}

TEST(ObjectFactory, UnknownNameGivesNullAndDoesNotBlockALaterRegistration)
{
    // The unknown name gives null, and asking for it leaves the name free for the registration
    // that follows.
    const std::string slider = freshName("Slider");
    EXPECT_EQ(createdKind(slider), 0);
    // A default TInfo filled in field by field is not registered until it is passed to
    // registerType.
    ObjectFactory::TInfo entry;
    entry._class = slider;
    entry._fun = &makeSecond;
    ObjectFactory::getInstance()->registerType(entry);
    EXPECT_EQ(createdKind(slider), 2);
}

TEST(ObjectFactory, CreatorFunctionThenCallable)
{
    int calls = 0;
    const std::string scriptClass = freshName("ScriptClass");
    // A capturing lambda cannot become a function pointer, so this entry's creator is the callable
    // alone.
    ObjectFactory::TInfo callableOnly(scriptClass, [&calls]() -> Ref* {
        ++calls;
        return new Made(7);
    });
    EXPECT_EQ(createdKind(scriptClass), 7);
    EXPECT_EQ(calls, 1);

    ObjectFactory::TInfo both;
    both._class = freshName("Both");
    both._fun = &makeFirst;
    // This entry has both a function pointer and a callable, so the result shows which of the two
    // createObject prefers.
    both._func = [&calls]() -> Ref* {
        ++calls;
        return new Made(8);
    };
    ObjectFactory::getInstance()->registerType(both);
    EXPECT_EQ(createdKind(both._class), 1) << "the function pointer is used when set";
    // calls stays at 1, so the callable was not invoked when the function pointer was set.
    EXPECT_EQ(calls, 1);

    ObjectFactory::TInfo neither;
    neither._class = freshName("Empty");
    // An entry with neither creator still registers its name, but createObject gives null for it.
    ObjectFactory::getInstance()->registerType(neither);
    EXPECT_EQ(createdKind(neither._class), 0);
}

// The only test that destroys the registry; the others use names of their own.
TEST(ObjectFactory, StaticEntryIsRegisteredBeforeMainAndGoneAfterDestroy)
{
    // This entry is registered at run time, before the registry is destroyed.
    ObjectFactory::TInfo runtime("RuntimeMade", &makeFirst);
    EXPECT_EQ(createdKind("StaticMade"), 3);
    // After this the static entry is gone for the rest of the process, because static initialisers
    // do not run again.
    ObjectFactory::destroyInstance();
    EXPECT_EQ(createdKind("StaticMade"), 0) << "static entries do not register again";
    EXPECT_EQ(createdKind("RuntimeMade"), 0);
}
