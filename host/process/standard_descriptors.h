// Descriptors 0, 1 and 2 open before anything else is: a program started with one of them
// closed would otherwise give that number to the first file it opens, and its messages (or
// its reads) would go to that file.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

// Opens /dev/null on each of 0, 1 and 2 that is closed; ends the process (status 127) when
// even that cannot be done, since nothing it writes could then be trusted to its place.
inline void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got != fd) _exit(127);
  }
}

}  // namespace host
