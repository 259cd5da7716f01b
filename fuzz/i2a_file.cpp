// i2aLoadFile on any file content, handed over in a memory file. Besides the object's content
// (i2acheck.h): every complete record counts, up to 1998, so the record after the counted ones is
// incomplete or impossible unless the count is 1998.
#include <sys/mman.h>
#include <unistd.h>

#include "i2acheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("i2a", 0);
    static char path[32];
    if (path[0] == '\0') {
        fuzzCheck(fd >= 0, "no memory file");
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    }
    fuzzCheck(ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size),
              "cannot write the memory file");
    LineObject* object = i2aLoadFile(path);
    fuzzCheck(object != nullptr, "no object");
    fuzzCheck(object->polylineCount >= 0, "a negative polylineCount from a file");
    const size_t next = checkLineObject(object, data, size);
    int32_t points = 0;
    fuzzCheck(object->polylineCount == i2aMaxRecords - 1 || !wholeRecordAt(data, size, next, &points),
              "a complete record not counted");
    i2aRelease(object);
    return 0;
}
