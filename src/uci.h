// The UCI protocol driver: a second front end beside the XBoard one, on the same game,
// search, clock and output code. A session speaks UCI when its first command is "uci".
#pragma once

// Whether a first input line asks for the UCI protocol ("uci", blanks around it allowed).
bool uci_requested(const char* line);

// Serves the rest of a session in UCI, after its "uci" line; returns the exit status.
// Expects the protocol driver's start-up (tables, output buffer, unbuffered streams).
int uci_main();
