// The show harness (show_harness.cpp) run as a program, and what it reports: the show's console,
// its exit status and one record per presented frame.
#pragma once

#include <string>
#include <vector>

struct Frame {
    unsigned long long index = 0;
    int scene = 0;
    double time = 0.0;
    unsigned long long position = 0;
    std::string hash;  // 64-bit hash of the frame's 640 x 480 words, 16 hex digits
    int row479 = 0;
    int freeze = 0;
    int tile = 0;
    int bg = 0;
    int slot = 0;
    int mask = 0;
    int freezeNext = 0;  // the event cursors after the frame
    int tileNext = 0;
};

struct ShowRun {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<Frame> frames;  // frames[k] is show frame k
    bool startupBlack = false;
    // What runShow left behind when it returned: the scene, and whether display and audio are closed.
    int endScene = -1;
    int displayClosed = 0;
    int audioClosed = 0;
};

// `harness` names the build's show harness, or one that carries a faulty block (show_harness_wide-clip).
ShowRun runHarness(const std::vector<std::string>& args, const std::string& harness = "show_harness");
