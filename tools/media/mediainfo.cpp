/*
 * Prints the block's path and its SHA-256, then describeMediaBlock's lines, then whether it
 * matches the catalogue. Exit is 1 when it differs.
 */
#include <cstdio>
#include <filesystem>

#include "mediacommands.h"
#include "blockreport.h"
#include "sha256.h"

int runMediaInfo(const Args& args) {
    if (args.size() > 1) return usageError("info", "[FILE]");
    // Without a file: the block the build generated beside this program.
    const std::string path = args.empty()
                                 ? (std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                    "media" / "media.bin")
                                       .string()
                                 : args[0];
    std::vector<uint8_t> block;
    if (!readMediaFile(path, &block)) return exitFailed;
    std::vector<std::string> lines;
    const bool ok = describeMediaBlock(block.data(), block.size(), &lines);
    std::printf("%s\nsha256 %s\n", path.c_str(), sha256Of(block.data(), block.size()).c_str());
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
    std::printf("%s\n", ok ? "matches the catalogue" : "DIFFERS from the catalogue");
    return ok ? 0 : exitFailed;
}
