#pragma once

// The process-wide state of mergator that the walk and the per-directory work share.

#include "common/fixed_text.h"

// The directory to synchronise; empty means the current directory. It holds a path as
// long as the host allows (DOS held 79 characters): a longer one is refused, never cut to
// another directory.
inline FixedText<4096> targetDir;
inline bool walkAll = false;
// Something went wrong for the directory being processed.
inline int dirFailed = 0;
inline int failureCount = 0;
// Directories in which at least one of the two files existed.
inline int syncCount = 0;

// Puts a path into targetDir, or says on standard error that it is too long for it.
[[nodiscard]] bool SetTargetDir(std::string_view path);

// Clears the state, so a test can run the program more than once in one process.
void ResetMergatorState();
