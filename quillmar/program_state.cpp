#include "quillmar.h"

void ResetProgramState() {
    // The window system was reset with its handles; the program starts afresh.
    state = ProgramState{};
}
