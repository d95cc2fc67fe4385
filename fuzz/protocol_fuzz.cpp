// Fuzz target: the protocol line handler on a live game. Each input is a sequence of
// lines served one by one. Standard input is a silent pipe, so no search is ever
// interrupted, and every think is capped at a small depth.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "xboard.h"

namespace {

char line[70000];

// Lines that would end the process or wait for input that never comes.
bool skipped(const char* text)
{
    static const char* const words[] = {"quit", "analy", "hard", "ponder on", "memory", "pause", "readfen", "readepd"};
    for (const char* w : words)
        if (std::strstr(text, w))
            return true;
    return false;
}

void serve(const char* text)
{
    size_t n = std::strlen(text);
    if (n >= sizeof line)
        n = sizeof line - 1;
    std::memcpy(line, text, n);
    line[n] = 0;
    protocol_serve_line(line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    int fds[2];
    if (pipe(fds) == 0) {
        dup2(fds[0], STDIN_FILENO);  // the write end stays open and silent
    }
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0)
        dup2(null_fd, STDOUT_FILENO);
    protocol_start();
    protocol_set_depth_cap(2);
    serve("memory 1");  // small tables keep every "new" cheap
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 100000)
        return 0;
    serve("new");
    serve("sd 2");
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        size_t n = nl ? static_cast<size_t>(nl - p) : static_cast<size_t>(end - p);
        char buf[4096];
        size_t k = n < sizeof buf - 1 ? n : sizeof buf - 1;
        std::memcpy(buf, p, k);
        buf[k] = 0;
        if (!skipped(buf))
            serve(buf);
        p += n + 1;
    }
    return 0;
}
