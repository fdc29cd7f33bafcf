#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "mergator/state.h"
#include "mergator/sync.h"
#include "mergator/walk.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    ParseArguments(argc, argv);

    std::string error;
    if (!hostio::armFaultsFromEnvironment(&error) || !dos::initialize(error)) {
        std::fprintf(stderr, "mergator: %s\n", error.c_str());
        return 1;
    }
    if (walkAll)
        WalkDrive();
    else
        SyncDirectory();
    return PrintReport();
}
