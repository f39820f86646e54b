/*
 * Tests Value as a tagged value that can be a number, bool, string, vector or map. A table
 * compares each as* conversion for every kind. Other tests check string parsing to seven decimals,
 * the numeric enum values, kind changes on assignment and reset, deep copies, moves that leave the
 * source null, and assignment from a value's own parts. The last test pins the indented text that
 * getDescription produces for nested containers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Value.h"

using namespace tessera;

namespace {

// One table row: the value and the expected result of each as* accessor. asFloat is checked
// against asDouble narrowed to float.
struct Conversion
{
    const char* label;
    Value value;
    unsigned char asByte;
    int asInt;
    unsigned int asUnsignedInt;
    double asDouble;
    bool asBool;
    std::string asString;
};

} // namespace

TEST(Value, ConversionTable)
{
    // Some rows traced. 300 as a byte is 300 - 256 = 44, and -2 wraps to 254 as a byte and to
    // 4294967294 as unsigned. Negative floats and doubles give 0 as unsigned. Floats print with 7
    // decimals and doubles with 16, so 300.9 shows its binary value. A string's bool is false only
    // for "0" and the exact text "false". Empty strings, None and containers convert to 0 or "".
    const Conversion cases[] = {
        {"byte 65", Value(static_cast<unsigned char>(65)), 65, 65, 65u, 65.0, true, "A"},
        {"byte 0", Value(static_cast<unsigned char>(0)), 0, 0, 0u, 0.0, false, std::string(1, '\0')},
        {"integer 300", Value(300), 44, 300, 300u, 300.0, true, "300"},
        {"integer -2", Value(-2), 254, -2, 4294967294u, -2.0, true, "-2"},
        {"integer 0", Value(0), 0, 0, 0u, 0.0, false, "0"},
        {"unsigned max", Value(4294967295u), 255, -1, 4294967295u, 4294967295.0, true, "4294967295"},
        {"float 2", Value(2.0f), 2, 2, 2u, 2.0, true, "2.0000000"},
        {"float 1.5", Value(1.5f), 1, 1, 1u, 1.5, true, "1.5000000"},
        {"float -2.75", Value(-2.75f), 254, -2, 0u, -2.75, true, "-2.7500000"},
        {"float 0", Value(0.0f), 0, 0, 0u, 0.0, false, "0.0000000"},
        {"double 0.1", Value(0.1), 0, 0, 0u, 0.1, true, "0.1000000000000000"},
        {"double 300.9", Value(300.9), 44, 300, 300u, 300.9, true, "300.8999999999999773"},
        {"double -7.5", Value(-7.5), 249, -7, 0u, -7.5, true, "-7.5000000000000000"},
        {"bool true", Value(true), 1, 1, 1u, 1.0, true, "true"},
        {"bool false", Value(false), 0, 0, 0u, 0.0, false, "false"},
        {"string 12abc", Value("12abc"), 12, 12, 12u, 12.0, true, "12abc"},
        {"string abc", Value("abc"), 0, 0, 0u, 0.0, true, "abc"},
        {"string 300", Value("300"), 44, 300, 300u, 300.0, true, "300"},
        {"string -1", Value("-1"), 255, -1, 4294967295u, -1.0, true, "-1"},
        {"string 0", Value("0"), 0, 0, 0u, 0.0, false, "0"},
        {"string false", Value("false"), 0, 0, 0u, 0.0, false, "false"},
        {"string False", Value("False"), 0, 0, 0u, 0.0, true, "False"},
        {"empty string", Value(""), 0, 0, 0u, 0.0, true, ""},
        {"null char pointer", Value(static_cast<const char*>(nullptr)), 0, 0, 0u, 0.0, true, ""},
        {"string of 11 decimals", Value("3.14159265358"), 3, 3, 3u, 3.1415926, true, "3.14159265358"},
        {"none", Value(), 0, 0, 0u, 0.0, false, ""},
        {"vector", Value(ValueVector{Value(1)}), 0, 0, 0u, 0.0, false, ""},
        {"map", Value(ValueMap{{"k", Value(1)}}), 0, 0, 0u, 0.0, false, ""},
        {"int-key map", Value(ValueMapIntKey{{1, Value(1)}}), 0, 0, 0u, 0.0, false, ""},
    };
    for (const auto& c : cases)
    {
        // Labels any failure inside the loop with the row it came from.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.value.asByte(), c.asByte);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsignedInt);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_FLOAT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble));
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(Value, StringsParseToSevenDecimalsLikeUtilsAtof)
{
    // 3.14159265358 is read as 3.1415926: the digits past the seventh are cut.
    EXPECT_EQ(Value("3.14159265358").asDouble(), 3.1415926);
    // The float result equals the float literal of the truncated digits exactly.
    EXPECT_EQ(Value("3.14159265358").asFloat(), 3.1415926f);
    EXPECT_EQ(Value("-0.00000019").asDouble(), -0.0000001);
}

TEST(Value, KindsAndNumbers)
{
    // These pin the enum's numeric values, so reordering Value::Type breaks these checks.
    EXPECT_EQ(static_cast<int>(Value::Type::NONE), 0);
    EXPECT_EQ(static_cast<int>(Value::Type::BOOLEAN), 6);
    EXPECT_EQ(static_cast<int>(Value::Type::INT_KEY_MAP), 10);
    // A null char pointer still yields the STRING kind, holding the empty string.
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)).getType(), Value::Type::STRING);
    EXPECT_EQ(Value(1u).getType(), Value::Type::UNSIGNED);
    EXPECT_EQ(Value(1.0f).getType(), Value::Type::FLOAT);
}

TEST(Value, AssignmentsChangeTheKind)
{
    Value v(ValueVector{Value(1), Value("x")});
    // Assigning a scalar replaces a container and changes the kind.
    v = 5;
    EXPECT_EQ(v.getType(), Value::Type::INTEGER);
    EXPECT_EQ(v.asInt(), 5);
    v = 2.5f;
    EXPECT_EQ(v.getType(), Value::Type::FLOAT);
    v = "text";
    EXPECT_EQ(v.getType(), Value::Type::STRING);
    EXPECT_EQ(v.asString(), "text");
    v = static_cast<const char*>(nullptr);
    EXPECT_EQ(v.asString(), "");
    v = true;
    EXPECT_EQ(v.getType(), Value::Type::BOOLEAN);
    v = ValueMap{{"a", Value(1)}};
    EXPECT_EQ(v.getType(), Value::Type::MAP);
    EXPECT_EQ(v.asValueMap().at("a").asInt(), 1);
}

TEST(Value, ResetKeepsTheSameKindAndEmptiesOnAChange)
{
    Value v(ValueVector{Value(1)});
    // Resetting to the kind the value already has keeps the contents; resetting to another kind
    // gives an empty value of that kind.
    v.reset(Value::Type::VECTOR);
    EXPECT_EQ(v.asValueVector().size(), 1u) << "the same kind leaves the value untouched";
    v.reset(Value::Type::MAP);
    EXPECT_TRUE(v.asValueMap().empty());
    v.reset(Value::Type::STRING);
    EXPECT_EQ(v.asString(), "");
    v.clear();
    EXPECT_TRUE(v.isNull());
}

TEST(Value, CopiesAreDeepAndMovesLeaveNone)
{
    Value original(ValueMap{{"list", Value(ValueVector{Value(1), Value("two")})}});
    Value copy(original);
    // Changing the copy's nested vector leaves the original's at 2 elements, so the copy reaches
    // down into nested containers.
    copy.asValueMap()["list"].asValueVector().push_back(Value(3));
    EXPECT_EQ(original.asValueMap().at("list").asValueVector().size(), 2u);
    EXPECT_EQ(copy.asValueMap().at("list").asValueVector().size(), 3u);

    Value assigned;
    assigned = original;
    EXPECT_EQ(assigned, original);

    Value moved(std::move(copy));
    // Both moving construction and moving assignment leave the source null.
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(moved.asValueMap().at("list").asValueVector().size(), 3u);

    Value target("old");
    target = std::move(moved);
    EXPECT_TRUE(moved.isNull());
    EXPECT_EQ(target.getType(), Value::Type::MAP);
}

TEST(Value, SelfAssignmentChangesNothing)
{
    Value v(ValueVector{Value("a"), Value(2)});
    Value& alias = v;
    // Copying or moving a value onto itself must keep the contents.
    v = alias;
    ASSERT_EQ(v.getType(), Value::Type::VECTOR);
    EXPECT_EQ(v.asValueVector().size(), 2u);
    v = std::move(alias);
    ASSERT_EQ(v.getType(), Value::Type::VECTOR);
    EXPECT_EQ(v.asValueVector()[0].asString(), "a");
}

TEST(Value, AssigningAPartOfItselfWalksDownTheTree)
{
    // A cursor walking a parsed tree assigns a child of the value to the value.
    Value tree(ValueMap{{"child", Value(ValueVector{Value("leaf"), Value(ValueVector{Value(7)})})}});
    // The right-hand side lives inside the value it is assigned to, so assignment must take the
    // new contents before it frees the old. The steps below cover a map child, a ValueVector
    // reference, a scalar element, and a move from an element.
    tree = tree.asValueMap()["child"];
    ASSERT_EQ(tree.getType(), Value::Type::VECTOR);
    ASSERT_EQ(tree.asValueVector().size(), 2u);

    const ValueVector& nested = tree.asValueVector()[1].asValueVector();
    // nested is a ValueVector reference, so this uses the assignment from ValueVector rather than
    // from Value.
    tree = nested;
    ASSERT_EQ(tree.getType(), Value::Type::VECTOR);
    EXPECT_EQ(tree.asValueVector()[0].asInt(), 7);

    tree = tree.asValueVector()[0];
    EXPECT_EQ(tree.getType(), Value::Type::INTEGER);
    EXPECT_EQ(tree.asInt(), 7);

    Value moving(ValueVector{Value(ValueMap{{"k", Value("v")}})});
    moving = std::move(moving.asValueVector()[0]);
    ASSERT_EQ(moving.getType(), Value::Type::MAP);
    EXPECT_EQ(moving.asValueMap().at("k").asString(), "v");

    Value scalarChild(ValueVector{Value(2.5)});
    scalarChild = scalarChild.asValueVector()[0];
    EXPECT_EQ(scalarChild.asDouble(), 2.5);
}

TEST(Value, DescriptionNestsWithOneTabPerLevel)
{
    Value scalar(12);
    // The text opens and closes with a newline. Each nesting level adds one tab, vector entries
    // appear as index: value, and a container value starts on its own line after "key: ".
    EXPECT_EQ(scalar.getDescription(), "\n12\n");

    Value map(ValueMap{{"list", Value(ValueVector{Value(1), Value("x")})}});
    EXPECT_EQ(map.getDescription(), "\n{\n\tlist: \n\t[\n\t\t0: 1\n\t\t1: x\n\t]\n}\n");

    Value vector(ValueVector{Value(ValueMapIntKey{{5, Value(true)}}), Value(0.5f)});
    EXPECT_EQ(vector.getDescription(), "\n[\n\t0: \n\t{\n\t\t5: true\n\t}\n\t1: 0.5000000\n]\n");
}
