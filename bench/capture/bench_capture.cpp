// The whole show captured at 60 fps to MP4, as a ratio to the music's length, and the same run
// rendered only (a contact sheet, no encoder), in frames per second, measured side by side; beside
// them the encoder alone: the time spent encoding the pictures and the sound of those frames.
// Usage: bench_capture [OMBIX_CAPTURE [SCRATCH_DIR]]
#include <cstdio>
#include <string>
#include <vector>

#include "runprogram.h"

namespace {

struct Timed {
    bool ok = false;
    double seconds = 0.0;
    unsigned long long frames = 0;
    double music = 0.0;
    double encoderSeconds = 0.0;
    unsigned long long encoderFrames = 0;
};

Timed timeCapture(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), {program, "--quiet", "--force"});
    const ProgramRun run = runProgram(args);
    Timed t{run.status == 0, run.seconds, 0, 0.0};
    // "wrote 33388 frames from frame 0; the last ..." or "wrote a contact sheet of 86 scenes; the last ...".
    const size_t at = run.err.find("ombix-capture: wrote ");
    if (at != std::string::npos) std::sscanf(run.err.c_str() + at, "ombix-capture: wrote %llu frames", &t.frames);
    const size_t last = run.err.find("; the last at scene ", at == std::string::npos ? 0 : at);
    if (last != std::string::npos) {
        int scene = 0;
        std::sscanf(run.err.c_str() + last, "; the last at scene %d, music %lf", &scene, &t.music);
    }
    const size_t encoder = run.err.find("ombix-capture: the encoder took ");
    if (encoder != std::string::npos) {
        std::sscanf(run.err.c_str() + encoder, "ombix-capture: the encoder took %lf s for %llu frames", &t.encoderSeconds,
                    &t.encoderFrames);
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : "./ombix-capture";
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    const Timed render = timeCapture(program, {"--contact-sheet", dir + "/bench_capture_sheet.png"});
    const Timed video = timeCapture(program, {"--out", dir + "/bench_capture.mp4"});
    if (!render.ok || !video.ok || render.music <= 0.0 || video.frames == 0) {
        std::fprintf(stderr, "bench_capture: a capture failed\n");
        return 1;
    }
    // Both runs render every frame of the show; the video's count says how many.
    std::printf("music: %.1f s, %llu frames at 60 fps\n", render.music, video.frames);
    std::printf("render only:   %6.1f s  %6.1f fps  %5.2fx real time\n", render.seconds,
                static_cast<double>(video.frames) / render.seconds, render.music / render.seconds);
    std::printf("capture to MP4: %6.1f s  %6.1f fps  %5.2fx real time (target: at least 10x)\n", video.seconds,
                static_cast<double>(video.frames) / video.seconds, video.music / video.seconds);
    if (video.encoderSeconds > 0.0) {
        std::printf("encoder alone:  %6.1f s  %6.1f fps  %5.2fx real time (the time spent encoding pictures and sound in that capture)\n",
                    video.encoderSeconds, static_cast<double>(video.encoderFrames) / video.encoderSeconds,
                    video.music / video.encoderSeconds);
    }
    std::remove((dir + "/bench_capture.mp4").c_str());
    return 0;
}
