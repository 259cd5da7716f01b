// What every program of the tree shares on its command line: the release it names for --version,
// and the checks of the paths it will read and write, made before any work starts.
#pragma once

#include <string>

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that the first file,
// window connection or video a program opens cannot become its standard output and take the
// console lines. Every program calls it first, before anything opens a descriptor.
void holdStandardStreams();

// The status a program ends with, once its standard output is flushed and closed: a write or a
// close that failed (a full disk, a closed pipe) turns a success into status 1, with a line on
// standard error, since the output the program was run for is lost. Every program returns through
// it; nothing may write to standard output afterwards.
int finishStandardOutput(const char* program, int status);

// The release, as project() in the top CMakeLists.txt gives it.
extern const char* const ombixVersion;

// "PROGRAM VERSION" on standard output.
void printVersion(const char* program);

// Answers --help or -h (the usage, on standard output) and --version given as any argument: true
// when it did, and the program then ends with status 0.
bool answeredHelpOrVersion(int argc, char** argv, const char* program, const char* usage);

// A file the program will create or replace: the path is not a folder, and its folder exists and
// may be written to (or the file itself may). False with one line saying why.
bool checkOutputFile(const std::string& path, std::string* why);

// A folder the program will write files into: made, with its parents, when missing; writable.
bool checkOutputFolder(const std::string& path, std::string* why);

// A file the program will read: it exists, is not a folder, and may be read.
bool checkInputFile(const std::string& path, std::string* why);
