// The protocol driver: program entry, command loop, command set, engine turn, and the
// commands served while a search runs.
#pragma once

#include <cstddef>


struct game_t;

// The longest line the protocol drivers read or write, its terminating NUL included.
inline constexpr size_t PROTOCOL_LINE_BYTES = 65536;

// printf-like protocol output on standard output (one buffer of PROTOCOL_LINE_BYTES).
int protocol_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, with "telluser " in front.
int protocol_telluser(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Input hooks: each reads at most one waiting line; non-zero stops the current search.
int think_input_hook(game_t* game);
int analyse_input_hook(game_t* game);
int ponder_input_hook(game_t* game);

// Prints the move the thinking driver has just played.
void send_engine_move(const game_t* game);

// Start-up of the protocol driver: tables, output hooks, unbuffered streams, no game.
void protocol_start();
// Serves one input line as the command loop does (dispatch, engine turn, move list refresh).
void protocol_serve_line(char* text);
// Destroys the current game.
void protocol_end();
// Caps the depth limit of every think (for test harnesses); 0 removes the cap.
void protocol_set_depth_cap(int depth);

int xboard_main(int argc, char** argv);
