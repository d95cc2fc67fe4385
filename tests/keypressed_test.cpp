// The non-blocking input check over a real pipe on standard input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "keypressed.h"

namespace {

// Puts the read end of a fresh pipe on standard input and restores the old one afterwards.
class InputWaiting : public ::testing::Test {
protected:
    int saved = -1, writer = -1;

    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        saved = dup(STDIN_FILENO);
        ASSERT_GE(saved, 0);
        ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
        close(fds[0]);
        writer = fds[1];
    }
    void TearDown() override
    {
        close_writer();
        if (saved >= 0) {
            dup2(saved, STDIN_FILENO);
            close(saved);
        }
    }
    void send(const char* text)
    {
        ASSERT_EQ(write(writer, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text)));
    }
    void close_writer()
    {
        if (writer >= 0) close(writer);
        writer = -1;
    }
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
