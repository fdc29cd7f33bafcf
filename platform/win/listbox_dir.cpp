// Directory listings in list boxes (LB_DIR) and the dialog helpers built on them
// (DlgDirList, DlgDirSelect), over what the DOS view shows: files by name, directories
// as "[name]" with "[..]" below a root, drives as "[-c-]".

#include "dosfs/drives.h"
#include "dosfs/find.h"
#include "dosfs/names.h"
#include "win/controls.h"
#include "win/detail/controls.h"
#include "win/detail/strings.h"
#include "win/detail/window_table.h"
#include "win/dialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace win::detail {
namespace {

constexpr size_t kSelectBuffer = DLGDIRSELECT_BUFFER;

std::string withPattern(std::string_view path) {
    std::string full(path);
    if (full.empty() || full.back() == '\\' || full.back() == '/' || full.back() == ':')
        full += "*.*";
    return full;
}

LRESULT add(HWND listBox, const std::string& line, LRESULT& last) {
    LRESULT index = SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (index >= 0)
        last = index;
    return index;
}

// Makes the drive and directory of a path's directory part current: "X:" only the drive,
// "X:\dir\" or "dir\" the directory (and its drive).
bool enter(std::string_view dirPart) {
    int drive = -1;
    if (dirPart.size() >= 2 && dirPart[1] == ':') {
        char letter = dos::foldCase(dirPart[0]);
        if (letter < 'A' || letter > 'Z')
            return false;
        drive = letter - 'A';
        if (dos::driveRoot(drive).empty())
            return false;
    }
    std::string target(dirPart);
    bool driveOnly = drive >= 0 && target.size() == 2;
    if (!driveOnly) {
        // "X:\" and "\" stay roots; any other trailing separator goes.
        bool root = target == "\\" || target == "/" || (drive >= 0 && target.size() == 3);
        if (!root && (target.back() == '\\' || target.back() == '/'))
            target.pop_back();
        if (dos::chdir(target) != 0)
            return false;
    }
    return drive < 0 || dos::setdisk(drive);
}

} // namespace

int addDirectoryListing(HWND listBox, UINT attributes, const char* pattern) {
    std::string path = withPattern(pattern ? pattern : "");
    bool exclusive = attributes & DDL_EXCLUSIVE;
    bool directories = attributes & DDL_DIRECTORY;
    LRESULT last = LB_ERR;
    std::vector<std::string> lines;
    dos::ffblk block;
    // A listing shows names only; a listing of directories alone passes over every file.
    int search = dos::SEARCH_NAMES_ONLY | (directories ? dos::FA_DIREC : 0) |
                 (directories && exclusive ? dos::SEARCH_DIRECTORIES_ONLY : 0);
    if (dos::findfirst(path, block, search) == 0) {
        do {
            const std::string& name = block.ff_name;
            bool isDirectory = block.ff_attrib & dos::FA_DIREC;
            if (isDirectory ? (!directories || name == ".") : exclusive)
                continue;
            lines.push_back(isDirectory ? "[" + name + "]" : name);
        } while (dos::findnext(block) == 0);
    }
    // A sorted box gets the lines in its own order, so each lands at its end: a directory
    // of many thousand names is not sorted by one insertion at a time.
    if (get(listBox).style & LBS_SORT)
        std::stable_sort(lines.begin(), lines.end(),
                         [](const std::string& a, const std::string& b) {
                             return dos::compareFolded(a, b) < 0;
                         });
    for (const std::string& line : lines)
        if (add(listBox, line, last) == LB_ERRSPACE)
            return LB_ERRSPACE;
    if (attributes & DDL_DRIVES)
        for (int drive = 0; drive < 26; ++drive)
            if (!dos::driveRoot(drive).empty()) {
                std::string line = "[-";
                line += char('a' + drive);
                line += "-]";
                if (add(listBox, line, last) == LB_ERRSPACE)
                    return LB_ERRSPACE;
            }
    return int(last);
}

} // namespace win::detail

using namespace win::detail;

int DlgDirList(HWND dialog, LPSTR pathPattern, int listBoxId, int staticPathId, UINT attributes) {
    if (!find(dialog))
        return FALSE;
    std::string path = pathPattern ? pathPattern : "";
    size_t cut = path.find_last_of("\\/:");
    std::string dirPart = cut == path.npos ? "" : path.substr(0, cut + 1);
    std::string pattern = cut == path.npos ? path : path.substr(cut + 1);
    if (pattern.empty())
        pattern = "*.*";
    if (!dirPart.empty() && !enter(dirPart))
        return FALSE;
    if (HWND listBox = GetDlgItem(dialog, listBoxId)) {
        SendMessage(listBox, LB_RESETCONTENT, 0, 0);
        SendMessage(listBox, LB_DIR, attributes, reinterpret_cast<LPARAM>(pattern.c_str()));
    }
    if (staticPathId)
        SetDlgItemText(dialog, staticPathId, dos::getcwd().c_str());
    // What is left of the path is its pattern, as the caller's buffer reads afterwards. An
    // empty path stays empty: the "*.*" it stood for would not fit the caller's buffer.
    if (pathPattern && pattern.size() <= path.size())
        std::memcpy(pathPattern, pattern.c_str(), pattern.size() + 1);
    return TRUE;
}

BOOL DlgDirSelect(HWND dialog, LPSTR buffer, int listBoxId) {
    HWND listBox = GetDlgItem(dialog, listBoxId);
    LRESULT index = listBox ? SendMessage(listBox, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (index == LB_ERR || !buffer)
        return FALSE;
    LRESULT length = SendMessage(listBox, LB_GETTEXTLEN, WPARAM(index), 0);
    std::string line(size_t(std::max<LRESULT>(length, 0)), '\0');
    SendMessage(listBox, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(line.data()));
    std::string path = line;
    bool directory = false;
    if (line.size() == 5 && line.starts_with("[-") && line.ends_with("-]")) {
        path = std::string(1, line[2]) + ":";
        directory = true;
    } else if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        path = line.substr(1, line.size() - 2) + "\\";
        directory = true;
    }
    copyText(path, buffer, kSelectBuffer);
    return directory;
}
