/*
 * Runs the named harness from the build's tests directory with the given arguments. It then reads
 * the harness's error stream line by line into per-frame records, the start-up flag and the
 * end-of-run report, and returns them together with the exit status and the captured output.
 */
#include "showrun.h"

#include <cstdio>
#include <sstream>

#include "runprogram.h"

ShowRun runHarness(const std::vector<std::string>& args, const std::string& harness) {
    std::vector<std::string> all = {buildDir() + "/tests/" + harness};
    all.insert(all.end(), args.begin(), args.end());
    const ProgramRun program = runProgram(all);
    ShowRun run{program.status, program.out, program.err, {}, false};
    std::istringstream lines(run.err);
    std::string line;
    while (std::getline(lines, line)) {
        Frame f;
        char hash[17] = {};
        // A line counts as a frame only when all 13 fields parse. The hash takes at most 16
        // characters, so the 17th byte of the buffer stays the terminator.
        if (std::sscanf(line.c_str(),
                        "frame %llu scene %d time %lf pos %llu hash %16s row479 %d freeze %d tile %d bg %d slot %d "
                        "mask %d events %d %d",
                        &f.index, &f.scene, &f.time, &f.position, hash, &f.row479, &f.freeze, &f.tile, &f.bg, &f.slot,
                        &f.mask, &f.freezeNext, &f.tileNext) == 13) {
            f.hash = hash;
            run.frames.push_back(f);
        } else if (line == "startup black 1") {
            run.startupBlack = true;
        } else {
            // Any other line is tried as the end report and its time is discarded; a line that
            // fails at the first word leaves the end fields as they were.
            double time = 0.0;
            std::sscanf(line.c_str(), "end scene %d time %lf display closed %d audio closed %d", &run.endScene, &time,
                        &run.displayClosed, &run.audioClosed);
        }
    }
    return run;
}
