// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up benchmark: how long the program takes from process start until its
// window is on the screen and its event loop answers, and how much memory the
// process holds at its peak, next to three floors of the same toolkit: a twin
// of the program's window with the same controls and no logic (the floor for
// this window), a window with one label in the program's font (the floor for
// any window that draws text) and a bare window.
//
//   startup_bench <Veskal> <same_controls_window> <one_label_window> <bare_window> [runs]
//
// The last two are floors and may be other programs (a floor outside this
// tree, such as notepad.exe under Wine). The four programs take turns, one
// run each per round, so that a change in the machine's load falls on all of
// them alike.
//
// Runs everything on a private Xvfb display. "Ready" is the moment the
// window's owner answers a _NET_WM_PING sent right after the window was
// mapped: the window is shown and the event loop takes input. "First paint"
// is the first damage (the X DAMAGE extension) to the top-level window after
// it was mapped: the moment its first picture reached the screen. Both are
// taken from outside, from the X server's events. Peak memory is the
// process's maximum resident set size as reported when it exits (it is
// closed by WM_DELETE_WINDOW, as a window manager would). CPU time is the
// process's user and system time over its whole run, start to end: on a
// machine shared with other work it moves much less than the wall clock.
//
// A program whose name ends in ".exe" is started with Wine (`wine`, from
// PATH, in the bench's own environment: WINEPREFIX and the like are passed
// on), so that a Windows build can be measured the same way; its window is
// Wine's X window.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t xServer = 0;    // ended on every way out
fs::path benchFolder; // removed on every way out

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "startup_bench: %s\n", what.c_str());
    if (xServer > 0)
        kill(xServer, SIGTERM);
    if (!benchFolder.empty())
        fs::remove_all(benchFolder);
    std::exit(1);
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0)
        die("cannot start " + args[0]);
    return pid;
}

// The environment for the measured programs: ours, on the bench's display.
std::vector<std::string> childEnvironment(const std::string& display, const std::string& runtime) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("DISPLAY=") || entry.starts_with("QT_QPA_PLATFORM=") ||
            entry.starts_with("XDG_RUNTIME_DIR="))
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    return env;
}

// Starts Xvfb on the first free display and returns its name.
std::string startXvfb() {
    int fds[2];
    if (pipe(fds) != 0)
        die("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Its notes on displays already taken say nothing about the figures.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    xServer = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp"},
                    {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")},
                    &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        die("Xvfb did not report a display");
    return ":" + number;
}

class Display {
public:
    explicit Display(const std::string& name) {
        conn_ = xcb_connect(name.c_str(), nullptr);
        if (xcb_connection_has_error(conn_))
            die("cannot connect to " + name);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        // Substructure: windows being mapped. Structure: the toolkit sends its
        // ping answers to the root window with that mask.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        protocols_ = atom("WM_PROTOCOLS");
        ping_ = atom("_NET_WM_PING");
        delete_ = atom("WM_DELETE_WINDOW");
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(conn_, &xcb_damage_id);
        if (!damage || !damage->present)
            die("the X server has no DAMAGE extension");
        damageNotify_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            conn_,
            xcb_damage_query_version(conn_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
    }
    ~Display() { xcb_disconnect(conn_); }

    // Waits for the next top-level window to be mapped. Every top-level
    // window is watched for damage from its creation on, so that none of its
    // drawing after the map can come before the watch.
    std::optional<xcb_window_t> waitForMap(int timeoutMs) {
        std::optional<xcb_window_t> mapped;
        waitFor(timeoutMs, [&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) == XCB_CREATE_NOTIFY) {
                watchDamage(reinterpret_cast<xcb_create_notify_event_t*>(e)->window);
                return false;
            }
            if ((e->response_type & 0x7f) != XCB_MAP_NOTIFY)
                return false;
            auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
            if (map->override_redirect)
                return false;
            mapped = map->window;
            return true;
        });
        return mapped;
    }

    struct Moments {
        std::optional<Clock::time_point> ready, painted;
    };

    // Pings the owner of a window that has just been mapped, and waits both
    // for its answer on the root window and for the first damage to the
    // window, whichever comes first; the moment each event was read.
    Moments pingAndWaitForPaint(xcb_window_t window, int timeoutMs) {
        Moments moments;
        send(window, ping_, window);
        waitFor(timeoutMs, [&](xcb_generic_event_t* e) {
            const auto type = e->response_type & 0x7f;
            if (type == damageNotify_) {
                if (reinterpret_cast<xcb_damage_notify_event_t*>(e)->drawable == window &&
                    !moments.painted)
                    moments.painted = Clock::now();
            } else if (type == XCB_CLIENT_MESSAGE) {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                if (m->type == protocols_ && m->data.data32[0] == ping_ &&
                    m->data.data32[2] == window && !moments.ready)
                    moments.ready = Clock::now();
            } else if (type == XCB_CREATE_NOTIFY) {
                watchDamage(reinterpret_cast<xcb_create_notify_event_t*>(e)->window);
            }
            return moments.ready && moments.painted;
        });
        return moments;
    }

    void requestClose(xcb_window_t window) {
        send(window, delete_, window);
        xcb_flush(conn_);
    }

private:
    // Damage reported as rectangles, every one: the first after the map is
    // the one that counts. The server drops the watch with the window.
    void watchDamage(xcb_window_t window) {
        xcb_damage_create(conn_, xcb_generate_id(conn_), window,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(conn_);
    }

    xcb_atom_t atom(const char* name) {
        auto cookie = xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(conn_, cookie, nullptr), &std::free);
        if (!reply)
            die(std::string("cannot intern ") + name);
        return reply->atom;
    }

    void send(xcb_window_t window, xcb_atom_t protocol, xcb_window_t subject) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = protocol;
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = subject;
        xcb_send_event(conn_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(conn_);
    }

    template <typename Match> bool waitFor(int timeoutMs, Match match) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
                const bool hit = match(e);
                std::free(e);
                if (hit)
                    return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0)
                return false;
            pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
        }
    }

    xcb_connection_t* conn_;
    xcb_window_t root_;
    xcb_atom_t protocols_, ping_, delete_;
    uint8_t damageNotify_ = 0;
};

struct Usage {
    long peakKb;
    double cpuMs;
};

struct Run {
    double readyMs;
    double paintMs;
    Usage usage;
};

double milliseconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Peak memory and CPU time of a child that should end within timeoutMs.
Usage reap(pid_t pid, int timeoutMs, const std::string& program) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            die(program + " did not end when its window was closed");
        }
        usleep(2000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(program + " ended abnormally (" +
            (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                               : "signal " + std::to_string(WTERMSIG(status))) +
            ")");
    return {usage.ru_maxrss, milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime)};
}

std::vector<std::string> command(const std::string& program) {
    if (program.ends_with(".exe"))
        return {"wine", program};
    return {program};
}

Run measure(Display& display, const std::string& program, const std::vector<std::string>& env) {
    const auto start = Clock::now();
    const pid_t pid = spawn(command(program), env);
    const auto window = display.waitForMap(20000);
    const auto moments = window ? display.pingAndWaitForPaint(*window, 20000) : Display::Moments{};
    if (!moments.ready || !moments.painted) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        die(program + (moments.ready ? " showed a window that was never painted"
                                     : " did not show a window that answers"));
    }
    const auto since = [start](Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - start).count();
    };
    display.requestClose(*window);
    return {since(*moments.ready), since(*moments.painted), reap(pid, 10000, program)};
}

template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
} // namespace

struct Program {
    std::string title;
    std::string path; // the copy in the bench folder
    std::vector<double> ms;
    std::vector<double> paintMs;
    std::vector<long> kb;
    std::vector<double> cpuMs;
};

// The name a program goes by in the tables: the floors by what they are,
// anything else (notepad.exe under Wine, say) by its file name.
std::string titleOf(const fs::path& program) {
    const std::string stem = program.stem().string();
    if (stem == "same_controls_window")
        return "same controls";
    if (stem == "one_label_window")
        return "one-label window";
    if (stem == "bare_window")
        return "bare window";
    return stem;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s <Veskal> <same_controls_window> <one_label_window> <bare_window> "
                     "[runs]\n",
                     argv[0]);
        return 2;
    }
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 15;

    // The programs run from a fresh folder; the program's settings file is
    // written there by the warm-up run and read back by every measured one.
    char folderTemplate[] = "/tmp/veskal-bench.XXXXXX";
    if (!mkdtemp(folderTemplate))
        die("mkdtemp");
    const fs::path folder = benchFolder = folderTemplate;
    std::vector<Program> programs;
    try {
        for (int i = 1; i <= 4; ++i) {
            const fs::path given = argv[i];
            const fs::path copy = folder / given.filename();
            fs::copy_file(given, copy);
            programs.push_back({titleOf(given), copy.string(), {}, {}, {}, {}});
        }
    } catch (const fs::filesystem_error& failure) {
        die(failure.what());
    }
    fs::create_directory(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);

    const std::string name = startXvfb();
    {
        Display display(name);
        const auto env = childEnvironment(name, (folder / "runtime").string());

        for (const Program& p : programs) // warm-up: caches, and the settings file
            measure(display, p.path, env);
        for (int i = 0; i < runs; ++i)
            for (Program& p : programs) {
                const Run r = measure(display, p.path, env);
                p.ms.push_back(r.readyMs);
                p.paintMs.push_back(r.paintMs);
                p.kb.push_back(r.usage.peakKb);
                p.cpuMs.push_back(r.usage.cpuMs);
            }

        std::printf("Start-up, median of %d runs (Xvfb %s): to a window ready for input, and to\n"
                    "its first paint\n",
                    runs, name.c_str());
        std::printf("%-18s %12s %18s %20s %14s\n", "", "ready (ms)", "first paint (ms)",
                    "peak resident (MB)", "CPU time (ms)");
        for (const Program& p : programs)
            std::printf("%-18s %12.1f %18.1f %20.1f %14.1f\n", p.title.c_str(), median(p.ms),
                        median(p.paintMs), static_cast<double>(median(p.kb)) / 1024.0,
                        median(p.cpuMs));

        // How the two moments lie to each other, run by run.
        std::printf("\n%-18s %28s %24s\n", "", "first paint - ready (ms)", "runs ready first");
        for (const Program& p : programs) {
            std::vector<double> gaps;
            int readyFirst = 0;
            for (std::size_t i = 0; i < p.ms.size(); ++i) {
                gaps.push_back(p.paintMs[i] - p.ms[i]);
                readyFirst += p.ms[i] < p.paintMs[i] ? 1 : 0;
            }
            std::printf("%-18s %28.1f %18d of %d\n", p.title.c_str(), median(gaps), readyFirst,
                        runs);
        }

        const Program& veskal = programs[0];
        std::printf("\n%-18s %12s %18s %20s %16s\n", "Veskal against", "ready (goal)",
                    "first paint (goal)", "peak resident (goal)", "CPU time (goal)");
        const auto ratios = [&](const Program& floor, const char* goal) {
            std::printf("%-18s %5.2f %6s %11.2f %6s %13.2f %6s %9.2f %6s\n", floor.title.c_str(),
                        median(veskal.ms) / median(floor.ms), goal,
                        median(veskal.paintMs) / median(floor.paintMs), goal,
                        static_cast<double>(median(veskal.kb)) /
                            static_cast<double>(median(floor.kb)),
                        goal, median(veskal.cpuMs) / median(floor.cpuMs), goal);
        };
        ratios(programs[1], "(1.10)");
        ratios(programs[2], "");
        ratios(programs[3], "");
    }
    kill(xServer, SIGTERM);
    waitpid(xServer, nullptr, 0);
    fs::remove_all(folder);
    return 0;
}
