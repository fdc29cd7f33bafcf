#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "mergator/state.h"
#include "mergator/sync.h"
#include "mergator/walk.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string error;
    if (!hostio::armFaultsFromEnvironment(&error)) {
        std::fprintf(stderr, "mergator: %s\n", error.c_str());
        return 2;
    }
    // The command line is read with the drives known, since whether a path names a
    // directory decides how it is read; the usage is shown even where they are not.
    bool ready = dos::loadDrives(error);
    RunState run;
    ParseArguments(run, argc, argv);
    if (!ready) {
        std::fprintf(stderr, "mergator: %s\n", error.c_str());
        return 1;
    }
    // Only a directory named without its drive needs the working directory to lie on one.
    bool hasDrive = run.targetDir.size() >= 2 && run.targetDir[1] == ':';
    if (dos::getdisk() < 0 && !hasDrive) {
        std::fprintf(stderr, "mergator: %s\n", dos::workingDirectoryProblem().c_str());
        return 1;
    }
    if (run.walkAll) {
        WalkDrive(run);
    } else {
        ReportMissingTarget(run);
        SyncDirectory(run);
    }
    return PrintReport(run);
}
