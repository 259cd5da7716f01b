/*
 * Starts a program with posix_spawnp and waits for it, with no shell involved. Standard input
 * comes from /dev/null, and standard output and error go into temporary files named after the
 * process id and a run counter; those files are read back into the ProgramRun and then removed.
 * The environment is the caller's, with PATH replaced when one is given. FileSizeLimit lowers the
 * soft file size limit and ignores SIGXFSZ for as long as it lives. Programs started in that time
 * inherit both, so a write past the limit fails instead of killing the child.
 */
#include "runprogram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string buildDir() {
    const char* dir = std::getenv("OMBIX_BUILD_DIR");
    return dir ? dir : ".";
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // The soft limit cannot go above the hard one, so it is capped there. The hard limit is kept
    // as it was, so the destructor can raise the soft one back to its saved value.
    const rlimit limit{std::min(bytes, saved_.rlim_max), saved_.rlim_max};
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
}

ProgramRun runProgram(std::vector<std::string> args, const char* path, StandardOutput output) {
    // The counter and the pid together keep file names apart between runs in one process and
    // between test processes running at once.
    static std::atomic<int> runs{0};
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp ? tmp : "/tmp") + "/ombix_run_" + std::to_string(getpid()) + "_" +
                             std::to_string(runs++);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        // Every inherited PATH entry is dropped only when a replacement is given, so there is
        // exactly one PATH in the child's environment.
        if (path != nullptr && std::string(*e).rfind("PATH=", 0) == 0) continue;
        envStrings.emplace_back(*e);
    }
    if (path != nullptr) envStrings.push_back(std::string("PATH=") + path);
    std::vector<char*> env;
    for (std::string& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output == StandardOutput::closed) {
        posix_spawn_file_actions_addclose(&actions, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1,
                                         output == StandardOutput::full ? "/dev/full" : (base + ".out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, (base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ProgramRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A program killed by a signal leaves status at -1, as does a spawn that fails.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    // When standard output was /dev/full or closed, or the spawn failed, no .out file was written
    // and out comes back empty.
    run.out = readWholeFile(base + ".out");
    run.err = readWholeFile(base + ".err");
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return run;
}
