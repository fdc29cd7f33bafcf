#pragma once

// What the floor programs share: reading an open file to its end, as plainly as it can be.

#include <string>
#include <unistd.h>

// Appends the rest of an open file to bytes and closes it; false when a read failed.
inline bool readToEnd(int fd, std::string& bytes) {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return n == 0;
}
