#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/household.h"
#include "bench/paired.h"
#include "session/app_state.h"
#include "session/user_store.h"

// The program started as a user starts it, on a run directory with a login
// password, until its login dialog "密码验证" is on the screen, against a Qt
// program that shows one empty dialog, until that is. Each process is watched
// from outside, on the X display it draws on (xvfb-run -a): the time from its
// spawn to the MapNotify of its window among the root's children; then it is
// ended. Households of 100,000 and 1,000,000 entries (QINGHE_BENCH_MILLION=0
// leaves out the million): the start-up backup looks at every table.

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qinghe::bench::Household;
using qinghe::bench::household;
using qinghe::bench::pairedRounds;
using qinghe::bench::secondsSince;
using qinghe::bench::Stopwatch;

// Told of every top-level window mapped on the display.
class MapWatcher {
  public:
    MapWatcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &events);
        name_ = atom("_NET_WM_NAME");
        utf8_ = atom("UTF8_STRING");
        xcb_flush(connection_);
    }
    ~MapWatcher() { xcb_disconnect(connection_); }
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    bool usable() const { return xcb_connection_has_error(connection_) == 0; }

    // Forgets what earlier processes mapped.
    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
    }

    // Waits until `child` maps a top-level window titled `title`; the time
    // since `start` when its MapNotify arrived, or -1 when the child ended or
    // ten seconds went by first.
    double waitForMap(const std::string& title, pid_t child, Stopwatch::time_point start) {
        pollfd display{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (secondsSince(start) < 10) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const double seconds = secondsSince(start);
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window =
                    mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
                std::free(event);
                if (mapped && titleOf(window) == title) return seconds;
            }
            if (!usable() || ::waitpid(child, nullptr, WNOHANG) == child) return -1;
            ::poll(&display, 1, 20);
        }
        return -1;
    }

  private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    std::string titleOf(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name_, utf8_, 0, 256), nullptr);
        std::string title;
        if (reply) {
            title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         std::size_t(xcb_get_property_value_length(reply)));
        }
        std::free(reply);
        return title;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t name_ = XCB_ATOM_NONE, utf8_ = XCB_ATOM_NONE;
};

// Asks the child to end, as a desktop session does, then makes sure it has.
void end(pid_t child) {
    ::kill(child, SIGTERM);
    for (int tries = 0; tries < 500; ++tries) {
        if (::waitpid(child, nullptr, WNOHANG) == child) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// Spawns `argv` (its output dropped) and times it until its window `title` is
// mapped; -1 when it never is.
double timeToWindow(MapWatcher& watcher, std::vector<std::string> arguments,
                    const std::string& title) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    watcher.drain();
    pid_t child = 0;
    const auto start = Stopwatch::now();
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    const double seconds = watcher.waitForMap(title, child, start);
    end(child);
    return seconds;
}

// The household's run directory as the program leaves it after its first
// start: the user store made, with the initial login password.
void prepare(Household& home) {
    static std::vector<const Household*> prepared;
    for (const Household* done : prepared) {
        if (done == &home) return;
    }
    qinghe::AppState state = home.newState();
    if (!qinghe::openUserStore(state)) qinghe::bench::fail("user store");
    static_cast<void>(state.tables.closeAll());
    prepared.push_back(&home);
}

void BM_LoginDialogAgainstEmptyDialog(benchmark::State& state) {
    MapWatcher watcher;
    if (!watcher.usable()) {
        state.SkipWithError("needs an X display: run under xvfb-run -a");
        return;
    }
    Household& home = household(static_cast<int>(state.range(0)));
    prepare(home);
    // Both on the X display; the program's caches (key streams, the ledger
    // list's figures) in the household's folder, not the user's.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("XDG_CACHE_HOME", (home.root() / "cache").c_str(), 1);
    const std::vector<std::string> program = {QINGHE_PROGRAM, "--data-dir", home.root().string()};
    const std::vector<std::string> empty = {QINGHE_EMPTY_DIALOG};
    auto ours = [&] { return timeToWindow(watcher, program, "密码验证"); };
    auto theirs = [&] { return timeToWindow(watcher, empty, "空白"); };
    // The first start of each makes the backup's first generation and the
    // caches, and brings both programs' files into memory.
    if (ours() < 0 || theirs() < 0) {
        state.SkipWithError("a program showed no window");
        return;
    }
    pairedRounds(state, ours, theirs);
}
BENCHMARK(BM_LoginDialogAgainstEmptyDialog)
    ->Apply(qinghe::bench::sizes)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
