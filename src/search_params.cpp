/*
 * Expands one parameter list into a table of names and ranges and, in a tuning build, into
 * variables and a parallel array of their addresses, through which values are set and read.
 */
#include "search_params.h"

#include <cstring>

namespace search_params {

#ifdef TARNWICK_TUNE
#define TARNWICK_PARAM_DEFINE(name, value, lowest, highest) int name = value;
TARNWICK_SEARCH_PARAMS(TARNWICK_PARAM_DEFINE)
#undef TARNWICK_PARAM_DEFINE
#endif

#define TARNWICK_PARAM_INFO(name, value, lowest, highest) {#name, value, lowest, highest},
const param_info_t table[] = {TARNWICK_SEARCH_PARAMS(TARNWICK_PARAM_INFO)};
#undef TARNWICK_PARAM_INFO
const int count = static_cast<int>(sizeof table / sizeof table[0]);

namespace {
#ifdef TARNWICK_TUNE
#define TARNWICK_PARAM_ADDRESS(name, value, lowest, highest) &name,
int* const variables[] = {TARNWICK_SEARCH_PARAMS(TARNWICK_PARAM_ADDRESS)};
#undef TARNWICK_PARAM_ADDRESS
#endif
}  // namespace

bool set(const char* name, int value)
{
#ifdef TARNWICK_TUNE
    for (int i = 0; i < count; i++) {
        if (std::strcmp(table[i].name, name) != 0)
            continue;
        // Both bounds are allowed: lmr_base takes 0 and 200, but 201 leaves it unchanged.
        if (value < table[i].lowest || value > table[i].highest)
            return false;
        *variables[i] = value;
        search_init();
        return true;
    }
#else
    (void)name;
    (void)value;
#endif
    return false;
}

// The index is not checked, so the caller must keep it from 0 to count - 1.
int get(int index)
{
#ifdef TARNWICK_TUNE
    return *variables[index];
#else
    return table[index].value;
#endif
}

}  // namespace search_params
