// The two display options, "Size, Time" and "Fixed Font", and quillmar.ini, which keeps
// them from one run to the next.

#include "quillmar.h"

#include <cstdio>

namespace {

constexpr const char* kSettingsFile = "quillmar.ini";

// The list box and the edit field follow the note column and the font now in use.
void LayOutListBox() {
    int lineHeight, charWidth;
    MeasureListFont(state.listBox, lineHeight, charWidth);
    PlaceListBox(lineHeight, charWidth);
    SyncEditPosition();
    InvalidateRect(state.mainWindow, nullptr, TRUE);
}

} // namespace

void ToggleSizeTime() {
    HMENU menu = GetMenu(state.mainWindow);
    if (state.showSizeTime) {
        // The lines keep their size and time; the narrower list box just no longer shows them.
        state.showSizeTime = FALSE;
        state.noteColumn = 16;
        CheckMenuItem(menu, CmdSizeTime, MF_BYCOMMAND | MF_UNCHECKED);
    } else {
        state.showSizeTime = TRUE;
        state.noteColumn = state.useFixedFont ? 40 : 45;
        CheckMenuItem(menu, CmdSizeTime, MF_BYCOMMAND | MF_CHECKED);
        // Before the first listing there is nothing to rebuild: it is made with the columns.
        if (state.noteTable && !state.listingHasSizeTime && SaveNotesBeforeLeaving())
            ChangeDirectory();
    }
    LayOutListBox();
}

void ToggleFixedFont() {
    HMENU menu = GetMenu(state.mainWindow);
    if (state.useFixedFont) {
        CheckMenuItem(menu, CmdFixedFont, MF_BYCOMMAND | MF_UNCHECKED);
        state.useFixedFont = FALSE;
        SendMessage(state.listBox, WM_SETFONT, 0, FALSE);
        SendMessage(state.noteEdit, WM_SETFONT, 0, FALSE);
        state.tabSpacing = 30;
        if (state.showSizeTime)
            state.noteColumn = 45;
    } else if (state.fixedFont) {
        CheckMenuItem(menu, CmdFixedFont, MF_BYCOMMAND | MF_CHECKED);
        state.useFixedFont = TRUE;
        SendMessage(state.listBox, WM_SETFONT, reinterpret_cast<WPARAM>(state.fixedFont), FALSE);
        SendMessage(state.noteEdit, WM_SETFONT, reinterpret_cast<WPARAM>(state.fixedFont), FALSE);
        state.tabSpacing = 4;
        if (state.showSizeTime)
            state.noteColumn = 40;
    }
    SetListingTabStops();
    LayOutListBox();
}

void LoadOptions() {
    if (GetPrivateProfileInt("options", "size", 0, kSettingsFile) != 0) {
        state.showSizeTime = FALSE;
        ToggleSizeTime();
    }
    if (GetPrivateProfileInt("options", "font", 0, kSettingsFile) != 0) {
        state.useFixedFont = FALSE;
        ToggleFixedFont();
    }
}

void SaveOptions() {
    if (!state.optionsChanged)
        return;
    if (MessageBox(state.mainWindow, "Save Current Options?", "Options", MB_YESNO) == IDNO)
        return;
    // Options lost without a word would come back as they were at the next start, with the
    // user sure they were kept.
    if (!WritePrivateProfileString("options", "size", state.showSizeTime ? "1" : "0",
                                   kSettingsFile) ||
        !WritePrivateProfileString("options", "font", state.useFixedFont ? "1" : "0",
                                   kSettingsFile)) {
        MessageText message = "The options could not be saved:\n";
        message.append(LastProfileError());
        // Closing without questions shows no box: the line on standard error and the exit
        // code say it instead.
        if (IsHangingUp()) {
            std::fprintf(stderr, "quillmar: the options were not saved: %s\n",
                         LastProfileError().c_str());
            state.optionsNotSaved = TRUE;
            return;
        }
        MessageBox(state.mainWindow, message.c_str(), nullptr, MB_OK | MB_ICONHAND);
    }
}
