// The non-blocking input check over a real pipe on standard input.
#include <gtest/gtest.h>

#include <unistd.h>

#include "keypressed.h"

#include "test_support.h"

namespace {

using namespace test_support;

// Puts the read end of a fresh pipe on standard input and restores the old one afterwards.
class InputWaiting : public ::testing::Test {
protected:
    stdin_pipe_t input;

    void SetUp() override { ASSERT_TRUE(input.ok()); }
    void send(const char* text) { ASSERT_TRUE(input.write_text(text)); }
    void close_writer() { input.close_writer(); }
};

TEST_F(InputWaiting, EmptyPipeHasNothing)
{
    EXPECT_FALSE(input_waiting());
    EXPECT_FALSE(input_waiting());
}

TEST_F(InputWaiting, WrittenLineIsSeenAndStaysUnread)
{
    send("force\n");
    EXPECT_TRUE(input_waiting());
    EXPECT_TRUE(input_waiting());  // asking does not consume
    char buf[32] = {};
    ASSERT_EQ(read(STDIN_FILENO, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "force\n");
    EXPECT_FALSE(input_waiting());
    // A part of a line counts as well.
    send("go");
    EXPECT_TRUE(input_waiting());
}

TEST_F(InputWaiting, ClosedWriterReportsEndOfInput)
{
    close_writer();
    EXPECT_TRUE(input_waiting());
    char c;
    EXPECT_EQ(read(STDIN_FILENO, &c, 1), 0);
    EXPECT_TRUE(input_waiting());
}

TEST_F(InputWaiting, LastLineBeforeTheEndIsStillDelivered)
{
    send("quit\n");
    close_writer();
    EXPECT_TRUE(input_waiting());
    char buf[32] = {};
    ASSERT_EQ(read(STDIN_FILENO, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "quit\n");
    EXPECT_TRUE(input_waiting());
    EXPECT_EQ(read(STDIN_FILENO, buf, sizeof buf), 0);
}

// With standard input closed altogether the reader must not wait either.
TEST_F(InputWaiting, ClosedStandardInputCounts)
{
    close(STDIN_FILENO);
    EXPECT_TRUE(input_waiting());
}

}  // namespace
