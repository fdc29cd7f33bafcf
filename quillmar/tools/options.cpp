// The two display options, "Size, Time" and "Fixed Font", and quillmar.ini, which keeps
// them from one run to the next.

#include "quillmar.h"

namespace {

constexpr const char* kSettingsFile = "quillmar.ini";

// The list box and the edit field follow the note column and the font now in use.
void LayOutListBox() {
    int lineHeight, charWidth;
    MeasureListFont(listBox, lineHeight, charWidth);
    PlaceListBox(lineHeight, charWidth);
    SyncEditPosition();
    InvalidateRect(mainWindow, nullptr, TRUE);
}

} // namespace

void ToggleSizeTime() {
    HMENU menu = GetMenu(mainWindow);
    if (showSizeTime) {
        // The lines keep their size and time; the narrower list box just no longer shows them.
        showSizeTime = FALSE;
        noteColumn = 16;
        CheckMenuItem(menu, CmdSizeTime, MF_BYCOMMAND | MF_UNCHECKED);
    } else {
        showSizeTime = TRUE;
        noteColumn = useFixedFont ? 40 : 45;
        CheckMenuItem(menu, CmdSizeTime, MF_BYCOMMAND | MF_CHECKED);
        // Before the first listing there is nothing to rebuild: it is made with the columns.
        if (noteTable && !listingHasSizeTime && SaveNotesBeforeLeaving())
            ChangeDirectory();
    }
    LayOutListBox();
}

void ToggleFixedFont() {
    HMENU menu = GetMenu(mainWindow);
    if (useFixedFont) {
        CheckMenuItem(menu, CmdFixedFont, MF_BYCOMMAND | MF_UNCHECKED);
        useFixedFont = FALSE;
        SendMessage(listBox, WM_SETFONT, 0, FALSE);
        SendMessage(noteEdit, WM_SETFONT, 0, FALSE);
        tabSpacing = 30;
        if (showSizeTime)
            noteColumn = 45;
    } else if (fixedFont) {
        CheckMenuItem(menu, CmdFixedFont, MF_BYCOMMAND | MF_CHECKED);
        useFixedFont = TRUE;
        SendMessage(listBox, WM_SETFONT, reinterpret_cast<WPARAM>(fixedFont), FALSE);
        SendMessage(noteEdit, WM_SETFONT, reinterpret_cast<WPARAM>(fixedFont), FALSE);
        tabSpacing = 4;
        if (showSizeTime)
            noteColumn = 40;
    }
    SendMessage(listBox, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabSpacing));
    LayOutListBox();
}

void LoadOptions() {
    if (GetPrivateProfileInt("options", "size", 0, kSettingsFile) != 0) {
        showSizeTime = FALSE;
        ToggleSizeTime();
    }
    if (GetPrivateProfileInt("options", "font", 0, kSettingsFile) != 0) {
        useFixedFont = FALSE;
        ToggleFixedFont();
    }
}

void SaveOptions() {
    if (!optionsChanged)
        return;
    if (MessageBox(mainWindow, "Save Current Options?", "Options", MB_YESNO) == IDNO)
        return;
    WritePrivateProfileString("options", "size", showSizeTime ? "1" : "0", kSettingsFile);
    WritePrivateProfileString("options", "font", useFixedFont ? "1" : "0", kSettingsFile);
}
