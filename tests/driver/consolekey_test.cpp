// The console key wait of a failed music start, with standard input as a run without a console can
// have it: it takes one byte when there is one and gives up at the end or on an error, never spinning.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"

namespace {

// Runs the wait in a child whose standard input `setUp` arranged; the child's status is what is left
// to read on that input afterwards (up to 100 bytes), or -1 when it is still waiting after ten seconds.
int bytesLeftAfterTheWait(const std::function<void()>& setUp) {
    const pid_t child = fork();
    if (child == 0) {
        setUp();
        waitForConsoleKey();
        char rest[100];
        const ssize_t n = read(STDIN_FILENO, rest, sizeof rest);
        _exit(n > 0 ? static_cast<int>(n) : 0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Standard input as the read end of a pipe holding `bytes`, its write end closed.
void pipeHolding(const std::string& bytes) {
    int ends[2];
    if (pipe(ends) != 0) _exit(99);
    if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(99);
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
}

void openAsInput(const char* path, int flags) {
    const int fd = open(path, flags);
    if (fd < 0) _exit(99);
    dup2(fd, STDIN_FILENO);
    close(fd);
}

TEST(ConsoleKey, TakesOneByteOrGivesUpAtTheEndOrOnAnError) {
    struct Case {
        const char* input;
        std::function<void()> setUp;
        int bytesLeft;
    };
    const std::vector<Case> cases = {
        {"closed", [] { close(STDIN_FILENO); }, 0},
        {"/dev/null", [] { openAsInput("/dev/null", O_RDONLY); }, 0},
        {"a directory", [] { openAsInput("/", O_RDONLY | O_DIRECTORY); }, 0},
        {"a pipe at its end", [] { pipeHolding(""); }, 0},
        {"a pipe holding three bytes", [] { pipeHolding("abc"); }, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytesLeftAfterTheWait(c.setUp), c.bytesLeft) << "standard input " << c.input;
    }
}

}  // namespace
