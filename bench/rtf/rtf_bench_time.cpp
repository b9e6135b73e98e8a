// Runs a command several times and prints the best wall time in nanoseconds, the largest peak
// resident size in KiB and the processor time (user and system, all threads) of the best run in
// nanoseconds, measured around fork, exec and wait alone: timing a run with two calls of
// date(1) adds the start of another process to every figure, which is most of a short run.
// usage: rtf_bench_time RUNS OUTPUT COMMAND [ARGUMENT...]   (standard output goes to OUTPUT)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long nowNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: rtf_bench_time RUNS OUTPUT COMMAND [ARGUMENT...]\n");
        return 1;
    }
    const int runs = std::atoi(argv[1]);
    long long best = -1;
    long long bestCpu = 0;
    long maxRss = 0;
    for (int run = 0; run < (runs > 0 ? runs : 1); ++run) {
        const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) {
            std::fprintf(stderr, "rtf_bench_time: %s: %s\n", argv[2], std::strerror(errno));
            return 1;
        }
        const long long start = nowNanoseconds();
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out, STDOUT_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0)
                ::dup2(null, STDERR_FILENO);
            ::execvp(argv[3], argv + 3);
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        const pid_t waited = child > 0 ? ::wait4(child, &status, 0, &usage) : -1;
        const long long took = nowNanoseconds() - start;
        ::close(out);
        if (waited < 0) {
            std::fprintf(stderr, "rtf_bench_time: cannot run %s\n", argv[3]);
            return 1;
        }
        if (best < 0 || took < best) {
            best = took;
            const auto nanoseconds = [](const timeval &t) {
                return static_cast<long long>(t.tv_sec) * 1000000000LL + static_cast<long long>(t.tv_usec) * 1000LL;
            };
            bestCpu = nanoseconds(usage.ru_utime) + nanoseconds(usage.ru_stime);
        }
        if (usage.ru_maxrss > maxRss)
            maxRss = usage.ru_maxrss;
    }
    std::printf("%lld %ld %lld\n", best, maxRss, bestCpu);
    return 0;
}
