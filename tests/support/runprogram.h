// Runs a program the way a user would, for the end-to-end tests and benchmarks: its arguments as
// given (no shell), standard input from /dev/null, standard output and error into files that are
// read back, and its exit status.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it could not start or did not exit normally
    std::string out;
    std::string err;
    double seconds = 0.0;
};

// `path`, when given, replaces PATH in the program's environment.
ProgramRun runProgram(std::vector<std::string> args, const char* path = nullptr);

std::string readWholeFile(const std::string& path);

// The build tree's top, from OMBIX_BUILD_DIR (set for every test by CTest), else ".".
std::string buildDir();
