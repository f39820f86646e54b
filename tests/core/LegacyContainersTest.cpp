/*
 * Exercises the legacy reference-counted containers and value boxes: __String readings, creation
 * and file loading, the boxes, visitor dispatch, __Array growth, removal, reordering and cloning,
 * __Dictionary key order, retains and cloning, and plist loading into an array. Most objects are
 * autoreleased into the current pool, and each test calls drainPool before it checks counts the
 * pool would otherwise hold up. Objects hands out Tracked instances with one reference each and
 * releases them when it goes out of scope, after that drain. The reference counts the tests expect
 * add up references held by the test, by containers and by the pool.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/DataVisitor.h"
#include "core/LegacyArray.h"
#include "core/LegacyBoxes.h"
#include "core/LegacyDictionary.h"
#include "core/LegacyString.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "support/TempDir.h"

using namespace tessera;

namespace {

// Clears the current autorelease pool, releasing what was autoreleased since the last clear, so
// later count checks see only the references that remain.
void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

// Captures stdout for the call and returns it, both to check clone's log line and to keep file
// messages out of the test log.
std::string captureLog(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// A plain object that records its death; not clonable.
struct Tracked : Ref
{
    Tracked(std::vector<int>* deaths, int tag) : deaths(deaths), tag(tag) {}
    ~Tracked() override
    {
        if (deaths)
            deaths->push_back(tag);
    }
    std::vector<int>* deaths;
    int tag;
};

// Owns the objects of a test: one reference each, dropped at the end.
struct Objects
{
    std::vector<int> deaths;
    std::vector<Ref*> owned;
    // The new object starts with one reference, which owned keeps until the destructor releases
    // it.
    Ref* make(int tag)
    {
        owned.push_back(new Tracked(&deaths, tag));
        return owned.back();
    }
    ~Objects()
    {
        for (Ref* r : owned)
            r->release();
    }
};

std::vector<Ref*> contents(__Array* a)
{
    std::vector<Ref*> out;
    // Builds a snapshot of the array's order so it can be compared with a vector in a single
    // expectation.
    for (ssize_t i = 0; i < a->count(); ++i)
        out.push_back(a->getObjectAtIndex(i));
    return out;
}

std::vector<std::string> keysInOrder(__Dictionary* d)
{
    std::vector<std::string> out;
    // Follows the hh.next links from the first element, which the tests expect to be insertion
    // order, with a replaced key moved to the end.
    for (DictElement* e = d->getElements(); e; e = static_cast<DictElement*>(e->hh.next))
        out.push_back(e->getStrKey());
    return out;
}

struct RecordingVisitor : DataVisitor
{
    std::string seen;
    void visitObject(const Ref*) override { seen += "object "; }
    void visit(const __Bool*) override { seen += "bool "; }
    void visit(const __Integer*) override { seen += "integer "; }
    void visit(const __Float*) override { seen += "float "; }
    void visit(const __Double*) override { seen += "double "; }
    void visit(const __String*) override { seen += "string "; }
    void visit(const __Array*) override { seen += "array "; }
    void visit(const __Dictionary*) override { seen += "dictionary "; }
};

} // namespace

// --- __String -------------------------------------------------------------

TEST(LegacyString, NumericAndBooleanReadings)
{
    struct Case
    {
        const char* text;
        int intValue;
        double doubleValue;
        bool boolValue;
    };
    // boolValue is false only for "", "0" and "false", so "00", "no" and "FALSE" are true. Number
    // readings stop at the first character that does not fit, so "12abc" gives 12 and "2.5x" gives
    // an int of 2 and a double of 2.5, and a leading space is skipped. 0.123456789 is expected to
    // read back as 0.1234567.
    const std::vector<Case> cases = {
        {"", 0, 0, false},
        {"0", 0, 0, false},
        {"false", 0, 0, false},
        {"00", 0, 0, true},
        {"no", 0, 0, true},
        {"FALSE", 0, 0, true},
        {"12abc", 12, 12, true},
        {"-7", -7, -7, true},
        {" 42", 42, 42, true},
        {"2.5x", 2, 2.5, true},
        {"0.123456789", 0, 0.1234567, true},
    };
    for (const Case& c : cases)
    {
        __String s(c.text);
        EXPECT_EQ(s.intValue(), c.intValue) << '"' << c.text << '"';
        // uintValue is compared with the int reading cast to unsigned, so "-7" expects the wrapped
        // value.
        EXPECT_EQ(s.uintValue(), static_cast<unsigned>(c.intValue)) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(s.doubleValue(), c.doubleValue) << '"' << c.text << '"';
        EXPECT_FLOAT_EQ(s.floatValue(), static_cast<float>(c.doubleValue)) << '"' << c.text << '"';
        EXPECT_EQ(s.boolValue(), c.boolValue) << '"' << c.text << '"';
    }
}

TEST(LegacyString, CreateWithDataStopsAtTheFirstZero)
{
    const unsigned char bytes[] = {'a', 0, 'b'};
    // Only the bytes before the first zero are kept: 3 bytes with a zero at index 1 give "a" of
    // length 1.
    __String* s = __String::createWithData(bytes, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getCString(), "a");
    EXPECT_EQ(s->length(), 1);
    // A null source gives nullptr, while a size of 0 gives an empty string.
    EXPECT_EQ(__String::createWithData(nullptr, 3), nullptr);
    __String* empty = __String::createWithData(bytes, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length(), 0);
    const unsigned char unterminated[] = {'x', 'y'};
    EXPECT_STREQ(__String::createWithData(unterminated, 2)->getCString(), "xy") << "a terminator is added";
    drainPool();
}

TEST(LegacyString, FormatCutsAtTheBufferSize)
{
    __String* s = __String::createWithFormat("%d-%s-%.2f", 7, "x", 1.5);
    EXPECT_STREQ(s->getCString(), "7-x-1.50");

    const std::string big(200000, 'q');
    __String* cut = __String::createWithFormat("%s", big.c_str());
    // A 200000-character result is cut to 102399 characters, which together with the terminator
    // fill 102400 bytes.
    EXPECT_EQ(cut->length(), 102399) << "102400 bytes with the terminator";
    drainPool();
}

TEST(LegacyString, CompareIsEqualAndClone)
{
    __String a("abc");
    EXPECT_EQ(a.compare("abc"), 0);
    EXPECT_LT(a.compare("abd"), 0);
    EXPECT_GT(a.compare("ab"), 0);

    __String same("abc"), other("abd");
    EXPECT_TRUE(a.isEqual(&same));
    EXPECT_FALSE(a.isEqual(&other));
    __Integer notAString(5);
    // isEqual is false both for an object that is not a __String and for nullptr.
    EXPECT_FALSE(a.isEqual(&notAString));
    EXPECT_FALSE(a.isEqual(nullptr));

    // The pool count is taken before the clone, so the +1 shows the clone was autoreleased while
    // its own count is 1.
    const size_t pooled = PoolManager::getInstance()->getCurrentPool()->getObjectCount();
    __String* copy = a.clone();
    EXPECT_NE(copy, &a);
    EXPECT_STREQ(copy->getCString(), "abc");
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->getObjectCount(), pooled + 1) << "clone is autoreleased";
    drainPool();
}

TEST(LegacyString, CreateWithContentsOfFileReadsThroughFileUtils)
{
    tessera_test::TempDir bundle, writable;
    const std::string oldBundle = platform::getBundlePath(), oldWritable = platform::getWritablePath();
    // The shared FileUtils instance is dropped and the bundle and writable paths are pointed at
    // temp folders; the instance and the old paths are restored at the end.
    FileUtils::destroyInstance();
    platform::setBundlePath(bundle.path());
    platform::setWritablePath(writable.path());
    bundle.write("res/text.txt", "first line\nsecond");
    bundle.write("res/zero.bin", std::string("ab\0cd", 5));

    struct Case
    {
        const char* name;
        std::string cString;
        int length;
    };
    const std::vector<Case> cases = {
        {"res/text.txt", "first line\nsecond", 17},
        {"res/zero.bin", "ab", 5}, // held whole; the C string ends at the zero
        {"res/missing.txt", "", 0},
    };
    for (const Case& c : cases)
    {
        __String* s = nullptr;
        // The missing file still yields a non-null empty string; captureLog keeps any message
        // about it out of the log.
        captureLog([&] { s = __String::createWithContentsOfFile(c.name); });
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_STREQ(s->getCString(), c.cString.c_str()) << c.name;
        EXPECT_EQ(s->length(), c.length) << c.name;
    }
    drainPool();
    FileUtils::destroyInstance();
    platform::setBundlePath(oldBundle);
    platform::setWritablePath(oldWritable);
}

TEST(LegacyContainers, VisitorsDispatchOnTheKind)
{
    RecordingVisitor v;
    // Each box is a temporary, and the visitor records the kinds in call order.
    __Bool(true).acceptVisitor(v);
    __Integer(1).acceptVisitor(v);
    __Float(1).acceptVisitor(v);
    __Double(1).acceptVisitor(v);
    __String("s").acceptVisitor(v);
    __Array* a = __Array::create();
    a->acceptVisitor(v);
    __Dictionary* d = __Dictionary::create();
    d->acceptVisitor(v);
    EXPECT_EQ(v.seen, "bool integer float double string array dictionary ");
    drainPool();
}

TEST(LegacyBoxes, CreateGetAndClone)
{
    __Integer* i = __Integer::create(-3);
    __Bool* b = __Bool::create(true);
    __Float* f = __Float::create(1.25f);
    __Double* d = __Double::create(2.5);
    EXPECT_EQ(i->getValue(), -3);
    EXPECT_TRUE(b->getValue());
    EXPECT_EQ(f->getValue(), 1.25f);
    EXPECT_EQ(d->getValue(), 2.5);
    // clone returns a distinct object that holds the same value.
    __Double* dc = d->clone();
    EXPECT_NE(dc, d);
    EXPECT_EQ(dc->getValue(), 2.5);
    EXPECT_EQ(i->clone()->getValue(), -3);
    drainPool();
}

// --- __Array --------------------------------------------------------------

TEST(LegacyArray, CreatorsAndCapacity)
{
    Objects o;
    Ref* x = o.make(1);
    struct Case
    {
        const char* name;
        __Array* array;
        ssize_t count, capacity;
    };
    // create, createWithObject and createWithCapacity(0) all start at capacity 7, and a negative
    // capacity gives nullptr, marked here by a count of -1.
    const std::vector<Case> cases = {
        {"create", __Array::create(), 0, 7},
        {"createWithObject", __Array::createWithObject(x), 1, 7},
        {"createWithCapacity(0)", __Array::createWithCapacity(0), 0, 7},
        {"createWithCapacity(3)", __Array::createWithCapacity(3), 0, 3},
        {"createWithCapacity(-1)", __Array::createWithCapacity(-1), -1, -1},
    };
    for (const Case& c : cases)
    {
        if (c.count < 0)
        {
            EXPECT_EQ(c.array, nullptr) << c.name << ": a negative capacity is refused";
            continue;
        }
        ASSERT_NE(c.array, nullptr) << c.name;
        EXPECT_EQ(c.array->count(), c.count) << c.name;
        EXPECT_EQ(c.array->capacity(), c.capacity) << c.name;
    }
    // x is held once by Objects and once by the createWithObject array; the pool holds the array,
    // not x.
    EXPECT_EQ(x->getReferenceCount(), 2u) << "createWithObject retains";

    __Array* grow = __Array::createWithCapacity(2);
    for (int i = 0; i < 5; ++i)
        grow->addObject(x);
    EXPECT_EQ(grow->count(), 5);
    // Starting at capacity 2, the third object grows it to 4 and the fifth to 8.
    EXPECT_EQ(grow->capacity(), 8) << "the capacity doubles as needed";
    drainPool();
    // Draining frees the arrays, which release each of their references to x.
    EXPECT_EQ(x->getReferenceCount(), 1u);
}

TEST(LegacyArray, InsertIndexAndContains)
{
    Objects o;
    Ref *a = o.make(1), *b = o.make(2), *c = o.make(3), *absent = o.make(4);
    __Array* arr = __Array::create();
    arr->addObject(a);
    arr->addObject(c);
    // Inserting at index 1 shifts c to the right, and inserting at 3, equal to the count, appends.
    arr->insertObject(b, 1);
    arr->insertObject(c, 3);
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{a, b, c, c}));
    EXPECT_EQ(arr->getIndexOfObject(c), 2) << "the first occurrence";
    EXPECT_EQ(arr->getIndexOfObject(absent), -1);
    EXPECT_TRUE(arr->containsObject(b));
    EXPECT_FALSE(arr->containsObject(absent));
    EXPECT_EQ(arr->getLastObject(), c);
    // c is held once by Objects and twice by the array.
    EXPECT_EQ(c->getReferenceCount(), 3u);
    drainPool();
    EXPECT_EQ(c->getReferenceCount(), 1u);
}

TEST(LegacyArray, IsEqualToArrayLooksOnlyAtThisArraysLength)
{
    Objects o;
    Ref *x = o.make(1), *y = o.make(2), *z = o.make(3);
    auto make = [](std::vector<Ref*> items) {
        __Array* a = __Array::create();
        for (Ref* r : items)
            a->addObject(r);
        return a;
    };
    __Array* xy = make({x, y});
    struct Case
    {
        const char* name;
        __Array* other;
        bool equal;
    };
    // Only xy's own two positions are compared, so a longer other with the same start is equal,
    // while a shorter or empty other is not.
    const std::vector<Case> cases = {
        {"longer other", make({x, y, z}), true},
        {"shorter other", make({x}), false},
        {"same objects", make({x, y}), true},
        {"other order", make({y, x}), false},
        {"itself", xy, true},
        {"empty other", make({}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xy->isEqualToArray(c.other), c.equal) << c.name;
    // With nothing to compare, an empty array equals even a non-empty one.
    EXPECT_TRUE(make({})->isEqualToArray(make({x}))) << "an empty array equals anything";
    drainPool();
}

TEST(LegacyArray, RemovalsHonourTheReleaseFlag)
{
    Objects o;
    Ref *a = o.make(1), *b = o.make(2), *c = o.make(3);
    __Array* arr = __Array::create();
    for (Ref* r : {a, b, c, a, b})
        arr->addObject(r);

    // With false, the array's reference to b passes to the caller: Objects, the remaining entry
    // and that handed-over reference give 3, and the test then releases it.
    arr->removeObjectAtIndex(1, false); // b, kept retained
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{a, c, a, b}));
    EXPECT_EQ(b->getReferenceCount(), 3u);
    b->release();

    // removeObject takes out only the first a and releases it, from 3 down to 2.
    arr->removeObject(a); // the first a
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{c, a, b}));
    EXPECT_EQ(a->getReferenceCount(), 2u);

    arr->removeLastObject(false);
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{c, a}));
    EXPECT_EQ(b->getReferenceCount(), 2u);
    b->release();

    // The default releases the removed a, leaving only Objects' reference.
    arr->removeLastObject();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    arr->removeObject(a); // absent: nothing
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{c}));
    arr->removeLastObject();
    // Removing from an empty array does nothing.
    arr->removeLastObject(); // empty: nothing
    EXPECT_EQ(arr->count(), 0);
    EXPECT_EQ(c->getReferenceCount(), 1u);
    drainPool();
}

TEST(LegacyArray, RemoveObjectsInArrayTakesFirstOccurrences)
{
    Objects o;
    Ref *a = o.make(1), *b = o.make(2), *c = o.make(3);
    __Array* arr = __Array::create();
    for (Ref* r : {a, b, a, c, b})
        arr->addObject(r);
    __Array* minus = __Array::create();
    minus->addObject(a);
    minus->addObject(b);
    // Each object in minus removes only its first occurrence: taking a and b from a, b, a, c, b
    // leaves a, c, b.
    arr->removeObjectsInArray(minus);
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{a, c, b}));
    EXPECT_EQ(a->getReferenceCount(), 3u) << "one held here, one by arr, one by minus";
    drainPool();
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST(LegacyArray, RemoveAllReleasesFromLastToFirst)
{
    std::vector<int> deaths;
    __Array* arr = __Array::create();
    for (int tag = 1; tag <= 3; ++tag)
    {
        Ref* r = new Tracked(&deaths, tag);
        arr->addObject(r);
        r->release();
    }
    // Each Tracked was held only by the array, so releasing from last to first gives deaths 3, 2,
    // 1, and the capacity stays at 7.
    arr->removeAllObjects();
    EXPECT_EQ(deaths, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(arr->count(), 0);
    EXPECT_EQ(arr->capacity(), 7) << "the capacity stays";
    drainPool();
}

TEST(LegacyArray, FastRemovalMovesTheLastObject)
{
    Objects o;
    Ref *a = o.make(1), *b = o.make(2), *c = o.make(3), *d = o.make(4);
    __Array* arr = __Array::create();
    for (Ref* r : {a, b, c, d})
        arr->addObject(r);
    // The last element is moved into the freed slot, so a, b, c, d becomes d, b, c and the order
    // is not kept.
    arr->fastRemoveObject(a);
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{d, b, c}));
    EXPECT_EQ(a->getReferenceCount(), 1u);
    // Index 1 (b) is replaced by the last element c, leaving d, c.
    arr->fastRemoveObjectAtIndex(1);
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{d, c}));
    arr->fastRemoveObject(a); // absent: nothing
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{d, c}));
    drainPool();
}

TEST(LegacyArray, ExchangeReplaceAndReverse)
{
    Objects o;
    Ref *a = o.make(1), *b = o.make(2), *c = o.make(3), *d = o.make(4), *e = o.make(5), *absent = o.make(6);
    __Array* arr = __Array::create();
    for (Ref* r : {a, b, c, d, e})
        arr->addObject(r);

    // exchangeObject finds both objects and swaps their positions.
    arr->exchangeObject(a, d);
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{d, b, c, a, e}));
    arr->exchangeObject(a, absent);
    arr->exchangeObject(absent, a);
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{d, b, c, a, e})) << "nothing when either is absent";
    arr->exchangeObjectAtIndex(0, 4);
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{e, b, c, a, d}));

    arr->reverseObjects();
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{d, a, c, b, e})) << "five elements: the middle one stays";

    // With false, c's reference passes to the caller, so c is at 2 until the test releases it.
    arr->replaceObjectAtIndex(2, absent, false);
    EXPECT_EQ(contents(arr), (std::vector<Ref*>{d, a, absent, b, e}));
    EXPECT_EQ(c->getReferenceCount(), 2u) << "kept retained";
    c->release();
    // The default releases the replaced d, leaving only Objects' reference.
    arr->replaceObjectAtIndex(0, c);
    EXPECT_EQ(d->getReferenceCount(), 1u) << "released";

    struct Case
    {
        std::vector<Ref*> in, out;
    };
    // Reversals of 0, 1, 2 and 4 elements cover the empty, single and even cases.
    const std::vector<Case> reversals = {{{}, {}}, {{a}, {a}}, {{a, b}, {b, a}}, {{a, b, c, d}, {d, c, b, a}}};
    for (const Case& r : reversals)
    {
        __Array* x = __Array::create();
        for (Ref* ref : r.in)
            x->addObject(ref);
        x->reverseObjects();
        EXPECT_EQ(contents(x), r.out);
    }
    drainPool();
}

TEST(LegacyArray, RandomObjectAndFootprint)
{
    Objects o;
    // An empty array gives nullptr instead of a pick.
    EXPECT_EQ(__Array::create()->getRandomObject(), nullptr);
    __Array* arr = __Array::createWithCapacity(10);
    std::vector<Ref*> items = {o.make(1), o.make(2), o.make(3)};
    for (Ref* r : items)
        arr->addObject(r);
    std::srand(1);
    std::vector<int> hits(3, 0);
    // 300 picks over 3 elements come to about 100 each, so the test expects more than 50 for every
    // element.
    for (int i = 0; i < 300; ++i)
    {
        Ref* r = arr->getRandomObject();
        const ssize_t index = arr->getIndexOfObject(r);
        ASSERT_GE(index, 0);
        hits[static_cast<size_t>(index)]++;
    }
    for (int h : hits)
        EXPECT_GT(h, 50) << "every element is picked now and then";

    // The capacity shrinks to the count, here from 10 to 3, while an empty array goes down to 1,
    // not 0.
    arr->reduceMemoryFootprint();
    EXPECT_EQ(arr->capacity(), 3);
    __Array* empty = __Array::create();
    empty->reduceMemoryFootprint();
    EXPECT_EQ(empty->capacity(), 1);
    drainPool();
}

TEST(LegacyArray, CloneIsDeepAndSkipsWhatCannotBeCloned)
{
    Objects o;
    __Array* arr = __Array::create();
    arr->addObject(__String::create("one"));
    Ref* plain = o.make(1);
    arr->addObject(plain);
    arr->addObject(__Integer::create(2));

    __Array* copy = nullptr;
    // The clone logs the Tracked type once and leaves it out, so 2 elements remain, in a capacity
    // equal to the source's count of 3.
    const std::string log = captureLog([&] { copy = arr->clone(); });
    EXPECT_EQ(log, std::string("clone : ") + typeid(Tracked).name() + " isn't clonable.\n");
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->capacity(), 3) << "capacity of the source's count";
    EXPECT_NE(copy->getObjectAtIndex(0), arr->getObjectAtIndex(0)) << "elements are copies";
    EXPECT_STREQ(static_cast<__String*>(copy->getObjectAtIndex(0))->getCString(), "one");
    EXPECT_EQ(static_cast<__Integer*>(copy->getObjectAtIndex(1))->getValue(), 2);

    __Array* viaCreate = nullptr;
    // createWithArray clones too, so it also logs and skips the Tracked element, and the log is
    // captured.
    captureLog([&] { viaCreate = __Array::createWithArray(arr); });
    EXPECT_EQ(viaCreate->count(), 2) << "createWithArray is a clone, not a shallow copy";
    EXPECT_FALSE(viaCreate->containsObject(arr->getObjectAtIndex(0)));

    EXPECT_EQ(__Array::create()->clone()->capacity(), 1);
    drainPool();
    // After the drain plain is back to Objects' single reference, so the clones hold no reference
    // to it.
    EXPECT_EQ(plain->getReferenceCount(), 1u);
}

// --- __Dictionary ---------------------------------------------------------

TEST(LegacyDictionary, LookupsOnAnEmptyDictionary)
{
    __Dictionary* d = __Dictionary::create();
    // Lookups and removals on an empty dictionary, with either key kind, return nullptr or do
    // nothing, and allKeys gives nullptr rather than an empty array.
    EXPECT_EQ(d->objectForKey("missing"), nullptr);
    EXPECT_EQ(d->objectForKey(static_cast<intptr_t>(3)), nullptr);
    d->removeObjectForKey("missing");
    EXPECT_EQ(d->count(), 0u);
    EXPECT_EQ(d->allKeys(), nullptr);
    drainPool();
}

TEST(LegacyDictionary, SetObjectOrderAndRetains)
{
    Objects o;
    Ref *a = o.make(1), *b = o.make(2), *c = o.make(3);
    __Dictionary* d = __Dictionary::create();
    d->setObject(a, "a");
    d->setObject(b, "b");
    d->setObject(c, "c");
    EXPECT_EQ(keysInOrder(d), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(a->getReferenceCount(), 2u);

    // Storing the same object under the same key leaves the order and a's count unchanged.
    d->setObject(a, "a");
    EXPECT_EQ(keysInOrder(d), (std::vector<std::string>{"a", "b", "c"})) << "the same object again changes nothing";
    EXPECT_EQ(a->getReferenceCount(), 2u);

    // Replacing key "a" with c releases a and moves the key to the end, while c is now held by
    // Objects, by key "c" and by key "a".
    d->setObject(c, "a");
    EXPECT_EQ(keysInOrder(d), (std::vector<std::string>{"b", "c", "a"})) << "a replaced key moves to the end";
    EXPECT_EQ(a->getReferenceCount(), 1u) << "the old object is released";
    EXPECT_EQ(c->getReferenceCount(), 3u);
    EXPECT_EQ(d->objectForKey("a"), c);
    EXPECT_EQ(d->count(), 3u);

    // allKeys returns the keys as __String objects in element order, so "a" comes last.
    __Array* keys = d->allKeys();
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->count(), 3);
    EXPECT_STREQ(static_cast<__String*>(keys->getObjectAtIndex(2))->getCString(), "a");

    d->removeObjectForKey("b");
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(d->objectForKey("b"), nullptr);
    d->removeObjectForKey("b"); // absent: nothing
    EXPECT_EQ(keysInOrder(d), (std::vector<std::string>{"c", "a"}));
    drainPool();
    EXPECT_EQ(c->getReferenceCount(), 1u) << "the dictionary's destructor releases what it holds";
}

TEST(LegacyDictionary, ReplacedObjectOutlivesTheStoreOfItsSuccessor)
{
    // The old value owns the new one: releasing it first would free the new value.
    __Dictionary* d = new __Dictionary();
    __Array* holder = __Array::create();
    __String* inner = __String::create("inner");
    holder->addObject(inner);
    d->setObject(holder, "k");
    // inner has to be retained for its new key before holder is released, and its final count of 1
    // shows that d alone holds it.
    drainPool(); // now only d holds holder, and only holder holds inner
    d->setObject(inner, "k");
    ASSERT_EQ(d->objectForKey("k"), inner);
    EXPECT_STREQ(static_cast<__String*>(d->objectForKey("k"))->getCString(), "inner");
    EXPECT_EQ(inner->getReferenceCount(), 1u);
    d->release();
}

TEST(LegacyDictionary, LongKeysAreFound)
{
    Objects o;
    Ref *a = o.make(1), *b = o.make(2);
    // Two keys of 300 characters that share their last 256.
    const std::string tail(256, 't');
    // The keys are 300 characters long, and a 5000-character key is added, so lookups have to
    // compare the whole key.
    const std::string keyA = std::string(44, 'a') + tail;
    const std::string keyB = std::string(44, 'b') + tail;
    const std::string huge(5000, 'h');

    __Dictionary* d = __Dictionary::create();
    d->setObject(a, keyA);
    d->setObject(b, keyB);
    d->setObject(a, huge);
    EXPECT_EQ(d->objectForKey(keyA), a);
    EXPECT_EQ(d->objectForKey(keyB), b);
    EXPECT_EQ(d->objectForKey(huge), a);
    EXPECT_EQ(d->objectForKey(tail), nullptr);
    EXPECT_EQ(d->count(), 3u);
    // The first element is still keyA, the first key stored.
    EXPECT_EQ(std::string(d->getElements()->getStrKey()), keyA);
    d->removeObjectForKey(keyB);
    EXPECT_EQ(d->objectForKey(keyB), nullptr);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    drainPool();
}

TEST(LegacyDictionary, IntegerKeys)
{
    Objects o;
    Ref *a = o.make(1), *b = o.make(2);
    __Dictionary* d = __Dictionary::create();
    // A key beyond 32 bits and its neighbour big + 1 are expected to stay separate entries.
    const intptr_t big = static_cast<intptr_t>(1) << 40;
    d->setObject(a, static_cast<intptr_t>(7));
    d->setObject(b, big);
    d->setObject(b, big + 1);
    EXPECT_EQ(d->objectForKey(static_cast<intptr_t>(7)), a);
    EXPECT_EQ(d->objectForKey(big), b);
    EXPECT_EQ(d->objectForKey(big + 1), b);
    EXPECT_EQ(d->objectForKey(static_cast<intptr_t>(8)), nullptr);
    EXPECT_EQ(d->count(), 3u);
    // Replacing big moves that key to the end, while 7 stays first.
    d->setObject(a, big);
    EXPECT_EQ(d->objectForKey(big), a);
    EXPECT_EQ(d->getElements()->getObject(), a) << "7 stays first";
    d->removeObjectForKey(static_cast<intptr_t>(7));
    EXPECT_EQ(d->objectForKey(static_cast<intptr_t>(7)), nullptr);
    EXPECT_EQ(d->count(), 2u);
    drainPool();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST(LegacyDictionary, SetObjectUnSafeAddsWithoutLooking)
{
    Objects o;
    Ref *a = o.make(1), *b = o.make(2);
    __Dictionary* d = __Dictionary::create();
    d->setObject(a, "k");
    // setObjectUnSafe adds without looking for an existing key, so "k" now has two entries and b
    // is retained.
    d->setObjectUnSafe(b, "k");
    EXPECT_EQ(d->count(), 2u);
    EXPECT_EQ(b->getReferenceCount(), 2u);

    __Dictionary* fresh = __Dictionary::create();
    fresh->setObjectUnSafe(a, "k");
    EXPECT_EQ(fresh->objectForKey("k"), nullptr) << "the key kind is still unknown";
    drainPool();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST(LegacyDictionary, CloneKeepsKindAndOrder)
{
    Objects o;
    __Dictionary* d = __Dictionary::create();
    d->setObject(__String::create("x"), "first");
    d->setObject(o.make(1), "plain");
    d->setObject(__Double::create(1.5), "second");

    __Dictionary* copy = nullptr;
    // The non-clonable value is left out and logged under the Ref type name, unlike the array
    // clone, which names Tracked.
    const std::string log = captureLog([&] { copy = d->clone(); });
    EXPECT_EQ(log, std::string("clone : ") + typeid(Ref).name() + " isn't clonable.\n");
    EXPECT_EQ(keysInOrder(copy), (std::vector<std::string>{"first", "second"}));
    EXPECT_NE(copy->objectForKey("first"), d->objectForKey("first"));
    EXPECT_STREQ(static_cast<__String*>(copy->objectForKey("first"))->getCString(), "x");
    EXPECT_EQ(copy->_dictType, __Dictionary::kDictStr);

    __Dictionary* ints = __Dictionary::create();
    ints->setObject(__Integer::create(10), static_cast<intptr_t>(2));
    ints->setObject(__Integer::create(20), static_cast<intptr_t>(1));
    // An integer-keyed dictionary is copied with its kind and order, so key 2 stays first.
    __Dictionary* intCopy = __Dictionary::createWithDictionary(ints);
    EXPECT_EQ(intCopy->_dictType, __Dictionary::kDictInt);
    EXPECT_EQ(static_cast<__Integer*>(intCopy->objectForKey(static_cast<intptr_t>(1)))->getValue(), 20);
    EXPECT_EQ(intCopy->getElements()->getIntKey(), 2);
    drainPool();
}

TEST(LegacyDictionary, DestructionReleasesEverything)
{
    std::vector<int> deaths;
    __Dictionary* d = new __Dictionary();
    for (int tag = 1; tag <= 3; ++tag)
    {
        Ref* r = new Tracked(&deaths, tag);
        d->setObject(r, "key" + std::to_string(tag));
        r->release();
    }
    // Releasing the dictionary's only reference destroys it, and each Tracked had only the
    // dictionary's reference, so all three die.
    d->release();
    EXPECT_EQ(deaths.size(), 3u);
}

TEST(LegacyArray, CreateWithContentsOfFileHoldsTheTextOfEachElement)
{
    tessera_test::TempDir dir;
    dir.write("numbers.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\"><array><integer>1</integer><real>2.5</real>"
                               "<string>three</string></array></plist>\n");
    // Each plist value comes back as the __String of its text, so 2.5 is compared with
    // Value(2.5).asString() instead of a fixed spelling.
    __Array* array = __Array::createWithContentsOfFile(dir.file("numbers.plist"));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 3);
    std::vector<std::string> texts;
    for (ssize_t i = 0; i < array->count(); ++i)
    {
        auto* text = dynamic_cast<__String*>(array->getObjectAtIndex(i));
        ASSERT_NE(text, nullptr);
        texts.push_back(text->getCString());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"1", Value(2.5).asString(), "three"}));

    __Array* owned = __Array::createWithContentsOfFileThreadSafe(dir.file("numbers.plist"));
    ASSERT_NE(owned, nullptr);
    // The ThreadSafe variant returns an array the caller owns, with a count of 1 and not
    // autoreleased, so it is released by hand.
    EXPECT_EQ(owned->getReferenceCount(), 1u);
    owned->release();

    // A missing file gives an empty array rather than nullptr.
    __Array* missing = __Array::createWithContentsOfFile(dir.file("absent.plist"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->count(), 0);
    PoolManager::getInstance()->getCurrentPool()->clear();
}
