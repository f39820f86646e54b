/*
 * Checks LuaValue's copy semantics and its push onto a Lua stack. Copying or assigning a value
 * that wraps a Ref object retains that object once more, while a move passes the hold across
 * without a new retain. A dict value holds its own copy of the dict. The push test builds a nested
 * dict of every kind, pushes it as one table and checks each field from Lua, and shows that an
 * object type unknown to the state still pushes exactly one value.
 */
#include <string>

#include "LuaHostFixture.h"
#include "scripting/lua/LuaValue.h"

using namespace tessera;
using luahost_test::LuaHostTest;

namespace {

class Counted : public Ref
{};

TEST(LuaValue, CopiesAreDeepAndObjectsRetainedPerCopy)
{
    auto* object = new Counted();
    {
        LuaValue a = LuaValue::ccobjectValue(object, "cc.Node");
        // new gives a count of 1, and the value's retain makes it 2.
        EXPECT_EQ(object->getReferenceCount(), 2u);
        LuaValue b(a);
        EXPECT_EQ(object->getReferenceCount(), 3u);
        EXPECT_EQ(b.getObjectTypename(), "cc.Node");
        LuaValue c = LuaValue::intValue(1);
        c = b;
        EXPECT_EQ(object->getReferenceCount(), 4u);
        LuaValue moved(std::move(c));
        // The move takes c's hold, so the count stays at 4.
        EXPECT_EQ(object->getReferenceCount(), 4u);
    }
    // Leaving the scope destroys a, b and moved, three holders, which drops 4 back to 1.
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();

    LuaValueDict dict;
    dict["s"] = LuaValue::stringValue("text");
    LuaValue d = LuaValue::dictValue(dict);
    // Changing the source dict after dictValue leaves d reading "text", so d took its own copy.
    dict["s"] = LuaValue::stringValue("changed");
    LuaValue copy = d;
    EXPECT_EQ(d.dictValue().at("s").stringValue(), "text");
    EXPECT_EQ(copy.dictValue().at("s").stringValue(), "text");
    EXPECT_NE(&copy.dictValue(), &d.dictValue());

    EXPECT_EQ(LuaValue::stringValue(static_cast<const char*>(nullptr)).stringValue(), "");
    EXPECT_EQ(LuaValue::intValue(5).stringValue(), "") << "another kind reads as empty";
    EXPECT_EQ(LuaValue().getType(), LuaValueTypeInt);
}

using LuaValuePushTest = LuaHostTest;

TEST_F(LuaValuePushTest, EachKindIsPushedAsOneValue)
{
    LuaValueArray bytes;
    for (int b : {0, 127, 255})
        bytes.push_back(LuaValue::intValue(b));
    LuaValueDict inner;
    inner["flag"] = LuaValue::booleanValue(true);
    LuaValueDict dict;
    dict["i"] = LuaValue::intValue(-7);
    dict["f"] = LuaValue::floatValue(0.5f);
    // The Lua check expects 'a', so the string is pushed only up to its zero byte.
    dict["s"] = LuaValue::stringValue(std::string("a\0b", 3));
    dict["null"] = LuaValue::stringValue(static_cast<const char*>(nullptr));
    dict["bytes"] = LuaValue::arrayValue(bytes);
    dict["empty"] = LuaValue::arrayValue(LuaValueArray());
    dict["inner"] = LuaValue::dictValue(inner);

    stack->pushLuaValue(LuaValue::dictValue(dict));
    ASSERT_EQ(lua_gettop(L), 1);
    lua_setglobal(L, "v");
    const char* checks[] = {
        "return v.i == -7",
        "return v.f == 0.5",
        "return v.s == 'a'",
        "return v.null == ''",
        "return #v.bytes == 3 and v.bytes[1] == 0 and v.bytes[3] == 255",
        "return type(v.empty) == 'table' and next(v.empty) == nil",
        "return v.inner.flag == true",
    };
    for (const char* check : checks)
        EXPECT_EQ(stack->executeString(check), 1) << check;

    // A value whose object type this state does not know still pushes one value.
    Counted object;
    stack->pushLuaValue(LuaValue::ccobjectValue(&object, "cc.Unknown"));
    EXPECT_EQ(lua_gettop(L), 1);
    // The one value pushed for the unknown type is nil.
    EXPECT_TRUE(lua_isnil(L, 1));
    object._luaID = 0;
    stack->clean();
}

} // namespace
