// The platform layer on 64-bit Windows. The only file that includes windows.h: its macros
// (near, far, min, max...) would clash with names elsewhere in the engine.
#include "platform.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // the C++ run-time's headers may have asked for it already
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

// The console whose mode was last set up for the input check (null: none yet).
HANDLE prepared_console = nullptr;

// Keyboard events only from now on, and none of the mouse or window events queued so far.
void prepare_console(HANDLE console, DWORD mode)
{
    SetConsoleMode(console, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
    FlushConsoleInputBuffer(console);
    prepared_console = console;
}

// Whether a key has been pressed on the console. Releases do not count: the release of the
// Enter key that ended the last line arrives after that line was read, and counting it
// would stop a search for a line that is not there.
bool console_key_pressed(HANDLE console)
{
    DWORD pending = 0;
    if (!GetNumberOfConsoleInputEvents(console, &pending) || pending == 0)
        return false;
    INPUT_RECORD events[256];
    DWORD peeked = 0;
    if (!PeekConsoleInputA(console, events, pending < 256 ? pending : 256, &peeked))
        return false;
    for (DWORD i = 0; i < peeked; i++)
        if (events[i].EventType == KEY_EVENT && events[i].Event.KeyEvent.bKeyDown)
            return true;
    return false;
}

}  // namespace

void set_binary_streams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool input_waiting()
{
    // Looked up on every call: a handle kept from an earlier call may have been closed or
    // replaced since.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr)
        return true;  // no standard input: the reader finds the end at once
    DWORD mode;
    if (GetConsoleMode(input, &mode)) {
        if (input != prepared_console)
            prepare_console(input, mode);
        return console_key_pressed(input);
    }
    // A pipe. A failed query means the writer has gone or the handle is no pipe (a file
    // is always readable): either way the next read returns at once.
    DWORD available = 0;
    if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr))
        return true;
    return available > 0;
}

void input_wait(int ms)
{
    // Neither pipes nor consoles offer one wait for both, so poll in short sleeps.
    const uint64_t end = now_us() + static_cast<uint64_t>(ms > 0 ? ms : 0) * 1000u;
    while (!input_waiting() && now_us() < end)
        Sleep(5);
}

uint64_t now_us()
{
    // The performance counter is monotonic; its rate is fixed at boot.
    static const uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<uint64_t>(f.QuadPart);
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    const uint64_t ticks = static_cast<uint64_t>(count.QuadPart);
    // Whole seconds and the remainder apart, so that the product cannot overflow.
    return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

uint64_t physical_memory_bytes()
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    return status.ullTotalPhys;
}

bool threads_supported() { return true; }
