#include "threads.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "game.h"
#include "platform.h"
#include "play.h"

namespace {

struct helper_t {
    game_t* record;
    std::thread thread;
    int first_depth;
    uint64_t searches_seen;  // the search number when the helper was started
    iteration_result_t result;
};

// Written by the main thread only.
helper_t* helpers[MAX_CORES - 1];
int helper_count = 0;
int requested = 1;         // the count of the last "cores"
int applied = 1;           // the count the helpers were last started for
bool searching = false;    // between threads_start_search and threads_stop_search
bool exit_hook_set = false;

// Shared with the helpers, under the mutex.
std::mutex mutex;
std::condition_variable wake;  // a new search, or the end
std::condition_variable idle;  // the last helper has left the search
uint64_t search_number = 0;
int running = 0;  // helpers that have not yet left the current search
bool ending = false;

void helper_loop(helper_t* h)
{
    uint64_t seen = h->searches_seen;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return ending || search_number != seen; });
        if (ending)
            return;
        seen = search_number;
        lock.unlock();
        helper_think(h->record, h->first_depth, &h->result);
        lock.lock();
        if (--running == 0)
            idle.notify_all();
    }
}

// Sets every helper's stop flag and waits until all have left the search (at once when
// no search runs).
void stop_helpers()
{
    if (helper_count == 0)
        return;
    for (int i = 0; i < helper_count; i++)
        helpers[i]->record->search_aborted = true;
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [] { return running == 0; });
}

void end_helpers()
{
    stop_helpers();
    searching = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ending = true;
    }
    wake.notify_all();
    for (int i = 0; i < helper_count; i++) {
        helpers[i]->thread.join();
        game_free_record(helpers[i]->record);
        delete helpers[i];
        helpers[i] = nullptr;
    }
    helper_count = 0;
    std::lock_guard<std::mutex> lock(mutex);
    ending = false;
}

// Starts helpers up to cores - 1 in all; stops early when memory runs out, and starts none
// where the system has no threads.
void start_helpers(int cores)
{
    if (!threads_supported())
        return;
    if (!exit_hook_set) {
        // Helpers still waiting when the program ends are ended before the statics they use.
        std::atexit(threads_end);
        exit_hook_set = true;
    }
    while (helper_count < cores - 1) {
        game_t* record = game_new_record();
        helper_t* h = record ? new (std::nothrow) helper_t() : nullptr;
        if (!h) {
            game_free_record(record);
            return;
        }
        h->record = record;
        // Every second helper runs one ply ahead, so that they do not all walk the same tree.
        h->first_depth = helper_count % 2 == 0 ? 2 : 1;
        // Only searches handed out from now on are this helper's (the main thread alone
        // changes the number).
        h->searches_seen = search_number;
        h->thread = std::thread(helper_loop, h);
        helpers[helper_count++] = h;
    }
}

// Starts the helpers anew when the count has changed (once: a shortage of memory that left
// fewer helpers is not retried at every search).
void apply_count()
{
    if (requested == applied)
        return;
    applied = requested;
    end_helpers();
    if (requested > 1)
        start_helpers(requested);
}

}  // namespace

bool threads_set_cores(int cores)
{
    if (cores < 1 || cores > MAX_CORES)
        return false;
    requested = cores;
    if (!searching)
        apply_count();
    return true;
}

int threads_cores() { return requested; }

void threads_start_search(const game_t* game)
{
    searching = true;
    if (helper_count == 0)
        return;
    for (int i = 0; i < helper_count; i++) {
        game_copy_root(helpers[i]->record, game);
        helpers[i]->record->search_aborted = false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = helper_count;
        search_number++;
    }
    wake.notify_all();
}

void threads_stop_search()
{
    if (!searching)
        return;
    searching = false;
    stop_helpers();
    apply_count();
}

const iteration_result_t* threads_deeper_result(int depth)
{
    const iteration_result_t* deepest = nullptr;
    for (int i = 0; i < helper_count; i++) {
        const iteration_result_t* r = &helpers[i]->result;
        if (r->depth > depth && (!deepest || r->depth > deepest->depth))
            deepest = r;
    }
    return deepest;
}

uint64_t threads_helper_nodes()
{
    uint64_t nodes = 0;
    for (int i = 0; i < helper_count; i++)
        nodes += helpers[i]->record->nodes_visited;
    return nodes;
}

void threads_end()
{
    requested = applied = 1;
    end_helpers();
}
