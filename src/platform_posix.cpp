// The platform layer on Linux and other POSIX systems.
#include "platform.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

void set_binary_streams()
{
    // POSIX streams never translate line ends.
}

bool input_waiting()
{
    // Standard input is unbuffered, so every byte the program has not read yet is still
    // in the pipe or terminal and poll sees it.
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int n = poll(&fd, 1, 0);
    if (n < 0)
        return true;  // a failed query: let the reader find the end of input
    if (n == 0)
        return false;
    return (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void input_wait(int ms)
{
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    poll(&fd, 1, ms);
}

uint64_t now_us()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint64_t physical_memory_bytes()
{
    long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

bool threads_supported() { return true; }
