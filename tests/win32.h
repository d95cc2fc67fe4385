// windows.h for the test programs, without the macros of its that clash with names in the
// engine's headers (near, far, min, max). Include it on Windows only.
#pragma once

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef near
#undef far
