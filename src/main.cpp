/*
 * Passes the command line to xboard_main, whose result becomes the exit status.
 */
#include "xboard.h"

int main(int argc, char** argv) { return xboard_main(argc, argv); }
