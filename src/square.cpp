/*
 * Keeps heap-allocated square names for a given board size and turns square text into an index.
 */
#include "square.h"

#include <cstdlib>

char* square_names[128];

void init_square_names(int files, int ranks)
{
    // Static storage starts out null, so the first call has nothing to free.
    for (char*& name : square_names) {
        std::free(name);
        name = nullptr;
    }
    for (int rank = 0; rank < ranks; rank++)
        for (int file = 0; file < files; file++) {
            int index = file + 8 * rank;
            if (index >= 128)
                continue;
            char* name = static_cast<char*>(std::malloc(10));
            if (!name)
                continue;
            // "%c%d" of the file letter and the rank number, written out by hand.
            int n = 0, number = rank + 1;
            name[n++] = static_cast<char>('a' + file);
            if (number >= 10)
                name[n++] = static_cast<char>('0' + number / 10 % 10);
            name[n++] = static_cast<char>('0' + number % 10);
            name[n] = 0;
            square_names[index] = name;
        }
}

int parse_square(const char* text)
{
    // An empty string fails the first test before text[1] is read; text after the second character
    // is ignored, so "e4x" gives 28.
    if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8')
        return -1;
    return make_square(text[0] - 'a', text[1] - '1');
}
