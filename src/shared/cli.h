// What every program of the tree shares on its command line: the release it names for --version,
// and the checks of the paths it will read and write, made before any work starts.
#pragma once

#include <string>

// The release, as project() in the top CMakeLists.txt gives it.
extern const char* const ombixVersion;

// "PROGRAM VERSION" on standard output.
void printVersion(const char* program);

// A file the program will create or replace: the path is not a folder, and its folder exists and
// may be written to (or the file itself may). False with one line saying why.
bool checkOutputFile(const std::string& path, std::string* why);

// A folder the program will write files into: made when missing (its parent must exist), and
// writable.
bool checkOutputFolder(const std::string& path, std::string* why);

// A file the program will read: it exists, is not a folder, and may be read.
bool checkInputFile(const std::string& path, std::string* why);
