// The commands of ombix-media. Each takes the arguments after its name and returns the exit
// status: 0 done, 1 a file that cannot be read or decoded, 2 bad arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Args = std::vector<std::string>;

constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

int runFlcInfo(const Args& args);
int runFlc2Png(const Args& args);
int runI2aInfo(const Args& args);
int runMediaInfo(const Args& args);
int runMediaExtract(const Args& args);

// Prints "ombix-media <command> <usage>" as an error and returns exitUsage.
int usageError(const std::string& command, const std::string& usage);

// Reads a whole file; on failure prints "ombix-media: PATH: reason" and returns false.
bool readMediaFile(const std::string& path, std::vector<uint8_t>* data);

// Checks a file or a folder (made when missing) the command will write, before its work starts;
// on failure prints "ombix-media: cannot ..." and returns false.
bool canWriteFile(const std::string& path);
bool canWriteFolder(const std::string& path);
