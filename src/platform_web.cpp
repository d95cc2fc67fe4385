// The platform layer of the WebAssembly build, run in a Web Worker of the page or under
// Node.js. There is no standard input to poll: lines arrive as messages (or as Node's input
// events) and wait in a queue on the JavaScript side (platform_web.js). The engine runs on the
// worker's only thread, so a message is delivered only while the engine hands control back to
// the event loop: the reads of standard input wait for a line that way, and the input check
// does it every few milliseconds of a search (Asyncify unwinds and rewinds the engine's stack
// around each such pause), so that "stop" and new commands reach a search that is thinking.
#include "platform.h"

#include <cstdio>
#include <emscripten.h>

extern "C" {
// platform_web.js: a line (or the end of input) waits in the queue.
int web_input_ready();
// Moves up to size - 1 bytes of the oldest line, with its LF, into buf and ends them with a
// NUL; the rest of a longer line stays queued. Returns the bytes moved, -1 at the end of input.
int web_input_take(char* buf, int size);
// Returns to the event loop until a line arrives, the input ends or ms milliseconds pass
// (ms < 0: no limit; 0: only the messages already sent are delivered).
void web_input_await(int ms);

// The C library's fgets, and the one the linker puts in its place (-Wl,--wrap=fgets): the
// engine's reads of standard input take lines from the queue; files are read as ever.
char* __real_fgets(char* buf, int size, FILE* stream);
char* __wrap_fgets(char* buf, int size, FILE* stream);
}

namespace {

// How often a search lets the worker's messages in: short enough that "stop" feels
// immediate, long enough that the pauses cost little of the search.
constexpr uint64_t YIELD_INTERVAL_US = 10000;

uint64_t last_yield_us = 0;

}  // namespace

char* __wrap_fgets(char* buf, int size, FILE* stream)
{
    if (stream != stdin)
        return __real_fgets(buf, size, stream);
    if (size <= 1)
        return nullptr;
    while (!web_input_ready())
        web_input_await(-1);
    last_yield_us = now_us();
    return web_input_take(buf, size) < 0 ? nullptr : buf;
}

void set_binary_streams()
{
    // Lines reach the page as they are printed; nothing translates them.
}

bool input_waiting()
{
    uint64_t now = now_us();
    if (now - last_yield_us >= YIELD_INTERVAL_US) {
        web_input_await(0);
        last_yield_us = now_us();
    }
    return web_input_ready() != 0;
}

void input_wait(int ms)
{
    if (!web_input_ready())
        web_input_await(ms < 0 ? 0 : ms);
    last_yield_us = now_us();
}

uint64_t now_us()
{
    // performance.now(): monotonic, in milliseconds with a fraction.
    return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

uint64_t physical_memory_bytes()
{
    // The most the engine's memory may grow to (the build's limit), not the machine's.
    return uint64_t{2} << 30;
}

bool threads_supported()
{
    // A worker without shared memory has no second thread to give.
    return false;
}
