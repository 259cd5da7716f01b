// Standard streams closed at start, on POSIX systems: a descriptor that is not open is taken by
// /dev/null, so that the next file or connection the program opens cannot become its output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cli.h"

void holdStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower descriptors are open, so open() gives this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}
