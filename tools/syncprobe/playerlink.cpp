/*
 * Runs the player half as a child process joined by two pipes, hands it the click track in a
 * temporary file and reads back the clicks and flashes it reports. A clock pair is taken before
 * and after the play from timed "clock" round trips, and the flashes' times are moved onto this
 * process's clock by drawing the offset straight between the two pairs. start must come before any
 * ask or answer, and finish closes the pipes so that the child sees the end of its input before it
 * is waited for.
 */
#include "playerlink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int clockTrips = 16;  // round trips a pair is taken from: the quickest says the most

// The child's pid and its stream ends: `to` writes its standard input, `from` reads its standard
// output; -1 and null mean none.
struct Player {
    pid_t pid = -1;
    FILE* to = nullptr;
    FILE* from = nullptr;
};

// Both pipes are close-on-exec, so the child keeps only the ends dup2 puts on its standard input
// and output; a child that cannot exec exits with 127.
bool start(const std::vector<std::string>& argv, Player* p, std::string* why) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return *why = "no pipe", false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return *why = "no pipe", false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    p->pid = fork();
    if (p->pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execvp(args[0], args.data());
        std::fprintf(stderr, "ombix-syncprobe: cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    // The child's ends are closed whether or not the fork worked, so that closing `to` later is
    // what gives the child the end of its input.
    close(in[0]);
    close(out[1]);
    if (p->pid < 0) {
        close(in[1]);
        close(out[0]);
        return *why = "cannot start the player", false;
    }
    p->to = fdopen(in[1], "w");
    p->from = fdopen(out[0], "r");
    return true;
}

// Ends the player: its input closed, it ends of itself.
void finish(Player* p) {
    if (p->to != nullptr) std::fclose(p->to);
    if (p->from != nullptr) std::fclose(p->from);
    // Waited for only after its input is closed, since the child ends only then; waiting first
    // would hang.
    if (p->pid > 0) waitpid(p->pid, nullptr, 0);
    *p = Player{};
}

// Flushed at once, since the answer is read straight after and would otherwise never come.
bool ask(Player* p, const std::string& request) {
    return std::fprintf(p->to, "%s\n", request.c_str()) > 0 && std::fflush(p->to) == 0;
}

// The next line of the player's, without its line end (CR LF under wine); false at its end.
bool answer(Player* p, std::string* line) {
    // A line longer than 255 characters comes back in pieces, one per call.
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, p->from) == nullptr) return false;
    buffer[std::strcspn(buffer, "\r\n")] = '\0';
    *line = buffer;
    return true;
}

// Each trip assumes the player read its clock halfway through: sent 1000, back 1400, theirs 500
// gives offset 1000 + 200 - 500 = 700. Only the quickest trip is kept; INT64_MAX makes the first
// always count.
bool clockPair(Player* p, ClockPair* pair) {
    pair->roundTrip = INT64_MAX;
    for (int i = 0; i < clockTrips; ++i) {
        const int64_t sent = steadyNanoseconds();
        std::string line;
        long long theirs = 0;
        if (!ask(p, "clock") || !answer(p, &line) || std::sscanf(line.c_str(), "clock %lld", &theirs) != 1) {
            return false;
        }
        const int64_t back = steadyNanoseconds();
        if (back - sent < pair->roundTrip) {
            pair->roundTrip = back - sent;
            pair->at = theirs;
            pair->offset = sent + (back - sent) / 2 - theirs;
        }
    }
    return true;
}

// Click lines must come in order, K = 0, 1, ..., each adding a click and an unshown flash; a flash
// line fills only a slot already made, its times still on the player's clock.
bool playThere(Player* p, const std::string& track, std::vector<uint32_t>* clicks, std::vector<Flash>* flashes,
               std::string* why) {
    if (!ask(p, "play " + track)) return *why = "the player does not listen", false;
    std::string line;
    while (answer(p, &line)) {
        unsigned long k = 0;
        unsigned position = 0;
        long long shownAt = 0;
        long long dueAt = 0;
        if (line == "played") return true;
        if (line.rfind("failed ", 0) == 0) return *why = "the player: " + line.substr(7), false;
        if (std::sscanf(line.c_str(), "click %lu %u", &k, &position) == 2 && k == clicks->size()) {
            clicks->push_back(position);
            flashes->push_back(Flash{});
        } else if (std::sscanf(line.c_str(), "flash %lu %u %lld %lld", &k, &position, &shownAt, &dueAt) == 4 &&
                   k < flashes->size()) {
            (*flashes)[k] = {true, position, shownAt, dueAt};
        } else {
            return *why = "the player said '" + line + "'", false;
        }
    }
    return *why = "the player ended before it had played", false;
}

}  // namespace

// Before at 0 with offset 100 and after at 1000 with offset 110 give a slope of 0.01, so t = 500
// becomes 605; equal `at`s use the first offset alone.
int64_t onOurClock(const ClockPair& before, const ClockPair& after, int64_t t) {
    if (after.at == before.at) return t + before.offset;
    const double slope = static_cast<double>(after.offset - before.offset) / static_cast<double>(after.at - before.at);
    return t + before.offset + static_cast<int64_t>(slope * static_cast<double>(t - before.at));
}

bool playElsewhere(const std::vector<std::string>& command, const std::vector<std::string>& options,
                   const std::vector<uint8_t>& mp3, std::vector<uint32_t>* clicks, std::vector<Flash>* flashes,
                   std::string* clocks, std::string* why) {
    const char* tmp = std::getenv("TMPDIR");
    std::string track = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ombix-syncprobe-XXXXXX";
    // mkstemp fills in the XXXXXX of `track` itself, so the name it made is what is passed and
    // unlinked.
    const int fd = mkstemp(track.data());
    if (fd < 0) return *why = "cannot write the click track to " + track, false;
    const bool written = write(fd, mp3.data(), mp3.size()) == static_cast<ssize_t>(mp3.size());
    close(fd);
    // A player that ends early must not end us on our next word to it.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> argv = command;
    argv.insert(argv.end(), options.begin(), options.end());
    Player p;
    ClockPair before;
    ClockPair after;
    // Each step runs only while the ones before succeeded; the file is unlinked in every case.
    bool ok = written && start(argv, &p, why);
    if (!written) *why = "cannot write the click track to " + track;
    if (ok && !clockPair(&p, &before)) ok = false, *why = "the player does not tell its clock";
    ok = ok && playThere(&p, track, clicks, flashes, why);
    if (ok && !clockPair(&p, &after)) ok = false, *why = "the player does not tell its clock";
    finish(&p);
    unlink(track.c_str());
    if (!ok) return false;
    // Unshown flashes keep their zero times.
    for (Flash& f : *flashes) {
        if (!f.shown) continue;
        f.shownAt = onOurClock(before, after, f.shownAt);
        f.dueAt = onOurClock(before, after, f.dueAt);
    }
    // The time between the two pairs on the player's clock.
    const double seconds = static_cast<double>(after.at - before.at) * 1e-9;
    char text[200];
    std::snprintf(text, sizeof text,
                  "the player's clock: ours less its %+.3f ms before, %+.3f ms after (%.1f s on), round trips %.2f and "
                  "%.2f ms",
                  static_cast<double>(before.offset) * 1e-6, static_cast<double>(after.offset) * 1e-6, seconds,
                  static_cast<double>(before.roundTrip) * 1e-6, static_cast<double>(after.roundTrip) * 1e-6);
    *clocks = text;
    return true;
}
