// Times how long a program takes from its start until its first top-level window is mapped, and
// how much memory it holds at its peak by then, for several programs run alternately on one
// private Xvfb server. Prints figures only.
//
// Usage: guide_startup_bench RUNS NAME=PROGRAM [NAME=PROGRAM...]
// The first program is the one measured; the ratios compare it with each of the others.
#include "process.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Program {
    std::string name;
    std::string path;
    std::vector<double> milliseconds;
    std::vector<long> peakKilobytes;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Waits for the first map of a window that is not override-redirect; false after `timeout`.
bool waitForMap(Display *display, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xany.send_event && !event.xmap.override_redirect)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd waiting = {ConnectionNumber(display), POLLIN, 0};
        poll(&waiting, 1, static_cast<int>(left.count()));
    }
}

// One run: start, wait for the map, give the box a moment to paint, then end the program and
// read its peak resident size. Returns false when the program did not map a window in time.
bool measure(Display *display, const std::string &displayName, const std::string &runtimeDir, Program &program)
{
    XSync(display, False);
    while (XPending(display)) {
        XEvent stale;
        XNextEvent(display, &stale);
    }
    const auto start = std::chrono::steady_clock::now();
    const Spawned child = spawnProcess({program.path}, {"DISPLAY=" + displayName, "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtimeDir}, false);
    const bool mapped = waitForMap(display, std::chrono::seconds(30));
    const auto end = std::chrono::steady_clock::now();
    usleep(200 * 1000);
    kill(child.pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(child.pid, &status, 0, &usage);
    if (!mapped)
        return false;
    program.milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    program.peakKilobytes.push_back(usage.ru_maxrss);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: guide_startup_bench RUNS NAME=PROGRAM [NAME=PROGRAM...]\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<Program> programs;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t equals = arg.find('=');
        programs.push_back({arg.substr(0, equals), equals == std::string::npos ? arg : arg.substr(equals + 1), {}, {}});
    }

    char runtimeTemplate[] = "/tmp/guide-bench-XXXXXX";
    const std::string runtimeDir = mkdtemp(runtimeTemplate) ? runtimeTemplate : "/tmp";

    const Announced xvfb = spawnAnnouncing({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                                           {}, std::chrono::seconds(30));
    const Spawned &server = xvfb.process;
    const std::string &number = xvfb.line;
    const std::string displayName = ":" + number;
    Display *display = number.empty() ? nullptr : XOpenDisplay(displayName.c_str());
    if (!display) {
        std::fprintf(stderr, "guide_startup_bench: Xvfb did not start\n");
        killProcess(server.pid);
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    // One unmeasured round first, so that every measured run finds the same warm file caches.
    for (Program &program : programs) {
        Program scratch = program;
        measure(display, displayName, runtimeDir, scratch);
    }
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        for (Program &program : programs)
            failures += measure(display, displayName, runtimeDir, program) ? 0 : 1;
    }
    XCloseDisplay(display);
    kill(server.pid, SIGTERM);
    waitForExit(server.pid, std::chrono::seconds(5));
    killProcess(server.pid);

    if (runtimeDir != "/tmp")
        rmdir(runtimeDir.c_str());

    std::printf("start until the first window is mapped, and peak resident memory, %d runs each:\n", runs);
    std::printf("  %-18s %10s %10s %10s %14s\n", "program", "median ms", "min ms", "max ms", "median peak KB");
    for (const Program &program : programs) {
        std::vector<double> peaks(program.peakKilobytes.begin(), program.peakKilobytes.end());
        std::printf("  %-18s %10.1f %10.1f %10.1f %14.0f\n", program.name.c_str(), median(program.milliseconds),
                    program.milliseconds.empty() ? 0 : *std::min_element(program.milliseconds.begin(), program.milliseconds.end()),
                    program.milliseconds.empty() ? 0 : *std::max_element(program.milliseconds.begin(), program.milliseconds.end()),
                    median(peaks));
    }
    for (std::size_t i = 1; i < programs.size(); ++i) {
        std::vector<double> firstPeaks(programs[0].peakKilobytes.begin(), programs[0].peakKilobytes.end());
        std::vector<double> otherPeaks(programs[i].peakKilobytes.begin(), programs[i].peakKilobytes.end());
        std::printf("  %s / %s: time %.2fx, peak memory %.2fx\n", programs[0].name.c_str(), programs[i].name.c_str(),
                    median(programs[0].milliseconds) / median(programs[i].milliseconds),
                    median(firstPeaks) / median(otherPeaks));
    }
    if (failures)
        std::printf("  %d runs mapped no window within 30 s and were left out\n", failures);
    return 0;
}
