#include "keypressed.h"

#include <poll.h>
#include <unistd.h>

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
