// The command-line subcommands: perft (move-path counts) and bench (the node signature).
#pragma once

// tarnwick perft DEPTH [--variant V] [--fen FEN] [--moves "M1 M2"] [--divide]: counts the
// legal move sequences of DEPTH plies (per root move with --divide). argv[2] is DEPTH.
// Returns the exit status.
int perft_command(int argc, char** argv);

// The depth of a bench without one; each bench position has its own depth at it.
inline constexpr int BENCH_DEPTH = 6;

// Searches a fixed set of positions, each to its own depth moved by depth - BENCH_DEPTH, with
// that many threads, and prints the nodes of each, the node signature (with one thread, the
// signature of the search) and the speed.
int bench_command(int depth, int threads = 1);
