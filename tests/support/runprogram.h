// Runs a program the way a user would, for the end-to-end tests and benchmarks: its arguments as
// given (no shell), standard input from /dev/null, standard output and error into files that are
// read back, and its exit status.
#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it could not start or did not exit normally
    std::string out;
    std::string err;
    double seconds = 0.0;
};

// Where the program's standard output goes: into a file read back (`out`), to /dev/full, where
// every write fails, or nowhere: closed (`>&-`), so that the next descriptor opened is 1.
enum class StandardOutput { captured, full, closed };

// `path`, when given, replaces PATH in the program's environment.
ProgramRun runProgram(std::vector<std::string> args, const char* path = nullptr,
                      StandardOutput output = StandardOutput::captured);

// A disk that fills up: every file written from here on (by this process and the programs it
// starts) stops growing at `bytes`, and a write past that fails (EFBIG, like ENOSPC on a full
// disk, with SIGXFSZ ignored). Set while the record lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return set_; }

private:
    rlimit saved_{};
    bool set_ = false;
    void (*handler_)(int) = nullptr;
};

std::string readWholeFile(const std::string& path);

// The build tree's top, from OMBIX_BUILD_DIR (set for every test by CTest), else ".".
std::string buildDir();
