#include "quillmar.h"

void ResetProgramState() {
    currentDir = "\\";
    workPath.clear();
    entryCount = 0;
    currentIndex = topIndex = 0;
    noteTable = nullptr; // the window system was reset with it
    notesDirty = FALSE;
    notesUnreadable = FALSE;
    saveFailure.clear();
    notesBelongTo.clear();
    importPending = FALSE;
    showSizeTime = listingHasSizeTime = useFixedFont = optionsChanged = FALSE;
    noteColumn = 16;
    tabSpacing = 30;
    appInstance = nullptr;
    mainWindow = listBox = noteEdit = nullptr;
    accelTable = nullptr;
    waitCursor = nullptr;
    fixedFont = nullptr;
    clientWidth = clientHeight = 0;
    firstSizeMarker = 10000;
    copiedNote.clear();
    listPattern = "*.*";
    printAborted = FALSE;
    abortDialog = nullptr;
}
