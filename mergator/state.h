#pragma once

// One run of mergator: what the command line asked for and what the report counts. The
// command line, the walk and the work for each directory are handed the one RunState.

#include "common/fixed_text.h"

#include <string>
#include <string_view>

struct RunState {
    // The directory to synchronise; empty means the current directory. A walk puts each
    // directory it visits here. It holds a path as long as the host allows (DOS held 79
    // characters): a longer one is refused, never cut to another directory.
    FixedText<4096> targetDir;
    bool walkAll = false;
    // Something went wrong for the directory being processed (or the walk was stopped);
    // counted when the next directory starts, or by the report, so an Esc after a failed
    // directory counts once for both.
    int dirFailed = 0;
    int failureCount = 0;
    // Directories in which at least one of the two files existed.
    int syncCount = 0;
    // The bytes of the two files of the directory in progress. A walk reads every
    // directory's files into the same room, made once for the largest, not once for each.
    std::string noteBytes, folderlyBytes;

    // The directory in progress is done: its failure counted, the next one starts clear.
    void startDirectory() {
        failureCount += dirFailed;
        dirFailed = 0;
    }
    // A directory that failed before its files were looked at.
    void failDirectory() {
        failureCount += dirFailed;
        dirFailed = 1;
    }
};

// Puts a path into targetDir, or says on standard error that it is too long for it.
[[nodiscard]] bool SetTargetDir(RunState& run, std::string_view path);
