#pragma once

// What the benchmark's generators share: reading their count arguments, and a fixed hash.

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

// A small fixed hash, so what a generator makes does not depend on the standard library's.
inline unsigned long mix(unsigned long x) {
    x ^= x >> 16;
    x *= 0x45d9f3bUL;
    x &= 0xffffffffUL;
    x ^= x >> 16;
    x *= 0x45d9f3bUL;
    x &= 0xffffffffUL;
    x ^= x >> 16;
    return x;
}
