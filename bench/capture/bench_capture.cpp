// The whole show captured at 60 fps to MP4, as a ratio to the music's length, and the same run
// rendered only (a contact sheet, no encoder), in frames per second, measured side by side; beside
// them the encoder alone: the time spent encoding the pictures and the sound of those frames, and
// the file's size. The video is made with the capture's default settings, then with each
// PRESET/CRF given (ultrafast/20 is how the capture used to make it), so that they compare in one run.
// Usage: bench_capture [OMBIX_CAPTURE [SCRATCH_DIR [PRESET/CRF ...]]]
#include <cstdio>
#include <filesystem>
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

void printVideo(const std::string& name, const Timed& video, uintmax_t bytes) {
    std::printf("%-22s %6.1f s  %6.1f fps  %5.2fx real time  %6.1f MB  %5.2f Mb/s\n", name.c_str(), video.seconds,
                static_cast<double>(video.frames) / video.seconds, video.music / video.seconds,
                static_cast<double>(bytes) / 1e6, static_cast<double>(bytes) * 8.0 / video.music / 1e6);
    if (video.encoderSeconds > 0.0) {
        std::printf("%-22s %6.1f s  %6.1f fps  %5.2fx real time  (encoding pictures and sound in that capture)\n",
                    "  the encoder alone", video.encoderSeconds,
                    static_cast<double>(video.encoderFrames) / video.encoderSeconds, video.music / video.encoderSeconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : "./ombix-capture";
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    std::vector<std::string> settings = {""};
    for (int i = 3; i < argc; ++i) settings.push_back(argv[i]);
    const std::string mp4 = dir + "/bench_capture.mp4";
    const Timed render = timeCapture(program, {"--contact-sheet", dir + "/bench_capture_sheet.png"});
    if (!render.ok || render.music <= 0.0) {
        std::fprintf(stderr, "bench_capture: the render-only capture failed\n");
        return 1;
    }
    bool first = true;
    for (const std::string& setting : settings) {
        std::vector<std::string> args = {"--out", mp4};
        const size_t slash = setting.find('/');
        if (!setting.empty()) {
            if (slash == std::string::npos) {
                std::fprintf(stderr, "bench_capture: '%s' is not PRESET/CRF\n", setting.c_str());
                return 2;
            }
            args.insert(args.end(), {"--preset", setting.substr(0, slash), "--crf", setting.substr(slash + 1)});
        }
        const Timed video = timeCapture(program, args);
        std::error_code error;
        const uintmax_t bytes = std::filesystem::file_size(mp4, error);
        if (!video.ok || video.frames == 0 || error) {
            std::fprintf(stderr, "bench_capture: the capture %s failed\n", setting.c_str());
            return 1;
        }
        if (first) {
            // Every run renders every frame of the show; the video's count says how many.
            std::printf("music: %.1f s, %llu frames at 60 fps; to MP4 the target is at least 10x real time\n",
                        render.music, video.frames);
            std::printf("%-22s %6.1f s  %6.1f fps  %5.2fx real time\n", "render only", render.seconds,
                        static_cast<double>(video.frames) / render.seconds, render.music / render.seconds);
            first = false;
        }
        printVideo(setting.empty() ? "to MP4, the default" : "to MP4, " + setting, video, bytes);
        std::filesystem::remove(mp4, error);
    }
    return 0;
}
