// The engine's version, the description of the build, and the command-line options that
// answer without starting the protocol (--help, --version).
#pragma once

// The version number, as in "Tarnwick 1.1".
extern const char* const engine_version;
// The version, the day of the build and the build kind: "1.1 [2026-12-25] (x86_64 portable)".
extern const char* const engine_build_text;

// Serves the command line when it asks for help or the version, or holds an unknown
// argument: returns the exit status (0 after --help or --version, 2 after printing the
// usage on standard error). Returns -1 when the engine is to go on: no argument, or a
// subcommand (perft, bench) that the caller runs.
int serve_info_options(int argc, char** argv);
