// standard_descriptors.cpp: the three standard descriptors, on /dev/null where they are closed.
#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int ensureStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number is this one: every lower descriptor is valid by now. Not
        // close-on-exec, as a standard descriptor must not be.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) return 0;
        if (opened != fd) {
            const int moved = dup2(opened, fd);
            close(opened);
            if (moved != fd) return 0;
        }
    }
    return 1;
}
