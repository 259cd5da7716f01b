// The whole show captured at 60 fps to MP4, as a ratio to the music's length, and the same run
// rendered only (a contact sheet, no encoder), in frames per second, measured side by side.
// Usage: bench_capture [OMBIX_CAPTURE [SCRATCH_DIR]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Timed {
    bool ok = false;
    double seconds = 0.0;
    unsigned long long frames = 0;
    double music = 0.0;
};

Timed timeCapture(const std::string& program, std::vector<std::string> args, const std::string& log) {
    args.insert(args.begin(), {program, "--quiet"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Timed t;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const size_t at = s.find("ombix-capture: wrote ");
    if (at != std::string::npos) {
        unsigned long long first = 0;
        int scene = 0;
        std::sscanf(s.c_str() + at, "ombix-capture: wrote %llu frames from frame %llu; the last at scene %d, music %lf",
                    &t.frames, &first, &scene, &t.music);
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : "./ombix-capture";
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    const std::string log = dir + "/bench_capture.log";
    const Timed render = timeCapture(program, {"--contact-sheet", dir + "/bench_capture_sheet.png"}, log);
    const Timed video = timeCapture(program, {"--out", dir + "/bench_capture.mp4"}, log);
    if (!render.ok || !video.ok || render.music <= 0.0) {
        std::fprintf(stderr, "bench_capture: a capture failed (see %s)\n", log.c_str());
        return 1;
    }
    std::printf("music: %.1f s, %llu frames at 60 fps\n", render.music, render.frames);
    std::printf("render only:   %6.1f s  %6.1f fps  %5.2fx real time\n", render.seconds,
                static_cast<double>(render.frames) / render.seconds, render.music / render.seconds);
    std::printf("capture to MP4: %6.1f s  %6.1f fps  %5.2fx real time (target: at least 4x)\n", video.seconds,
                static_cast<double>(video.frames) / video.seconds, video.music / video.seconds);
    std::remove((dir + "/bench_capture.mp4").c_str());
    return 0;
}
