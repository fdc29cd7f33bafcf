// The program's resources: the icon, the menu, the accelerators and the dialog templates.

#include "quillmar.h"

#include <cstring>

namespace {

// Builds the program's menu, accelerator table and dialog templates as plain data and registers
// them under the names or numbers by which the rest of the program asks for them.
// RegisterResources does this in one pass; Text and Button make the dialog items, widening them
// where needed, and TextDialog gives the two search dialogs one shape. The menu and the
// accelerators meet in the shared Cmd values, so a menu item and its key lead to the same command.
// The item ids are the link to the dialog procedures, which address their controls by number.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// The texts were laid out for a proportional font; in the fixed cells of this display
// (4 dialog units to a character) a label is made as wide as its text, so none is cut.
DialogItemTemplate Text(LPCSTR text, int id, int x, int y, int cx, int cy, DWORD style = SS_LEFT) {
    // The & that marks the mnemonic takes no cell, so one byte is taken off. The count is in
    // bytes, which equals cells only for ASCII text. "&Directory" has 10 bytes, thus 9 cells and
    // 36 units, and its requested width of 32 grows to 36.
    int length = static_cast<int>(std::strlen(text)) - (std::strchr(text, '&') ? 1 : 0);
    // For an icon the text is a resource name, not a label: counting the 7 letters of "DIRICON"
    // would stretch the 20 units asked for to 28.
    int needed = style == SS_ICON ? cx : length * 4;
    // The requested width is a minimum, so an empty text that is filled in later keeps it. A label
    // grows to the right only and x stays put, so whatever stands beside it must leave room.
    return {"static", text, id, style, x, y, cx > needed ? cx : needed, cy};
}

// Callers pass only the kind of button; WS_TABSTOP is added here, so that Tab can reach it
// whichever style is given.
DialogItemTemplate Button(LPCSTR text, int id, int x, int y, int cx, int cy,
                          DWORD style = BS_PUSHBUTTON) {
    int length = static_cast<int>(std::strlen(text)) - (std::strchr(text, '&') ? 1 : 0);
    // "Cancel" needs (6 + 2) * 4 = 32 units, so a request for 28 is widened, while "OK" needs 16
    // and keeps its 28.
    int needed = (length + 2) * 4; // the text and its brackets
    return {
        "button", text, id, static_cast<DWORD>(WS_TABSTOP | style), x, y, cx > needed ? cx : needed,
        cy};
}

// The Filename Search and the Find in Notes dialogs: a prompt, the field 2001, OK and Cancel.
DialogTemplate TextDialog(LPCSTR caption, DialogItemTemplate prompt, DialogItemTemplate field) {
    // The buttons stand at fixed places from y 41, so the prompt and the field must end above that
    // and within the width of 160. RENAME needs a wider dialog with its buttons elsewhere and
    // therefore spells out its own template. Items are tabbed through in the order listed: the
    // field first, then OK and Cancel.
    return {kDialogStyle,
            6,
            18,
            160,
            61,
            caption,
            "Helv",
            8,
            {prompt, field, Button("OK", IDOK, 44, 41, 28, 14),
             Button("Cancel", IDCANCEL, 88, 41, 28, 14)}};
}

} // namespace

void RegisterResources() {
    // A folder with a quill over it.
    RegisterIconResource("DIRICON", {" _/ ", "|_\\_|"});

    // The part of a label after \t is only displayed; the key itself works through the accelerator
    // table below, so the two must be changed together. A popup carries command 0 and a list of
    // items, whereas Search, View, Print and Help sit on the bar as commands themselves. The two
    // options start unchecked, and ToggleSizeTime and ToggleFixedFont later find them by command
    // id to set their marks.
    RegisterMenuResource("QUILLMARSMENU", {
                                              {"&File",
                                               0,
                                               MF_POPUP,
                                               {
                                                   {"&Dir...", CmdDir},
                                                   {"D&elete File", CmdDeleteFile},
                                                   {"&Import notes", CmdImport},
                                                   {"&Rename...\tF2", CmdRename},
                                                   MENU_SEPARATOR,
                                                   {"&About quillmar...", CmdAbout},
                                               }},
                                              {"&Edit",
                                               0,
                                               MF_POPUP,
                                               {
                                                   {"&Copy", CmdCopy},
                                                   {"&Paste", CmdPaste, MF_GRAYED},
                                                   MENU_SEPARATOR,
                                                   {"&To Clipboard", CmdToClipboard},
                                                   MENU_SEPARATOR,
                                                   {"Find in &Notes...\tCtrl+F", CmdFindInNotes},
                                                   {"Find Ne&xt\tF3", CmdFindNext},
                                                   {"Find Pre&vious\tShift+F3", CmdFindPrevious},
                                               }},
                                              {"&Search", CmdSearch},
                                              {"&View", CmdView},
                                              {"&Print", CmdPrint},
                                              {"&Options",
                                               0,
                                               MF_POPUP,
                                               {
                                                   {"Size, Time", CmdSizeTime, MF_UNCHECKED},
                                                   {"Fixed Font", CmdFixedFont, MF_UNCHECKED},
                                               }},
                                              {"&Help", CmdHelp},
                                          });

    // With FVIRTKEY the entries compare key codes, not characters, which is why Ctrl+F is written
    // with a capital 'F'. The modifiers have to match too: Page Down alone scrolls a page, with
    // Ctrl it enters a directory. Home and End are taken only with Ctrl, which leaves the plain
    // keys to the window that has the focus.
    RegisterAcceleratorResource("QUILLMARSACC",
                                {
                                    {FVIRTKEY, VK_RETURN, CmdNext},
                                    {FVIRTKEY, VK_DOWN, CmdNext},
                                    {FVIRTKEY, VK_UP, CmdPrevious},
                                    {FVIRTKEY | FCONTROL, VK_HOME, CmdHome},
                                    {FVIRTKEY, VK_NEXT, CmdPageDown},
                                    {FVIRTKEY, VK_PRIOR, CmdPageUp},
                                    {FVIRTKEY | FCONTROL, VK_END, CmdEnd},
                                    {FVIRTKEY | FCONTROL, VK_NEXT, CmdEnterDirectory},
                                    {FVIRTKEY | FCONTROL, VK_PRIOR, CmdParentDirectory},
                                    {FVIRTKEY, VK_F1, CmdHelp},
                                    {FVIRTKEY, VK_F2, CmdRename},
                                    {FVIRTKEY | FCONTROL, 'F', CmdFindInNotes},
                                    {FVIRTKEY, VK_F3, CmdFindNext},
                                    {FVIRTKEY | FSHIFT, VK_F3, CmdFindPrevious},
                                });

    // This dialog is registered by number, not by a string, so it has to be asked for through
    // MAKEINTRESOURCE(100) as well.
    RegisterDialogResource(
        MAKEINTRESOURCE(100),
        TextDialog("Filename Search",
                   // The label, 20 cells in the fixed font, would run under
                   // the field beside it: it stands above the field instead.
                   Text("Enter Search prefix:", 101, 1, 2, 80, 8),
                   {"edit", "", 2001, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 71, 11, 74, 12}));

    // A field as wide as the dialog: a note runs to 80 characters.
    RegisterDialogResource(
        "FINDNOTES",
        TextDialog("Find in Notes", Text("Find in the notes:", 101, 4, 2, 72, 8),
                   {"edit", "", 2001, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 4, 14, 150, 12}));

    // As the Filename Search dialog, wide enough for a long name; the label is the entry's
    // name, which may hold a & of its own.
    RegisterDialogResource(
        "RENAME", {kDialogStyle,
                   6,
                   18,
                   240,
                   61,
                   "Rename",
                   "Helv",
                   8,
                   {
                       Text("", 101, 4, 2, 232, 8, SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS),
                       {"edit", "", 2001, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 4, 16, 232, 12},
                       Button("OK", IDOK, 76, 41, 28, 14),
                       Button("Cancel", IDCANCEL, 128, 41, 28, 14),
                   }});

    // OPENDLG relies on these ids: 401 is the entry it reads, while DlgDirList fills 404 with the
    // drives and directories and 403 with the path listed. Without LBS_NOTIFY the list box would
    // not report selections and double clicks, and browsing would stop working. SS_NOPREFIX shows
    // a & in a directory name as it is.
    RegisterDialogResource(
        "OPEN", {kDialogStyle,
                 10,
                 10,
                 148,
                 112,
                 "Open ",
                 "Helv",
                 8,
                 {
                     Text("Directories:", 400, 4, 4, 60, 10),
                     {"edit", "", 401, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 4, 16, 100, 12},
                     Text("&Directory", 402, 4, 40, 32, 10),
                     // 40 in a proportional font
                     Text("", 403, 44, 40, 100, 10, SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS),
                     {"listbox", "", 404,
                      WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, 4, 52, 70, 56},
                     Button("&OK", IDOK, 87, 70, 50, 14, BS_DEFPUSHBUTTON),
                     Button("Cancel", IDCANCEL, 87, 90, 50, 14),
                 }});

    // The widest line starts at x 1 and takes 44 * 4 = 176 units, ending at 177, just inside the
    // 180. The lines at y 55, 63 and 71 are packed at their full height of 8, so one more among
    // them means moving those below.
    RegisterDialogResource(
        "HELPBOX", {kDialogStyle,
                    6,
                    18,
                    180, // 175 in a proportional font; the indented last line needs 44 cells
                    119,
                    "Help",
                    "Helv",
                    8,
                    {
                        Button("OK", IDOK, 129, 3, 25, 14),
                        Text("Keys:", 101, 3, 3, 20, 8),
                        Text("Up, Down, PgUp, PgDown", 102, 11, 20, 114, 8),
                        Text("Ctl_Home: go to top of list.", 103, 11, 39, 99, 8),
                        Text("Ctl_End: go to bottom of list.", 104, 11, 55, 119, 8),
                        Text("Ctl_F, F3, Shift_F3: find text in notes.", 107, 11, 63, 119, 8),
                        Text("F2: rename the current entry.", 108, 11, 71, 119, 8),
                        Text("Mouse: click filename to enter comment.", 105, 1, 83, 139, 8),
                        Text("   Double click on directory name to switch.", 106, 1, 103, 175, 8),
                    }});

    // DIRICON is the icon registered at the top; its longer row of 5 cells fills the 20 units
    // given here. The name's label spans the whole 180 units, so SS_CENTER centres it in the
    // dialog.
    RegisterDialogResource("ABOUTBOX", {kDialogStyle,
                                        6,
                                        18,
                                        180,
                                        147,
                                        "About Quillmar",
                                        "Helv",
                                        8,
                                        {
                                            Text("DIRICON", -1, 77, 6, 20, 16, SS_ICON),
                                            Text("Quillmar", -1, 0, 40, 180, 8, SS_CENTER),
                                            Button("OK", IDOK, 71, 129, 26, 14),
                                        }});
    // Adds the ABORTDLG template, which PrintListing needs: when that dialog cannot be created, it
    // gives up the print job.
    RegisterPrintResources();
}
