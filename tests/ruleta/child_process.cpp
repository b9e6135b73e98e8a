// Child-process plumbing shared by the whole-game tests.
#include "child_process.h"

#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

ChildResult run_child(const std::vector<std::string>& argv, const std::string& input,
                      const std::vector<std::string>& environment, int seconds)
{
    const SeparateRunResult run = runProcessWithInput(argv, environment, input, std::chrono::seconds(seconds));
    ChildResult result;
    result.out = run.out;
    result.err = run.err;
    result.status = run.status.value_or(-1);
    result.timed_out = !run.status;
    return result;
}

ChildResult run_game_at(const std::string& frozen, const std::string& input, int seconds)
{
    // The sanitizer runtime insists on being first in the link order; libfaketime is preloaded
    // ahead of it, which is harmless here.
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* old = std::getenv("ASAN_OPTIONS")) {
        asan += std::string(":") + old;
    }
    // An absolute time in FAKETIME freezes the clock there.
    return run_child({RULETA_EXE}, input,
                     {"TZ=UTC", asan, "LD_PRELOAD=" FAKETIME_LIBRARY, "FAKETIME=" + frozen}, seconds);
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
