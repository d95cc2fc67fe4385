#include "threads.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "game.h"
#include "hashtable.h"
#include "platform.h"
#include "play.h"
#include "search.h"

namespace {

struct helper_t {
    game_t* record;
    std::thread thread;
    int first_depth;
    uint64_t searches_seen;  // the search number when the helper was started
    iteration_result_t result;
    int index;                 // 1 for the first helper (the main thread is 0)
    uint64_t moves_published;  // the record's counts when it last published them
    uint64_t nodes_published;
};

// The helper running on this thread; null on every other.
thread_local helper_t* self = nullptr;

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
std::condition_variable resumed;  // the pause has ended, or the search is stopped
std::atomic<bool> paused{false};

// The helpers' counts of the running search, as published.
std::atomic<uint64_t> moves_now{0};
std::atomic<uint64_t> nodes_now{0};
// The main thread's node limit in the running search (0 = none) and its own moves as it last
// published them: a helper stops by itself once the threads' moves reach the limit, so that
// the helpers do not run on while the main thread is kept off its core.
std::atomic<uint64_t> move_limit{0};
std::atomic<uint64_t> main_moves{0};
// The main thread's depth limit, and whether a helper has completed it.
std::atomic<int> depth_goal{0};
std::atomic<bool> goal_reached{false};

void publish(helper_t* h)
{
    const game_t* r = h->record;
    moves_now.fetch_add(r->moves_searched - h->moves_published, std::memory_order_relaxed);
    nodes_now.fetch_add(r->nodes_visited - h->nodes_published, std::memory_order_relaxed);
    h->moves_published = r->moves_searched;
    h->nodes_published = r->nodes_visited;
}

void helper_loop(helper_t* h)
{
    uint64_t seen = h->searches_seen;
    self = h;
    tt_writer = h->index;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return ending || search_number != seen; });
        if (ending)
            return;
        seen = search_number;
        h->moves_published = h->nodes_published = 0;
        lock.unlock();
        helper_think(h->record, h->first_depth, &h->result);
        publish(h);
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
    resumed.notify_all();  // a paused helper sees its flag under the lock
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
    tt_shared = false;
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
        h->index = helper_count + 1;
        h->first_depth = 1;  // the iterations each skips set them apart
        // Only searches handed out from now on are this helper's (the main thread alone
        // changes the number).
        h->searches_seen = search_number;
        h->thread = std::thread(helper_loop, h);
        helpers[helper_count++] = h;
        tt_shared = true;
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

void threads_start_search(const game_t* game, int depth_limit)
{
    searching = true;
    depth_goal.store(depth_limit, std::memory_order_relaxed);
    goal_reached.store(false, std::memory_order_relaxed);
    move_limit.store(game->node_limit, std::memory_order_relaxed);
    main_moves.store(game->moves_searched, std::memory_order_relaxed);
    if (helper_count == 0)
        return;
    for (int i = 0; i < helper_count; i++) {
        game_copy_root(helpers[i]->record, game);
        helpers[i]->record->search_aborted = false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        paused = false;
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
    goal_reached.store(false, std::memory_order_relaxed);  // a think without helpers has no goal
    apply_count();
}

const iteration_result_t* threads_vote_among(const iteration_result_t* const results[], int n)
{
    if (n == 0)
        return nullptr;
    int lowest = results[0]->score;
    for (int i = 1; i < n; i++)
        if (results[i]->score < lowest)
            lowest = results[i]->score;
    int64_t votes[MAX_CORES];
    for (int i = 0; i < n; i++) {
        votes[i] = 0;
        for (int j = 0; j < n; j++)
            if (results[j]->move == results[i]->move)
                votes[i] += static_cast<int64_t>(results[j]->score - lowest + 14) * results[j]->depth;
    }
    int best = 0;
    for (int i = 1; i < n; i++) {
        const iteration_result_t* r = results[i];
        const iteration_result_t* b = results[best];
        const bool b_wins = b->score > MATE_RANGE, r_wins = r->score > MATE_RANGE;
        if (b_wins || r_wins) {
            if (r->score > b->score)
                best = i;  // a win, or a shorter one
        } else if (votes[i] > votes[best] || (votes[i] == votes[best] && r->depth > b->depth)) {
            best = i;
        }
    }
    return results[best];
}

const iteration_result_t* threads_vote(const iteration_result_t* main, int depth_limit)
{
    const iteration_result_t* results[MAX_CORES];
    int n = 0;
    if (main->depth > 0)
        results[n++] = main;
    for (int i = 0; i < helper_count; i++) {
        const iteration_result_t* r = &helpers[i]->result;
        if (r->depth > 0 && r->depth <= depth_limit && r->move)
            results[n++] = r;
    }
    return threads_vote_among(results, n);
}

uint64_t threads_helper_nodes()
{
    uint64_t nodes = 0;
    for (int i = 0; i < helper_count; i++)
        nodes += helpers[i]->record->nodes_visited;
    return nodes;
}

void threads_clear_counts()
{
    // The helpers are idle: nobody else writes the counts now.
    moves_now.store(0, std::memory_order_relaxed);
    nodes_now.store(0, std::memory_order_relaxed);
}

void threads_publish_main(uint64_t moves) { main_moves.store(moves, std::memory_order_relaxed); }

uint64_t threads_moves_now() { return moves_now.load(std::memory_order_relaxed); }
uint64_t threads_nodes_now() { return nodes_now.load(std::memory_order_relaxed); }

void threads_completed(int depth)
{
    if (depth >= depth_goal.load(std::memory_order_relaxed))
        goal_reached.store(true, std::memory_order_relaxed);
}

bool threads_goal_reached() { return goal_reached.load(std::memory_order_relaxed); }

void threads_poll(game_t* record)
{
    if (!self)
        return;
    publish(self);
    const uint64_t limit = move_limit.load(std::memory_order_relaxed);
    if (limit && moves_now.load(std::memory_order_relaxed) + main_moves.load(std::memory_order_relaxed) >= limit)
        record->search_aborted = true;
    if (!paused.load(std::memory_order_relaxed))
        return;
    std::unique_lock<std::mutex> lock(mutex);
    resumed.wait(lock, [&] { return !paused || record->search_aborted; });
}

void threads_pause(bool pause)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        paused = pause;
    }
    if (!pause)
        resumed.notify_all();
}

bool threads_skips_iteration(int d)
{
    if (!self)
        return false;
    // Helper k of each group of 2 + 4 + 6 + 8 = 20: the group's number is its cycle,
    // its place in the group the phase; it skips the iterations of every second cycle.
    static constexpr int cycle[20] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
    static constexpr int phase[20] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
    const int k = (self->index - 1) % 20;
    return (d + phase[k]) / cycle[k] % 2 != 0;
}

void threads_end()
{
    requested = applied = 1;
    end_helpers();
}
