// The non-blocking input check over a real pipe on standard input, and on Windows over a
// console.
#include <gtest/gtest.h>

#include "platform.h"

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
    ASSERT_EQ(stdin_pipe_t::read_standard_input(buf, sizeof buf), 6);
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
    EXPECT_EQ(stdin_pipe_t::read_standard_input(&c, 1), 0);
    EXPECT_TRUE(input_waiting());
}

TEST_F(InputWaiting, LastLineBeforeTheEndIsStillDelivered)
{
    send("quit\n");
    close_writer();
    EXPECT_TRUE(input_waiting());
    char buf[32] = {};
    ASSERT_EQ(stdin_pipe_t::read_standard_input(buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "quit\n");
    EXPECT_TRUE(input_waiting());
    EXPECT_EQ(stdin_pipe_t::read_standard_input(buf, sizeof buf), 0);
}

// With standard input closed altogether the reader must not wait either.
TEST_F(InputWaiting, ClosedStandardInputCounts)
{
    stdin_pipe_t::close_standard_input();
    EXPECT_TRUE(input_waiting());
}

// The check asks whatever standard input is now, not what it was at the first call.
TEST(InputWaitingReplaced, EachCallAsksTheCurrentStandardInput)
{
    {
        stdin_pipe_t first;
        ASSERT_TRUE(first.ok());
        ASSERT_TRUE(first.write_text("ping 1\n"));
        EXPECT_TRUE(input_waiting());
    }
    stdin_pipe_t second;
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(input_waiting());
    ASSERT_TRUE(second.write_text("ping 2\n"));
    EXPECT_TRUE(input_waiting());
    second.close_writer();
    char buf[32] = {};
    ASSERT_EQ(stdin_pipe_t::read_standard_input(buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "ping 2\n");
    EXPECT_TRUE(input_waiting());  // and now its end
}

// The wait returns as soon as input arrives, and at the latest after its time.
TEST(InputWait, ReturnsWithInputOrAfterItsTime)
{
    stdin_pipe_t input;
    ASSERT_TRUE(input.ok());
    input_wait(20);
    EXPECT_FALSE(input_waiting());
    ASSERT_TRUE(input.write_text("?"));
    input_wait(600000);  // would hang the test if it waited the whole time
    EXPECT_TRUE(input_waiting());
}

#ifdef _WIN32
// A console on standard input, fed with input records as a person's keyboard and mouse
// would make them. Only a key press counts: mouse and window events do not, nor the
// release of a key (that of the Enter key which ended the last line comes after the line).
TEST(InputWaitingConsole, OnlyKeyPressesCount)
{
    if (!GetConsoleWindow()) AllocConsole();
    HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    DWORD mode;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
        // Under wine without a terminal a test program gets no working console.
        if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
        GTEST_SKIP() << "no console to be had";
    }
    HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, console);
    EXPECT_FALSE(input_waiting());  // the first call prepares the console

    auto put = [&](INPUT_RECORD event) {
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputA(console, &event, 1, &written));
        ASSERT_EQ(written, 1u);
    };
    INPUT_RECORD mouse = {};
    mouse.EventType = MOUSE_EVENT;
    mouse.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
    INPUT_RECORD resize = {};
    resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
    resize.Event.WindowBufferSizeEvent.dwSize = {80, 25};
    INPUT_RECORD key = {};
    key.EventType = KEY_EVENT;
    key.Event.KeyEvent.wRepeatCount = 1;
    key.Event.KeyEvent.wVirtualKeyCode = 'P';
    key.Event.KeyEvent.uChar.AsciiChar = 'p';

    put(mouse);
    put(resize);
    EXPECT_FALSE(input_waiting());
    key.Event.KeyEvent.bKeyDown = FALSE;
    put(key);
    EXPECT_FALSE(input_waiting());
    key.Event.KeyEvent.bKeyDown = TRUE;
    put(key);
    EXPECT_TRUE(input_waiting());  // before any Enter
    EXPECT_TRUE(input_waiting());  // and still there

    FlushConsoleInputBuffer(console);
    EXPECT_FALSE(input_waiting());
    SetStdHandle(STD_INPUT_HANDLE, saved);
    CloseHandle(console);
}
#endif

}  // namespace
