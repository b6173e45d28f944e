#include "cli/stop.h"

#include <atomic>

namespace veltra::cli {
namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

bool stop_requested() { return g_stop.load(); }
void request_stop() { g_stop.store(true); }
void clear_stop() { g_stop.store(false); }
bool request_stop_again() { return g_stop.exchange(true); }

const char kStopNote[] = "\nveltra: stopping: no new exchange starts; press Ctrl-C again to quit at once\n";

}  // namespace veltra::cli
