// Non-blocking check for waiting input on standard input.
#pragma once

// True when standard input has something to deliver (a line on a pipe or terminal) or
// has ended or failed, so that the next read returns at once. Never consumes input.
bool input_waiting();
