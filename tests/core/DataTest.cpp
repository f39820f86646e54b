/*
 * Tests Data, a byte buffer: copying into it (including from its own memory), copy and move
 * assignment, emptiness at size zero, and handing its buffer to the caller. Helpers turn
 * std::string into Data and back, so each check compares plain strings. Buffers taken out of a
 * Data are freed with ccFree, from the allocator header included here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Data.h"
#include "core/QWAllocator.h"

using namespace tessera;

namespace {

// A null Data maps to the empty string, so an empty buffer and a missing one compare the same
// here.
std::string bytesOf(const Data& d)
{
    return d.isNull() ? std::string() : std::string(reinterpret_cast<const char*>(d.getBytes()), d.getSize());
}

Data dataOf(const std::string& text)
{
    Data d;
    d.copy(reinterpret_cast<const unsigned char*>(text.data()), static_cast<ssize_t>(text.size()));
    return d;
}

} // namespace

TEST(Data, CopyOfNothingKeepsTheOldContents)
{
    Data d = dataOf("abc");
    const unsigned char other[] = {1, 2};
    // Sizes of zero or below and a null source are each refused with a result of 0, and the test
    // expects the old bytes to be left as they were.
    EXPECT_EQ(d.copy(other, 0), 0);
    EXPECT_EQ(d.copy(other, -5), 0);
    EXPECT_EQ(d.copy(nullptr, 4), 0);
    EXPECT_EQ(bytesOf(d), "abc");
}

TEST(Data, CopyOfItsOwnBuffer)
{
    Data d = dataOf("abcdef");
    unsigned char* buffer = d.getBytes();

    // Copying 3 bytes from its own 6-byte buffer keeps the same pointer and only shortens the
    // size.
    EXPECT_EQ(d.copy(buffer, 3), 3);
    EXPECT_EQ(d.getBytes(), buffer) << "a smaller size only changes the size";
    EXPECT_EQ(bytesOf(d), "abc");

    // Larger than what the buffer holds: nothing is read past it (ASan watches), the
    // missing bytes are zero.
    EXPECT_EQ(d.copy(d.getBytes(), 8), 8);
    // The expected string is built with an explicit length of 8 because its zero bytes would end a
    // plain C string literal early.
    EXPECT_EQ(bytesOf(d), std::string("abc\0\0\0\0\0", 8));

    // From inside the buffer: the source must still be alive while it is copied.
    Data e = dataOf("0123456789");
    EXPECT_EQ(e.copy(e.getBytes() + 4, 4), 4);
    EXPECT_EQ(bytesOf(e), "4567");
    // After the previous copy e holds "4567", so copying 5 bytes from offset 2 finds only "67"
    // inside the buffer, and the test expects the other three bytes to be zero.
    EXPECT_EQ(e.copy(e.getBytes() + 2, 5), 5);
    EXPECT_EQ(bytesOf(e), std::string("67\0\0\0", 5));
}

TEST(Data, AssignmentAndMoves)
{
    Data a = dataOf("hello");
    Data b = dataOf("x");
    b = a;
    EXPECT_EQ(bytesOf(b), "hello");
    // Copy assignment gives b a buffer of its own rather than sharing a's pointer.
    EXPECT_NE(b.getBytes(), a.getBytes());

    b = Data();
    EXPECT_TRUE(b.isNull()) << "assigning an empty Data empties the target";
    EXPECT_EQ(b.getBytes(), nullptr);

    unsigned char* buffer = a.getBytes();
    Data c(std::move(a));
    EXPECT_EQ(c.getBytes(), buffer);
    EXPECT_TRUE(a.isNull());

    Data& alias = c;
    // Going through a reference turns this into a self-move, which must leave both the pointer and
    // the contents as they were.
    c = std::move(alias);
    EXPECT_EQ(c.getBytes(), buffer) << "a self-move does nothing";
    EXPECT_EQ(bytesOf(c), "hello");

    Data d = dataOf("old");
    d = std::move(c);
    EXPECT_EQ(d.getBytes(), buffer);
    EXPECT_TRUE(c.isNull());
}

TEST(Data, IsNullWithABufferOfSizeZero)
{
    Data d;
    EXPECT_TRUE(d.isNull());
    // A real 8-byte buffer with size 0 still counts as null, so isNull goes by the size and not
    // only by the pointer.
    d.fastSet(static_cast<unsigned char*>(ccMalloc(8)), 0);
    EXPECT_TRUE(d.isNull());
    EXPECT_NE(d.getBytes(), nullptr);
}

TEST(Data, TakeBufferHandsOverWithoutReleasing)
{
    unsigned char* buffer = nullptr;
    ssize_t size = 0;
    {
        Data d = dataOf("keep");
        buffer = d.takeBuffer(&size);
        EXPECT_TRUE(d.isNull());
    }
    // Still ours after the Data died (ASan reports a use after free otherwise).
    ASSERT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(buffer, "keep", 4), 0);
    ccFree(buffer);

    Data e = dataOf("x");
    // A null size pointer is accepted, and the taken buffer still has to be freed by the caller.
    unsigned char* other = e.takeBuffer(nullptr);
    ccFree(other);
}
