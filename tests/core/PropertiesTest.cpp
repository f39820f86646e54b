/*
 * Checks the reader of the properties text format and its value getters. The fixture drops any
 * FileUtils instance and points the bundle and writable paths at temporary directories; load
 * writes the text as test.properties in the bundle and loads it, optionally with a '#' namespace
 * path added to the URL. The tests walk the returned tree: headers and comments, one-line
 * namespaces, parse errors, ${} variables, URL selection, inheritance with its cycle, chain,
 * copy-size and depth limits, then the scalar, vector, colour and rotation getters. Log text is
 * captured from stdout and matched word for word where messages are checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "core/Properties.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "support/TempDir.h"

using namespace tessera;

namespace {

// Log messages go to stdout, so capturing stdout collects them.
template <typename Fn> std::string captureLog(Fn&& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

class PropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Any FileUtils left by an earlier test is dropped before this test's directory paths are
        // set.
        FileUtils::destroyInstance();
        platform::setBundlePath(bundle.path());
        platform::setWritablePath(writable.path());
    }
    // The instance is dropped again before the temporary directories are removed.
    void TearDown() override { FileUtils::destroyInstance(); }

    // Writes the text and loads it, with an optional '#' suffix.
    std::unique_ptr<Properties> load(const std::string& text, const std::string& suffix = "")
    {
        bundle.write("test.properties", text);
        // The unique_ptr takes ownership of the raw result; a failed load gives a null unique_ptr,
        // which the URL tests check for.
        return std::unique_ptr<Properties>(Properties::createNonRefCounted(bundle.file("test.properties") + suffix));
    }

    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
};

// The matrix is compared element by element, exactly, against a default-constructed Mat4, which
// the matrix test treats as the identity.
bool isIdentity(const Mat4& m)
{
    const Mat4 identity;
    for (int i = 0; i < 16; ++i)
    {
        if (m.m[i] != identity.m[i])
            return false;
    }
    return true;
}

// A null pointer becomes "<null>", so that a std::string comparison reports a readable value
// instead of being built from null.
std::string str(const char* s) { return s ? s : "<null>"; }

} // namespace

TEST_F(PropertiesTest, HeadersCommentsAndAssignments)
{
    auto root = load("// a comment\n"
                     "top = 1\n"
                     "   indented   =   spaced value   \n"
                     "a = b = c\n"
                     "blank =    \n"
                     "label left:right\n"
                     "multi word name = x\n"
                     "/* block\n"
                     "hidden = 1\n"
                     "*/\n"
                     "/* note */\n"
                     "hidden2 = 1\n"
                     "still hidden */\n"
                     "material m1 : base\n"
                     "{\n"
                     "    inner = 2\n"
                     "    technique { }\n"
                     "}\n"
                     "material : base {\n"
                     "}\n"
                     "word:parentId {\n"
                     "}\n"
                     "plain {\n"
                     "  mid = text /* not a comment */\n"
                     "}\n"
                     "last without newline");
    ASSERT_NE(root, nullptr);
    // The root has an empty namespace name; only the headers in the file give names.
    EXPECT_STREQ(root->getNamespace(), "");
    EXPECT_STREQ(root->getString("top"), "1");
    EXPECT_STREQ(root->getString("indented"), "spaced value");
    EXPECT_STREQ(root->getString("a"), "b = c");
    EXPECT_STREQ(root->getString("blank"), "");
    EXPECT_STREQ(root->getString("label"), "left") << "a value without '=' ends at its first ':'";
    // A name may hold spaces; it runs up to the '='.
    EXPECT_STREQ(root->getString("multi word name"), "x");
    EXPECT_FALSE(root->exists("hidden"));
    EXPECT_FALSE(root->exists("hidden2")) << "the opening line of a block comment is not checked for its end";
    // A final line without a line feed is still read, and "last without newline" splits at its
    // first space.
    EXPECT_STREQ(root->getString("last"), "without newline");

    struct Expected
    {
        const char* type;
        const char* id;
        const char* parentId;
    };
    // Headers split as type, id and parent: "material m1 : base" gives all three. "material :
    // base" puts base in the id with no parent. "word:parentId" has no spaces and stays whole as
    // the type. "plain" has a type only.
    const Expected expected[] = {
        {"material", "m1", "base"},
        {"material", "base", ""},
        {"word:parentId", "", ""},
        {"plain", "", ""},
    };
    for (const auto& e : expected)
    {
        // getNextNamespace walks the root's direct children in file order, so "technique" inside
        // m1 is not among them.
        Properties* ns = root->getNextNamespace();
        ASSERT_NE(ns, nullptr) << e.type;
        EXPECT_STREQ(ns->getNamespace(), e.type);
        EXPECT_STREQ(ns->getId(), e.id) << e.type;
        EXPECT_STREQ(ns->getParentId(), e.parentId) << e.type;
    }
    EXPECT_EQ(root->getNextNamespace(), nullptr);

    Properties* m1 = root->getNamespace("m1");
    ASSERT_NE(m1, nullptr);
    EXPECT_STREQ(m1->getString("inner"), "2");
    // With the second argument true, the lookup matches the namespace's type name, as for
    // "technique", which has no id.
    EXPECT_NE(m1->getNamespace("technique", true, false), nullptr);
    EXPECT_STREQ(root->getNamespace("plain", true)->getString("mid"), "text /* not a comment */");
}

TEST_F(PropertiesTest, OneLineNamespaceKeepsWhatIsBetweenItsBraces)
{
    // Each one-line form must become a namespace: a flat one, a nested one, and an empty one,
    // followed by an ordinary assignment.
    auto root = load("pass p { a = 1 }\n"
                     "outer o { inner i { b = 2 } }\n"
                     "empty {}\n"
                     "after = yes\n");
    ASSERT_NE(root, nullptr);
    Properties* p = root->getNamespace("p");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->getNamespace(), "pass");
    EXPECT_STREQ(p->getString("a"), "1");
    // Read as an assignment, this line would split at its '=' into the name "pass p { a".
    EXPECT_FALSE(root->exists("pass p { a")) << "the line is a namespace, not an assignment";

    Properties* i = root->getNamespace("i");
    ASSERT_NE(i, nullptr);
    EXPECT_STREQ(i->getNamespace(), "inner");
    EXPECT_STREQ(i->getString("b"), "2");
    // The same object is reached from the root and from o, so the lookup returns the node in the
    // tree, not a copy.
    EXPECT_EQ(root->getNamespace("o")->getNamespace("i", false, false), i);

    Properties* empty = root->getNamespace("empty", true);
    ASSERT_NE(empty, nullptr);
    // An empty namespace has no properties to iterate.
    EXPECT_EQ(empty->getNextProperty(), nullptr);
    EXPECT_STREQ(root->getString("after"), "yes") << "parsing goes on after the one-line namespace";

    // An assignment whose value holds braces stays an assignment.
    auto value = load("text = {braced}\n");
    EXPECT_STREQ(value->getString("text"), "{braced}");

    std::unique_ptr<Properties> last;
    // The last namespace closes on the final line, which has no line feed. The reader logs that it
    // could not seek past the '}' but keeps the namespace and its contents.
    const std::string out = captureLog([&] { last = load("x = 1\nrenderState { blend = true }"); });
    EXPECT_NE(out.find("Failed to seek to immediately after a '}' character in properties file."), std::string::npos)
        << out;
    ASSERT_NE(last->getNamespace("renderState", true), nullptr);
    EXPECT_STREQ(last->getNamespace("renderState", true)->getString("blend"), "true");
}

TEST_F(PropertiesTest, LongLinesAreReadWhole)
{
    const std::string longValue(5000, 'v');
    // The 5,000-character value must come back whole, and the line after it must still parse as
    // its own assignment.
    auto root = load("key = " + longValue + "\nnext = 1\n");
    EXPECT_EQ(str(root->getString("key")), longValue);
    EXPECT_STREQ(root->getString("next"), "1");
    EXPECT_FALSE(root->exists("vvvv")) << "no tail of the long line becomes a line of its own";
}

TEST_F(PropertiesTest, CarriageReturnLineEndsDoNotLeakIntoNames)
{
    // Every line ends in "\r\n". The checks show that the carriage return stays out of the id "t",
    // the value "1" and the name "solo".
    auto root = load("technique t\r\n{\r\n  a = 1\r\n}\r\nsolo\r\n");
    Properties* t = root->getNamespace("technique", true);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->getId(), "t");
    EXPECT_STREQ(t->getString("a"), "1");
    EXPECT_TRUE(root->exists("solo"));
}

TEST_F(PropertiesTest, ParseErrorsEndTheNamespaceBeingRead)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // Each text breaks the namespace ns at its third line: a line of only '=', a name with an
    // empty value, and a bare '{'. Each case has its own message.
    const Case cases[] = {
        {"ns {\n a = 1\n === \n b2 = 2\n}\nc = 3\n", "Error parsing properties file: attribute without name."},
        {"ns {\n a = 1\n b =\n b2 = 2\n}\nc = 3\n",
         "Error parsing properties file: attribute with name ('b') but no value."},
        {"ns {\n a = 1\n {\n b2 = 2\n}\nc = 3\n",
         "Error parsing properties file: failed to determine a valid token for line '{'."},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<Properties> root;
        const std::string out = captureLog([&] { root = load(c.text); });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
        Properties* ns = root->getNamespace("ns", true);
        ASSERT_NE(ns, nullptr) << c.text;
        // Properties read before the error stay in the namespace.
        EXPECT_STREQ(ns->getString("a"), "1") << "what was read before the error stays";
        EXPECT_FALSE(ns->exists("b2")) << c.text;
        // The rest of the broken namespace is read by the enclosing one, whose
        // parse then ends at the orphaned '}'.
        EXPECT_STREQ(root->getString("b2"), "2") << c.text;
        EXPECT_FALSE(root->exists("c")) << c.text;
    }

    std::unique_ptr<Properties> top;
    // The error is at the top level, so nothing encloses it. The reader stops there and still
    // returns what it has read.
    captureLog([&] { top = load("a = 1\nb =\nc = 3\n"); });
    ASSERT_NE(top, nullptr) << "a top-level error still returns the tree read so far";
    EXPECT_STREQ(top->getString("a"), "1");
    // Nothing after the error line is read.
    EXPECT_FALSE(top->exists("c"));
}

TEST_F(PropertiesTest, VariablesResolveThroughAncestors)
{
    // c and shadow are set at the root and then assigned again inside outer, while own is set only
    // in outer. Inner reads each through its ancestors.
    const std::string text = "${c} = 1\n"
                             "${shadow} = root\n"
                             "outer o {\n"
                             "  ${shadow} = outer\n"
                             "  ${c} = 2\n"
                             "  ${own} = mine\n"
                             "  inner i {\n"
                             "    x = ${c}\n"
                             "    y = ${shadow}\n"
                             "    z = ${missing}\n"
                             "    w = pre ${c}\n"
                             "  }\n"
                             "}\n";
    auto root = load(text);
    ASSERT_NE(root, nullptr);
    Properties* outer = root->getNamespace("o");
    Properties* inner = root->getNamespace("i");
    ASSERT_NE(inner, nullptr);
    // Assigning an existing variable updates the one nearest the root.
    EXPECT_STREQ(root->getVariable("c"), "2");
    EXPECT_STREQ(root->getVariable("shadow"), "outer");
    // own was first assigned in outer, so the root does not see it and returns the default.
    EXPECT_STREQ(root->getVariable("own", "dflt"), "dflt") << "a new variable lives where it was assigned";
    EXPECT_STREQ(outer->getVariable("own"), "mine");
    // x is "${c}" alone, so it resolves to the nearest-root value, "2".
    EXPECT_STREQ(inner->getString("x"), "2");
    EXPECT_STREQ(inner->getString("y"), "outer");
    // An unresolved variable makes getString behave as if the property were absent, so the
    // caller's default is returned.
    EXPECT_STREQ(inner->getString("z", "fallback"), "fallback");
    EXPECT_STREQ(inner->getString("w"), "pre ${c}") << "no substitution inside longer text";
    EXPECT_STREQ(inner->getString("${own}"), "mine") << "a '${name}' name reads the variable";
    // A null variable name returns the default.
    EXPECT_STREQ(inner->getVariable(nullptr, "d"), "d");

    // Setting a null value stores an empty string in inner only, so inner reads "" and the root
    // still gives its default.
    inner->setVariable("fresh", nullptr);
    EXPECT_STREQ(inner->getVariable("fresh", "d"), "");
    EXPECT_STREQ(root->getVariable("fresh", "d"), "d");

    const std::string longName(300, 'n');
    auto longVariable = load("${" + longName + "} = v\n");
    // The 300-character name is stored cut to its first 255 characters, and the cut name finds the
    // value.
    EXPECT_STREQ(longVariable->getVariable(longName.substr(0, 255).c_str()), "v") << "names are cut to 255";

    // The path after '#' names ids from the root down: o, then i inside it.
    auto clone = load(text, "#o/i");
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->getString("x", "caller default"), "caller default")
        << "the returned clone has neither variables nor parent";
}

TEST_F(PropertiesTest, UrlsSelectNamespaces)
{
    const std::string text = "ns a {\n  item x { }\n  item y { }\n  item b { v = 1 }\n}\nns b { v = 2 }\n";
    // "#a/b" reaches the item b inside a, whose v is "1", not the top-level b, whose v is "2".
    auto b = load(text, "#a/b");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->getString("v"), "1");

    auto top = load(text, "#b");
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->getString("v"), "2");

    std::unique_ptr<Properties> missing;
    // An unknown last id gives null and two log lines, one from the path lookup and one naming the
    // full URL.
    std::string out = captureLog([&] { missing = load(text, "#a/nope"); });
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(out.find("getPropertiesFromNamespacePath : Failed to load properties object from url."),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("createNonRefCounted : Failed to load properties from url '" + bundle.file("test.properties") +
                       "#a/nope'."),
              std::string::npos)
        << out;

    std::unique_ptr<Properties> emptyId;
    captureLog([&] { emptyId = load(text, "#"); });
    EXPECT_EQ(emptyId, nullptr) << "a URL ending in '#' asks for a namespace with an empty id";

    // An empty URL gives null at once, with its own message.
    out = captureLog([&] { EXPECT_EQ(Properties::createNonRefCounted(""), nullptr); });
    EXPECT_NE(out.find("Attempting to create a Properties object from an empty URL!"), std::string::npos);

    std::unique_ptr<Properties> absent;
    // A missing file is not a failure: an empty tree comes back, with neither properties nor
    // namespaces.
    captureLog([&] { absent.reset(Properties::createNonRefCounted(bundle.file("no-such-file"))); });
    ASSERT_NE(absent, nullptr) << "a missing file reads as an empty tree";
    EXPECT_EQ(absent->getNextProperty(), nullptr);
    EXPECT_EQ(absent->getNextNamespace(), nullptr);
}

TEST_F(PropertiesTest, InheritanceCopiesAndMergesTheParent)
{
    auto root = load("material base {\n"
                     "  shared = base\n"
                     "  onlyBase = 1\n"
                     "  technique t { a = base }\n"
                     "  technique other { }\n"
                     "}\n"
                     "material derived : base {\n"
                     "  shared = derived\n"
                     "  technique t { b = derived }\n"
                     "  technique extra { }\n"
                     "}\n"
                     "material grand : derived {\n"
                     "  onlyBase = 2\n"
                     "}\n"
                     "group g {\n"
                     "  item child : base { }\n"
                     "}\n"
                     "lost : nowhere {\n  k = 1\n}\n");
    ASSERT_NE(root, nullptr);

    Properties* derived = root->getNamespace("derived");
    ASSERT_NE(derived, nullptr);
    // derived's own shared replaces the parent's value, and onlyBase is copied from base.
    EXPECT_STREQ(derived->getString("shared"), "derived");
    EXPECT_STREQ(derived->getString("onlyBase"), "1");
    // Three reads give shared, onlyBase, then null. The overriding shared takes the parent's place
    // in the order and does not add a second entry.
    const char* names[3] = {derived->getNextProperty(), derived->getNextProperty(), derived->getNextProperty()};
    EXPECT_STREQ(names[0], "shared") << "the parent's order comes first";
    EXPECT_STREQ(names[1], "onlyBase");
    EXPECT_EQ(names[2], nullptr);

    // The two namespaces with id t are merged: a comes from base and b from derived.
    Properties* t = derived->getNamespace("t", false, false);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->getString("a"), "base");
    EXPECT_STREQ(t->getString("b"), "derived");
    // Namespace order is the parent's (t, other) followed by derived's new ones (extra); the
    // merged t keeps its place.
    const char* techniques[] = {"t", "other", "extra"};
    for (const char* id : techniques)
    {
        Properties* ns = derived->getNextNamespace();
        ASSERT_NE(ns, nullptr) << id;
        EXPECT_STREQ(ns->getId(), id);
    }
    EXPECT_EQ(derived->getNextNamespace(), nullptr);

    Properties* grand = root->getNamespace("grand");
    EXPECT_STREQ(grand->getString("shared"), "derived") << "a chain of parents resolves from the top";
    // grand overrides onlyBase with 2 and takes shared and the merged t through derived.
    EXPECT_STREQ(grand->getString("onlyBase"), "2");
    EXPECT_STREQ(grand->getNamespace("t", false, false)->getString("b"), "derived");

    // A nested namespace finds parents only inside its enclosing namespace.
    Properties* child = root->getNamespace("child");
    ASSERT_NE(child, nullptr);
    // child names base as its parent, but base is not inside g, so child receives nothing.
    EXPECT_FALSE(child->exists("shared"));
    // "lost : nowhere" splits like "material : base": type lost, id nowhere, no parent. So there
    // is nothing to look up and the namespace is found by its id.
    EXPECT_STREQ(root->getNamespace("nowhere")->getString("k"), "1");
}

TEST_F(PropertiesTest, InheritanceCyclesStop)
{
    // The texts are a namespace that names itself, rings of two and three, an outer namespace that
    // inherits from its own child, and the case described in the comment below.
    const char* texts[] = {
        "ns a : a {\n x = 1\n}\n",
        "ns a : b {\n x = 1\n}\nns b : a {\n y = 2\n}\n",
        "ns a : c {\n x = 1\n}\nns b : a {\n y = 2\n}\nns c : b {\n z = 3\n}\n",
        "outer o : i {\n  inner i { y = 2 }\n}\n",
        // m is first needed as a parent from the top level, where its own parent t is found.
        "ns other : m { }\ntop t {\n  mid m : t { y = 2 }\n}\n",
    };
    for (const char* text : texts)
    {
        std::unique_ptr<Properties> root;
        const std::string out = captureLog([&] { root = load(text); });
        ASSERT_NE(root, nullptr) << text;
        // After every cycle the root still holds its namespaces.
        EXPECT_NE(root->getNextNamespace(), nullptr) << text;
        EXPECT_NE(out.find("cycle"), std::string::npos) << text;
    }
    std::unique_ptr<Properties> ring;
    const std::string out = captureLog([&] { ring = load(texts[2]); });
    // Each namespace is resolved once. The walk enters the ring at a (the first in the file) and
    // follows a -> c -> b; b's link back to a closes the ring and is the one ignored, once.
    EXPECT_EQ(out, "tessera: Properties: 'b' cannot inherit from 'a': the parents form a cycle; the link is "
                   "ignored.\n");
    struct Expected
    {
        const char* id;
        const char* x;
        const char* y;
        const char* z;
    } expected[] = {{"a", "1", "2", "3"}, {"b", nullptr, "2", nullptr}, {"c", nullptr, "2", "3"}};
    // With b's link dropped, b keeps only y. c inherits from b and holds y and z, and a inherits
    // from c and holds x, y and z.
    for (const auto& e : expected)
    {
        Properties* ns = ring->getNamespace(e.id);
        ASSERT_NE(ns, nullptr) << e.id;
        EXPECT_STREQ(ns->getString("x"), e.x) << e.id;
        EXPECT_STREQ(ns->getString("y"), e.y) << e.id;
        EXPECT_STREQ(ns->getString("z"), e.z) << e.id;
    }
}

// A chain of parents used to be resolved again for every link (13 s for 300 links, minutes for
// 1,000 with children). Each namespace is now resolved once; a chain longer than 64 parents is
// cut, with one log line per cut.
TEST_F(PropertiesTest, LongInheritanceChainsResolveOnceAndAreCut)
{
    const int links = 1000;
    auto link = [](int i) {
        std::string text = "ns l" + std::to_string(i);
        if (i > 0)
            text += " : l" + std::to_string(i - 1);
        const std::string n = std::to_string(i);
        // Link i declares l_i inheriting from l_(i-1), with its own p_i = i and child c_i holding
        // v = i. For example, link(2) is "ns l2 : l1 {\n  p2 = 2\n  child c2 { v = 2 }\n}\n".
        return text + " {\n  p" + n + " = " + n + "\n  child c" + n + " { v = " + n + " }\n}\n";
    };
    std::string baseFirst, derivedFirst;
    for (int i = 0; i < links; ++i)
    {
        baseFirst += link(i);
        // Prepending reverses the order, so in derivedFirst each namespace comes before its parent
        // in the file.
        derivedFirst = link(i) + derivedFirst;
    }

    for (const std::string* text : {&baseFirst, &derivedFirst})
    {
        std::unique_ptr<Properties> root;
        const auto start = std::chrono::steady_clock::now();
        const std::string out = captureLog([&] { root = load(*text); });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        ASSERT_NE(root, nullptr);
        EXPECT_NE(out.find("inherits through more than 64 parents"), std::string::npos);
        // Both orders must finish within the time bound and log a cut. The exact log and the
        // contents are checked only for file order.
        if (text != &baseFirst)
            continue;

        // In file order the chain is cut at every 65th link: l64 holds l0 ... l64, l65 only itself,
        // l66 holds l65 and l66.
        EXPECT_EQ(out, [&] {
            std::string lines;
            // Cuts fall at l65, l130 and so on up to l975, which is 15 lines; the next multiple,
            // 1040, is past the last link.
            for (int i = 65; i < links; i += 65)
                lines += "tessera: Properties: 'l" + std::to_string(i) +
                         "' inherits through more than 64 parents; the link to 'l" + std::to_string(i - 1) +
                         "' is ignored.\n";
            return lines;
        }());
        Properties* l64 = root->getNamespace("l64", false, false);
        ASSERT_NE(l64, nullptr);
        for (int i = 0; i <= 64; ++i)
        {
            const std::string n = std::to_string(i);
            EXPECT_STREQ(l64->getString(("p" + n).c_str()), n.c_str());
            Properties* child = l64->getNamespace(("c" + n).c_str(), false, false);
            ASSERT_NE(child, nullptr) << n;
            EXPECT_STREQ(child->getString("v"), n.c_str());
        }
        Properties* l65 = root->getNamespace("l65", false, false);
        // The cut link leaves l65 without anything from l64 or below.
        EXPECT_EQ(l65->getString("p64"), nullptr);
        EXPECT_STREQ(l65->getString("p65"), "65");
        Properties* l66 = root->getNamespace("l66", false, false);
        // l66 inherits only l65, which holds nothing but p65.
        EXPECT_STREQ(l66->getString("p65"), "65");
        EXPECT_EQ(l66->getString("p64"), nullptr);
    }
}

TEST_F(PropertiesTest, InheritanceThatWouldExplodeOrNestTooDeeplyStops)
{
    // Each level holds a and b : a, where a holds the next level: copies double at every level.
    std::string doubling = "x";
    // After 40 wrappings a is nested 40 levels deep, and each level's b copies a; without a limit
    // that would reach 2^40 copies.
    for (int i = 0; i < 40; ++i)
        doubling = "n {\n ns a {\n" + doubling + "\n }\n ns b : a { }\n}\n";
    std::unique_ptr<Properties> root;
    const auto start = std::chrono::steady_clock::now();
    std::string out = captureLog([&] { root = load(doubling); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_NE(root, nullptr);
    // Only the opening 500 characters of the log are printed on failure, to keep the report short.
    EXPECT_NE(out.find("inheritance would copy more than"), std::string::npos) << out.substr(0, 500);

    // p, three levels down, is first asked for from the top, so its own parent q is looked up
    // there too: q's 127 levels below p would nest 130 deep.
    std::string levels;
    for (int i = 0; i < 127; ++i)
        levels += "n" + std::to_string(i) + " {\n";
    levels += std::string(127, '}');
    // d at the top inherits from p, which sits in outer/inner and names q as its parent; q holds
    // 127 nested levels.
    const std::string text =
        "ns d : p { }\nouter {\n  inner {\n    ns p : q\n    {\n      k = 1\n    }\n  }\n}\nns q {\n" + levels +
        "\n}\n";
    out = captureLog([&] { root = load(text); });
    EXPECT_NE(out.find("'p' inheriting from 'q' would nest namespaces deeper than 128 levels; the link is ignored."),
              std::string::npos)
        << out;
    // The depth limit drops only p's link to q, so d still receives k from p.
    EXPECT_STREQ(root->getNamespace("d")->getString("k"), "1") << "d still inherits what p holds";
    // p has no child namespaces, which shows that none of q's levels were copied into it.
    EXPECT_EQ(root->getNamespace("p")->getNextNamespace(), nullptr);
}

TEST_F(PropertiesTest, HostileNestingIsCapped)
{
    std::string text;
    // 5,000 "n {" lines with no closing braces ask for nesting that deep. The reader must stop
    // with a log line and still return a tree.
    for (int i = 0; i < 5000; ++i)
        text += "n {\n";
    std::unique_ptr<Properties> root;
    const std::string out = captureLog([&] { root = load(text); });
    ASSERT_NE(root, nullptr);
    EXPECT_NE(out.find("nested deeper"), std::string::npos);
}

TEST_F(PropertiesTest, ValueKinds)
{
    struct Case
    {
        const char* value;
        Properties::ValueKind kind;
    };
    // A value with 2, 3 or 4 comma-separated parts is a vector, and one with 16 parts is a matrix;
    // 5 or 17 parts is a string. For a number, "1." is accepted, but "-.5", an exponent as in
    // "1e5", a second '.', a lone '-' and the empty string are all strings.
    const Case cases[] = {
        {"1,2", Properties::KIND_VECTOR2},
        {"1,2,3", Properties::KIND_VECTOR3},
        {"1,2,3,4", Properties::KIND_VECTOR4},
        {"1,2,3,4,5", Properties::KIND_STRING},
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", Properties::KIND_MATRIX},
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", Properties::KIND_STRING},
        {"-12.5", Properties::KIND_NUMBER},
        {"7", Properties::KIND_NUMBER},
        {"1.", Properties::KIND_NUMBER},
        {"-.5", Properties::KIND_STRING},
        {"1e5", Properties::KIND_STRING},
        {"1.2.3", Properties::KIND_STRING},
        {"-", Properties::KIND_STRING},
        {"#ff0000", Properties::KIND_STRING},
        {"", Properties::KIND_STRING},
    };
    Properties p;
    for (const auto& c : cases)
    {
        p.setString("v", c.value);
        EXPECT_EQ(p.getType("v"), c.kind) << "'" << c.value << "'";
    }
    // An absent name has no kind at all, which differs from a present but empty value, whose kind
    // is string.
    EXPECT_EQ(p.getType("absent"), Properties::KIND_NONE);
}

TEST_F(PropertiesTest, ScalarGetters)
{
    Properties p;
    p.setString("int", "42");
    p.setString("neg", "-7");
    p.setString("trailing", "1.5abc");
    p.setString("spaced", "  3");
    p.setString("word", "abc");
    p.setString("true", "true");
    p.setString("TRUE", "TRUE");
    p.setString("one", "1");
    p.setString("big", "9000000000");

    EXPECT_EQ(p.getInt("int"), 42);
    EXPECT_EQ(p.getInt("neg"), -7);
    // Integers are read from the leading digits: "1.5abc" gives 1 and "  3" gives 3. getFloat
    // reads the same text as 1.5.
    EXPECT_EQ(p.getInt("trailing"), 1);
    EXPECT_EQ(p.getInt("spaced"), 3);
    EXPECT_EQ(p.getInt("absent"), 0);
    EXPECT_FLOAT_EQ(p.getFloat("trailing"), 1.5f);
    EXPECT_FLOAT_EQ(p.getFloat("absent"), 0.0f);
    // 9,000,000,000 needs more than 32 bits and comes back whole through getLong.
    EXPECT_EQ(p.getLong("big"), 9000000000L);
    EXPECT_EQ(p.getLong("absent"), 0);

    // Only the exact text "true" is true. "TRUE" and "1" are false even when the default is true,
    // because the default applies only when the property is absent.
    EXPECT_TRUE(p.getBool("true"));
    EXPECT_FALSE(p.getBool("TRUE", true)) << "case matters";
    EXPECT_FALSE(p.getBool("one", true));
    EXPECT_TRUE(p.getBool("absent", true));
    EXPECT_FALSE(p.getBool("absent"));

    struct Failure
    {
        std::function<void()> call;
        const char* message;
    };
    // A value with no leading number makes each getter return 0 and log one line with the matching
    // type name.
    const Failure failures[] = {
        {[&] { EXPECT_EQ(p.getInt("word"), 0); }, "Error attempting to parse property 'word' as an integer."},
        {[&] { EXPECT_EQ(p.getFloat("word"), 0.0f); }, "Error attempting to parse property 'word' as a float."},
        {[&] { EXPECT_EQ(p.getLong("word"), 0); }, "Error attempting to parse property 'word' as a long integer."},
    };
    for (const auto& f : failures)
    {
        const std::string out = captureLog(f.call);
        EXPECT_EQ(out, std::string(f.message) + "\n");
    }
    EXPECT_EQ(captureLog([&] { p.getInt("absent"); }), "") << "an absent property is not an error";
}

TEST_F(PropertiesTest, MatrixGetter)
{
    Properties p;
    p.setString("m", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    p.setString("short", "1,2,3");
    Mat4 m;
    ASSERT_TRUE(p.getMat4("m", &m));
    // Values go into m.m in the order they are written, so index i holds i + 1.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], static_cast<float>(i + 1)) << "storage order, index " << i;

    // With only three numbers the getter fails, logs, and leaves the identity in m.
    const std::string out = captureLog([&] { EXPECT_FALSE(p.getMat4("short", &m)); });
    EXPECT_EQ(out, "Error attempting to parse property 'short' as a matrix.\n");
    EXPECT_TRUE(isIdentity(m));
    // One element is changed so that the next call must reset m again for the identity check to
    // pass.
    m.m[3] = 9.0f;
    EXPECT_EQ(captureLog([&] { EXPECT_FALSE(p.getMat4("absent", &m)); }), "");
    EXPECT_TRUE(isIdentity(m)) << "an absent property gives the identity quietly";
}

TEST_F(PropertiesTest, VectorColourAndRotationParsers)
{
    Vec2 v2(9, 9);
    // Leading spaces and a negative part are accepted.
    EXPECT_TRUE(Properties::parseVec2(" 1.5, -2", &v2));
    EXPECT_EQ(v2, Vec2(1.5f, -2.0f));
    // A null output is accepted, so the call only checks that the text parses.
    EXPECT_TRUE(Properties::parseVec2("1,2", nullptr));
    std::string out = captureLog([&] { EXPECT_FALSE(Properties::parseVec2("1", &v2)); });
    EXPECT_EQ(out, "parseVec2 : Error attempting to parse property as a two-dimensional vector: 1\n");
    // A failed parse zeroes the output instead of leaving the 9s.
    EXPECT_EQ(v2, Vec2(0, 0));

    Vec3 v3(9, 9, 9);
    EXPECT_TRUE(Properties::parseVec3("1,2,3", &v3));
    EXPECT_EQ(v3, Vec3(1, 2, 3));
    out = captureLog([&] { EXPECT_FALSE(Properties::parseVec3("1,2", &v3)); });
    EXPECT_EQ(out, "parseVec3 : Error attempting to parse property as a three-dimensional vector: 1,2\n");
    EXPECT_EQ(v3, Vec3(0, 0, 0));

    Vec4 v4(9, 9, 9, 9);
    // Text after the fourth number is ignored.
    EXPECT_TRUE(Properties::parseVec4("1,2,3,4xyz", &v4));
    EXPECT_EQ(v4, Vec4(1, 2, 3, 4));
    out = captureLog([&] { EXPECT_FALSE(Properties::parseVec4("a,b,c,d", &v4)); });
    EXPECT_EQ(out, "parseVec4 : Error attempting to parse property as a four-dimensional vector: a,b,c,d\n");
    EXPECT_EQ(v4, Vec4(0, 0, 0, 0));

    // Null text fails without logging.
    EXPECT_EQ(captureLog([&] { EXPECT_FALSE(Properties::parseVec3(nullptr, &v3)); }), "");

    struct ColourCase
    {
        const char* text;
        bool ok;
        Vec3 rgb;
        const char* message;
    };
    // "#ff8000" gives 255/255, 128/255 and 0. In "#12345G" the hex digits are read up to the 'G',
    // which gives 0x12345. "#GGGGGG" has no digits to read. Text without the '#', or with the
    // wrong length for RGB, is not a colour string.
    const ColourCase rgbCases[] = {
        {"#ff8000", true, Vec3(1.0f, 128 / 255.0f, 0.0f), ""},
        {"#12345G", true, Vec3::fromColor(0x12345), ""},
        {"#GGGGGG", false, Vec3(), "parseColor : Error attempting to parse property as an RGB color: #GGGGGG\n"},
        {"ff8000", false, Vec3(),
         "parseColor : Error attempting to parse property as an RGB color (not specified as a color string): "
         "ff8000\n"},
        {"#ff80001", false, Vec3(),
         "parseColor : Error attempting to parse property as an RGB color (not specified as a color string): "
         "#ff80001\n"},
    };
    for (const auto& c : rgbCases)
    {
        Vec3 colour(9, 9, 9);
        out = captureLog([&] { EXPECT_EQ(Properties::parseColor(c.text, &colour), c.ok) << c.text; });
        EXPECT_EQ(colour, c.rgb) << c.text;
        EXPECT_EQ(out, c.message);
    }

    Vec4 rgba(9, 9, 9, 9);
    EXPECT_TRUE(Properties::parseColor("#ff000080", &rgba));
    // Eight hex digits give RGBA, and 80 hex is 128, so alpha is 128/255.
    EXPECT_EQ(rgba, Vec4(1.0f, 0.0f, 0.0f, 128 / 255.0f));
    // Seven characters fit RGB, not RGBA, so the Vec4 form rejects them.
    out = captureLog([&] { EXPECT_FALSE(Properties::parseColor("#ff0000", &rgba)); });
    EXPECT_EQ(out, "parseColor : Error attempting to parse property as an RGBA color (not specified as a color "
                   "string): #ff0000\n");
    EXPECT_EQ(rgba, Vec4(0, 0, 0, 0));
    out = captureLog([&] { EXPECT_FALSE(Properties::parseColor("#zzzzzzzz", &rgba)); });
    EXPECT_EQ(out, "parseColor : Error attempting to parse property as an RGBA color: #zzzzzzzz\n");

    Quaternion q;
    // The last number is degrees. 90 about the z axis halves to 45, whose sine and cosine are both
    // √0.5, giving (0, 0, √0.5, √0.5).
    EXPECT_TRUE(Properties::parseAxisAngle("0,0,1,90", &q));
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, h, 1e-6f);
    EXPECT_NEAR(q.w, h, 1e-6f);
    out = captureLog([&] { EXPECT_FALSE(Properties::parseAxisAngle("0,0,1", &q)); });
    EXPECT_EQ(out, "parseAxisAngle : Error attempting to parse property as an axis-angle rotation: 0,0,1\n");
    // A failed rotation parse leaves the identity quaternion (0, 0, 0, 1).
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    // The member getters read through getString, variables included.
    auto p = std::make_unique<Properties>();
    p->setVariable("pos", "3,4");
    p->setString("at", "${pos}");
    p->setString("tint", "#00ff00");
    // "${pos}" resolves to "3,4" before it is parsed as a vector.
    EXPECT_TRUE(p->getVec2("at", &v2));
    EXPECT_EQ(v2, Vec2(3, 4));
    EXPECT_TRUE(p->getColor("tint", &v3));
    EXPECT_EQ(v3, Vec3(0, 1, 0));
    EXPECT_FALSE(p->getVec3("absent", &v3));
    EXPECT_FALSE(p->getVec4("absent", &v4));
    EXPECT_FALSE(p->getQuaternionFromAxisAngle("absent", &q));
    // Absent properties make these getters return false; the rotation getter also leaves the
    // identity.
    EXPECT_TRUE(q.isIdentity());
}

TEST_F(PropertiesTest, IteratorsAndSetString)
{
    auto root = load("a = 1\nb = 2\na = 3\nx { }\ny { }\n");
    EXPECT_STREQ(root->getString("a"), "1") << "lookups take the first of a name";
    EXPECT_STREQ(root->getString(nullptr, "rest"), "rest") << "the iterator rests before the first";
    // Before the first getNextProperty there is no current property, so setting with a null name
    // fails.
    EXPECT_FALSE(root->setString(nullptr, "v"));

    const char* expected[] = {"a", "b", "a"};
    for (const char* name : expected)
        EXPECT_STREQ(root->getNextProperty(), name);
    // With no name, getString reads the property at the iterator, which is now the second "a",
    // holding 3.
    EXPECT_STREQ(root->getString(), "3");
    EXPECT_EQ(root->getType(), Properties::KIND_NUMBER);
    // A null name sets the property at the iterator, so only that entry becomes "nine".
    EXPECT_TRUE(root->setString(nullptr, "nine"));
    EXPECT_EQ(captureLog([&] { root->getInt(); }), "Error attempting to parse property 'a' as an integer.\n")
        << "the message names the property at the iterator";
    EXPECT_EQ(root->getNextProperty(), nullptr);
    EXPECT_STREQ(root->getNextProperty(), "a") << "after the end the iterator starts again";
    EXPECT_STREQ(root->getString("a"), "1") << "only the property at the iterator changed";

    EXPECT_STREQ(root->getNextNamespace()->getNamespace(), "x");
    // rewind moves both iterators back to the start, so the namespace iterator gives x again and
    // the property iterator gives "a".
    root->rewind();
    EXPECT_STREQ(root->getNextNamespace()->getNamespace(), "x");
    EXPECT_STREQ(root->getNextProperty(), "a");

    // A null value is stored as an empty string, and the call still succeeds.
    EXPECT_TRUE(root->setString("b", nullptr));
    EXPECT_STREQ(root->getString("b"), "");
    // Setting a name that is not yet present adds it.
    EXPECT_TRUE(root->setString("new", "n"));
    EXPECT_STREQ(root->getString("new"), "n");
    EXPECT_FALSE(root->exists(nullptr));
    EXPECT_FALSE(root->exists("x")) << "namespaces are not properties";
}
