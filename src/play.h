// The thinking driver: iterative deepening with its thinking output, pondering,
// analysis, principal-variation printing and the bench command.
#pragma once

#include <cstdint>

struct game_t;

// The root had no legal move and the side to move was in check.
extern bool side_mated;

// Why the last think found the game over (it returned false), in the order the rules rank
// them: no legal move first, then the fifty-move rule, then the third occurrence.
enum game_end_e { GAME_NOT_OVER, GAME_CHECKMATE, GAME_STALEMATE, GAME_FIFTY_MOVES, GAME_REPETITION };
extern game_end_e game_end;
// The result of the current position is forced (one legal move, or a mate found).
extern bool analysis_done;

// Chooses and (unless analysing) plays the engine's move. Returns false without
// playing when the game is over (game_end tells why): no legal move, the fifty-move rule,
// or the third occurrence of the position in full.
bool think(game_t* game, int depth_limit);

// Thinks on the opponent's time after the expected reply; the board is the same after.
bool ponder_driver(game_t* game);

// Analyses the current position until analysis mode ends.
bool analyse_driver(game_t* game);

// Writes the root principal variation in short form with move numbers.
void print_pv_line(game_t* game);

// Searches a fixed set of positions to a fixed depth and prints the node signature.
int bench_command(int depth);
