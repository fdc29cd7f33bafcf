#pragma once

// The generators' numeric arguments: a count of 0 or more, or a message and exit code 2.

#include <cerrno>
#include <cstdio>
#include <cstdlib>

inline long countArgument(const char* program, const char* what, const char* text) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0) {
        std::fprintf(stderr, "%s: %s must be a number of 0 or more, not \"%s\"\n", program, what,
                     text);
        std::exit(2);
    }
    return value;
}
