/*
 * Implements the shared command-line helpers: the version string, the end-of-run flush of standard
 * output, the help and version answer, and the path checks. The checks run stat and access on the
 * path, or on its folder when the file does not exist yet, and report through failed, which writes
 * one "cannot WHAT PATH: REASON" line to *why and returns false so a check can end in a single
 * return.
 */
#include "cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

const char* const ombixVersion = OMBIX_VERSION;

namespace {

bool failed(const std::string& what, const std::string& path, const char* reason, std::string* why) {
    *why = "cannot " + what + " " + path + ": " + reason;
    return false;
}

// The folder a new file would land in: "a/b" gives "a", "b" gives "." and "/b" gives "/".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int finishStandardOutput(const char* program, int status) {
    // The stream's error flag records a write that failed before this call, even one nobody
    // checked.
    const bool failedBefore = std::ferror(stdout) != 0;
    // Cleared so flushError holds only fflush's own error; a flush that succeeds leaves it 0.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int flushError = errno;
    // stdout is closed whatever the flush gave, so nothing can write to it afterwards.
    const bool closed = std::fclose(stdout) == 0;
    if (!failedBefore && flushed && closed) return status;
    // errno of an earlier failed write is gone; the flush or the close keeps its own.
    const int error = !flushed ? flushError : !closed ? errno : 0;
    std::fprintf(stderr, "%s: cannot write standard output%s%s\n", program, error != 0 ? ": " : "",
                 error != 0 ? std::strerror(error) : "");
    // A failing status keeps its own value; only 0 becomes 1, so status 2 stays 2.
    return status == 0 ? 1 : status;
}

void printVersion(const char* program) { std::printf("%s %s\n", program, ombixVersion); }

bool answeredHelpOrVersion(int argc, char** argv, const char* program, const char* usage) {
    // The first of --help, -h or --version in argument order wins: "--version --help" prints only
    // the version.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            printVersion(program);
            return true;
        }
    }
    return false;
}

bool checkOutputFile(const std::string& path, std::string* why) {
    if (path.empty()) return failed("write", "''", "no file named", why);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return failed("write", path, "it is a folder", why);
        // An existing file needs only its own write permission, not its folder's.
        if (access(path.c_str(), W_OK) != 0) return failed("write", path, std::strerror(errno), why);
        return true;
    }
    // Any stat failure other than a missing file, such as a parent folder that may not be
    // searched, is reported with its system reason.
    if (errno != ENOENT) return failed("write", path, std::strerror(errno), why);
    const std::string folder = folderOf(path);
    if (!isFolder(folder)) return failed("write", path, "its folder does not exist", why);
    // Creating an entry needs both write and search permission on the folder.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return failed("write", path, std::strerror(errno), why);
    return true;
}

bool checkOutputFolder(const std::string& path, std::string* why) {
    if (path.empty()) return failed("write to", "''", "no folder named", why);
    std::error_code made;
    // create_directories can return false with no error set; the isFolder check below catches any
    // path that is still not a folder then.
    if (!isFolder(path) && !std::filesystem::create_directories(path, made) && made) {
        return failed("create", path, made.message().c_str(), why);
    }
    if (!isFolder(path)) return failed("write to", path, "it is not a folder", why);
    if (access(path.c_str(), W_OK | X_OK) != 0) return failed("write to", path, std::strerror(errno), why);
    return true;
}

bool checkInputFile(const std::string& path, std::string* why) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return failed("read", path, std::strerror(errno), why);
    if (S_ISDIR(info.st_mode)) return failed("read", path, "it is a folder", why);
    if (access(path.c_str(), R_OK) != 0) return failed("read", path, std::strerror(errno), why);
    return true;
}
