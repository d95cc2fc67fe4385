// What the engine needs of the operating system, behind one small interface: the input
// check, a monotonic clock, binary standard streams and the size of physical memory.
// platform_posix.cpp serves Linux and other POSIX systems, platform_windows.cpp Windows,
// platform_web.cpp the WebAssembly build (a Web Worker of the page, or Node.js);
// the build compiles the one that fits.
#pragma once

#include <cstdint>

// Puts standard input, output and error into binary mode, so that lines leave ending in a
// bare LF and no byte of the input ends it early. Called once at start-up, before any
// reading or writing. (Nothing to do on POSIX systems.)
void set_binary_streams();

// True when standard input has something to deliver (a line or a part of one on a pipe, a
// key pressed on a console or terminal) or has ended or failed, so that the next read
// returns at once. Never consumes input. Standard input is looked up afresh on every call.
bool input_waiting();

// Waits up to ms milliseconds for input (or its end) on standard input; returns early when
// some arrives. Sleeps rather than spins.
void input_wait(int ms);

// Microseconds of a monotonic clock (only differences are used): a change of the wall
// clock during a search neither shortens nor stretches it.
uint64_t now_us();

// Bytes of physical memory the machine has; 0 when the system does not tell.
uint64_t physical_memory_bytes();

// False where the program runs on one thread only (the WebAssembly build): the parallel
// search then starts no helpers.
bool threads_supported();
