// Runs a program as a child process with scripted standard input, collecting what it writes, with a
// hard time limit so that a game that hangs fails its test instead of stalling the run.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
    std::string out;   // everything written to standard output
    std::string err;   // everything written to standard error
    int status = -1;   // wait status as waitpid reports it
    bool timed_out = false;
};

// Starts argv[0] (searched in PATH) with the given arguments, feeds it `input` through a pipe and
// closes the pipe, reads its output through pipes until it exits. Extra "NAME=value" entries are
// added to the child's environment. A child still running after `seconds` is killed.
ChildResult run_child(const std::vector<std::string>& argv, const std::string& input,
                      const std::vector<std::string>& environment, int seconds);

// Runs the built game under libfaketime with the clock frozen at `frozen` (UTC, "YYYY-MM-DD hh:mm:ss").
ChildResult run_game_at(const std::string& frozen, const std::string& input, int seconds = 20);

// Reads a whole file; fails the current test if it cannot be read.
std::string read_file(const std::string& path);
