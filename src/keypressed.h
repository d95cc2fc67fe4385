// Non-blocking check for waiting input on standard input.
#pragma once

// True when standard input has something to deliver (a line on a pipe or terminal) or
// has ended or failed, so that the next read returns at once. Never consumes input.
bool input_waiting();

// Waits up to ms milliseconds for input (or its end) on standard input.
void input_wait(int ms);
