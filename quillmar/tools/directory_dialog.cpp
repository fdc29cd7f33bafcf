// The Directory dialog: browse drives and directories and choose the one to list.

#include "quillmar.h"

#include "dosfs/drives.h"
#include "dosfs/names.h"

#include <cstring>

#include <string>

namespace {

constexpr int kPathEdit = 401;
constexpr int kPathShown = 403;
constexpr int kDirectoryList = 404;
constexpr UINT kListAttributes = DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY; // 0xC010

void ListDirectory(HWND dialog, std::string_view path) {
    char buffer[kPathBytes];
    FixedText<kPathBytes> text = path;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    DlgDirList(dialog, buffer, kDirectoryList, kPathShown, kListAttributes);
}

// Splits a path at its last colon or backslash: the directory part keeps the separator.
// (Neither byte occurs inside a UTF-8 character, so a byte search steps over them whole.)
void SplitPath(std::string_view path, PathText& directory, PatternText& last) {
    std::size_t separator = path.find_last_of(":\\");
    if (separator == std::string_view::npos) {
        directory.clear();
        last = path;
        return;
    }
    directory = path.substr(0, separator + 1);
    last = path.substr(separator + 1);
}

void SelectWholeEntry(HWND dialog) {
    SendDlgItemMessage(dialog, kPathEdit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
}

enum class Entry { Taken, Empty, OffDrive };

// Reads the entry and takes it apart: the directory into currentDir, the rest into
// listPattern.
Entry TakeEntry(HWND dialog) {
    PathText typed;
    typed.write([&](char* bytes, std::size_t size) {
        GetDlgItemText(dialog, kPathEdit, bytes, static_cast<int>(size));
    });
    // A host path (/home/..., ~/...) stands for the DOS path of its drive; one on no drive
    // is no DOS path at all.
    std::string dosPath;
    if (!dos::fromUserPath(typed, dosPath)) {
        MessageText message(std::string(typed.view()) + " lies on no drive.\nThe drives are " +
                            dos::describeDrives() + ".");
        MessageBox(dialog, message.c_str(), nullptr, MB_OK | MB_ICONHAND);
        return Entry::OffDrive;
    }
    PathText entry = AppendBackslash(dosPath);
    if (entry.empty())
        return Entry::Empty;
    PathText directory;
    SplitPath(entry, directory, state.listPattern);
    if (!directory.empty())
        state.currentDir = directory;
    return Entry::Taken;
}

} // namespace

void FillDirectoryList(HWND dialog) {
    PathText path = state.currentDir;
    if (!path.empty() && path.back() != '\\')
        path.append('\\');
    path.append(state.listPattern);
    ListDirectory(dialog, path);
    // A path without a drive was taken relative to the drive's own directory; list the
    // directory that call made current.
    if (state.currentDir.view().find(':') == std::string_view::npos)
        ListDirectory(dialog, state.listPattern);
    if (state.currentDir.view().find("..") != std::string_view::npos)
        state.currentDir.clear();
    SetDlgItemText(dialog, kPathEdit, state.listPattern.c_str());
}

BOOL CALLBACK OPENDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        FillDirectoryList(dialog);
        SetDlgItemText(dialog, kPathEdit, state.listPattern.c_str());
        SelectWholeEntry(dialog);
        SetFocus(GetDlgItem(dialog, kPathEdit));
        return FALSE;
    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            switch (TakeEntry(dialog)) {
            case Entry::Empty:
                MessageBox(dialog, "No filename specified.", nullptr, MB_OK | MB_ICONHAND);
                return TRUE;
            case Entry::OffDrive:
                return TRUE;
            case Entry::Taken:
                EndDialog(dialog, 1);
                return TRUE;
            }
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return FALSE;
        case kDirectoryList:
            if (HIWORD(lParam) == LBN_SELCHANGE) {
                char selected[kPathBytes];
                FixedText<kPathBytes> entry;
                if (DlgDirSelect(dialog, selected, kDirectoryList)) {
                    entry = selected;
                    entry.append(state.listPattern);
                } else {
                    entry = selected;
                }
                SetDlgItemText(dialog, kPathEdit, entry.c_str());
                SelectWholeEntry(dialog);
            } else if (HIWORD(lParam) == LBN_DBLCLK) {
                if (TakeEntry(dialog) == Entry::Taken)
                    FillDirectoryList(dialog);
            }
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

void ReturnToDirectory(std::string_view dosPath) {
    if (dosPath.size() >= 2 && dosPath[1] == ':')
        (void)dos::setdisk(dos::foldCase(dosPath[0]) - 'A');
    (void)dos::chdir(dosPath);
}
