/*
 * Helpers shared by the commands. They print a usage error, turn the output checks' reasons into
 * messages, and read whole files.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli.h"
#include "mediacommands.h"

int usageError(const std::string& command, const std::string& usage) {
    std::fprintf(stderr, "usage: ombix-media %s %s\n", command.c_str(), usage.c_str());
    return exitUsage;
}

bool canWriteFile(const std::string& path) {
    std::string why;
    if (checkOutputFile(path, &why)) return true;
    std::fprintf(stderr, "ombix-media: %s\n", why.c_str());
    return false;
}

bool canWriteFolder(const std::string& path) {
    std::string why;
    if (checkOutputFolder(path, &why)) return true;
    std::fprintf(stderr, "ombix-media: %s\n", why.c_str());
    return false;
}

// Reads in 64 KiB pieces until fread returns 0, then ferror tells a read error from the end of the
// file. An empty file gives an empty vector and true.
bool readMediaFile(const std::string& path, std::vector<uint8_t>* data) {
    // Cleared first, so earlier contents never mix with this file's bytes.
    data->clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    bool ok = file != nullptr;
    if (ok) {
        uint8_t block[65536];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
            data->insert(data->end(), block, block + got);
        }
        ok = std::ferror(file) == 0;
        std::fclose(file);
    }
    if (!ok) {
        std::fprintf(stderr, "ombix-media: %s: %s\n", path.c_str(), std::strerror(errno));
    }
    return ok;
}
