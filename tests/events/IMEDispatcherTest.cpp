/*
 * Runs the shared IMEDispatcher against two test delegates: Probe writes each callback into a
 * vector the test owns and lets the test change its consent to attach or detach, while Plain keeps
 * the base IMEDelegate behavior. The tests check which delegate may attach or detach, that text
 * and delete-backward reach only the attached delegate, and that keyboard notices reach every live
 * delegate. The dispatcher is one shared object, so each test detaches or destroys its attached
 * delegate before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/IMEDispatcher.h"

using namespace tessera;

namespace {

// name starts every log line, and log must outlive the probe; canAttach and canDetach are returned
// as they stand and can be changed mid-test.
struct Probe : IMEDelegate
{
    Probe(std::string name, std::vector<std::string>* log, bool canAttach = true, bool canDetach = true)
        : name(std::move(name)), log(log), canAttach(canAttach), canDetach(canDetach)
    {}
    bool canAttachWithIME() override { return canAttach; }
    bool canDetachWithIME() override { return canDetach; }
    void didAttachWithIME() override { log->push_back(name + " attached"); }
    // Logs whether the dispatcher still reports this delegate as attached, which pins down the
    // order of steps when attachment moves to another delegate.
    void didDetachWithIME() override
    {
        // Record who the dispatcher names as attached at this moment.
        IMEDelegate* current = IMEDispatcher::sharedDispatcher()->getAttachedDelegate();
        log->push_back(name + " detached while " + (current == this ? "still attached" : "not attached"));
    }
    // Builds the string from exactly len bytes, so ("abc", 2) logs "ab".
    void insertText(const char* text, size_t len) override { log->push_back(name + " text " + std::string(text, len)); }
    void deleteBackward() override { log->push_back(name + " back"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo&) override { log->push_back(name + " will show"); }

    std::string name;
    std::vector<std::string>* log;
    bool canAttach;
    bool canDetach;
};

// Overrides nothing, so the base class answers every question.
struct Plain : IMEDelegate
{};

} // namespace

TEST(IMEDispatcher, AttachAndDetachRules)
{
    std::vector<std::string> log;
    Probe first("first", &log);
    Probe stubborn("stubborn", &log, true, false);
    Plain plain;

    EXPECT_FALSE(plain.attachWithIME()) << "the base delegate refuses to attach";
    EXPECT_TRUE(first.attachWithIME());
    // Attaching the already attached delegate again logs no second didAttach.
    EXPECT_TRUE(first.attachWithIME()) << "attaching the attached delegate again answers true";
    EXPECT_EQ(log, (std::vector<std::string>{"first attached"}));

    // Switching calls the old delegate's didDetach while it is still attached.
    log.clear();
    EXPECT_TRUE(stubborn.attachWithIME());
    EXPECT_EQ(log, (std::vector<std::string>{"first detached while still attached", "stubborn attached"}));

    // The attached one refuses to let go.
    log.clear();
    // stubborn refuses to detach, so first cannot take over; the refusals log nothing and stubborn
    // stays attached.
    EXPECT_FALSE(first.attachWithIME());
    EXPECT_FALSE(stubborn.detachWithIME());
    EXPECT_FALSE(first.detachWithIME()) << "only the attached delegate can detach";
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), &stubborn);

    // Changing the flag lets the same delegate detach, after which none is attached.
    stubborn.canDetach = true;
    EXPECT_TRUE(stubborn.detachWithIME());
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
}

TEST(IMEDispatcher, TextGoesOnlyToTheAttachedDelegate)
{
    std::vector<std::string> log;
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    Probe idle("idle", &log);
    {
        Probe typing("typing", &log);
        ASSERT_TRUE(typing.attachWithIME());
        log.clear();
        // Zero-length text and null text are dropped, so only "ab" and the delete reach the log.
        dispatcher->dispatchInsertText("abc", 2);
        dispatcher->dispatchInsertText("xyz", 0);
        dispatcher->dispatchInsertText(nullptr, 3);
        dispatcher->dispatchDeleteBackward();
        EXPECT_EQ(log, (std::vector<std::string>{"typing text ab", "typing back"}));
    }
    // Destroying the attached delegate leaves none attached; text is dropped.
    EXPECT_EQ(dispatcher->getAttachedDelegate(), nullptr);
    log.clear();
    dispatcher->dispatchInsertText("lost", 4);
    dispatcher->dispatchDeleteBackward();
    EXPECT_TRUE(log.empty());
}

TEST(IMEDispatcher, KeyboardNotificationsReachEveryDelegateNewestFirst)
{
    std::vector<std::string> log;
    Probe older("older", &log);
    Probe newer("newer", &log);
    ASSERT_TRUE(older.attachWithIME());
    log.clear();
    // Only the order of delivery is checked here, not what the info holds.
    IMEKeyboardNotificationInfo info{Rect(0, 0, 320, 0), Rect(0, 0, 320, 216), 0.25f};
    IMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(info);
    // newer was made later and is told first, although older is the attached one, so these notices
    // do not depend on attachment.
    EXPECT_EQ(log, (std::vector<std::string>{"newer will show", "older will show"}));
    // Detaching leaves the shared dispatcher with nothing attached for later tests.
    EXPECT_TRUE(older.detachWithIME());
}
