// Standard streams closed at start, on Windows: a descriptor with no handle behind it is taken by
// the NUL device, so that the next file the program opens cannot become its output.
#include <fcntl.h>
#include <io.h>

#include "cli.h"

void holdStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1) continue;
        const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (opened >= 0 && opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
    }
}
