// Reading a note file whole, and filling the NoteTable from what it holds.

#include "quillmar.h"

#include "notefiles/note_lookup.h"
#include "notestore/note_loading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// OpenFile's nErrCode for a file that is not there; every other failure is a file that
// is there and could not be opened.
constexpr WORD kFileNotFound = 2;

void Describe(PathText& failure, std::string_view dosPath, std::string_view reason) {
    failure = dosPath;
    failure.append(": ");
    failure.append(reason);
}

// The size of an open file, from where its end lies; the file is then read from its start.
// False, with errno, when the file cannot be sought. _llseek speaks in 32 bits, so a file of
// 4 GiB or more gives only the rest of its size: the read finds the bytes behind it.
bool FileSize(HFILE file, DWORD& size) {
    errno = 0;
    LONG end = _llseek(file, 0, 2);
    // -1 is also the rest of a size of 4 GiB less a byte; only a failure says why.
    if ((end == HFILE_ERROR && errno != 0) || _llseek(file, 0, 0) != 0)
        return false;
    size = static_cast<DWORD>(end);
    return true;
}

} // namespace

void EndForWantOfMemory() {
    MessageBox(state.mainWindow, "Not enough memory.", nullptr, MB_ICONHAND);
    DestroyWindow(state.mainWindow);
}

ImageRead ReadFileImage(const char* dosPath, HGLOBAL& block, UINT& length, PathText& failure,
                        DWORD lead) {
    block = nullptr;
    length = 0;
    failure.clear();
    OFSTRUCT of;
    HFILE file = OpenFile(dosPath, &of, OF_READ);
    if (file < 0) {
        if (of.nErrCode == kFileNotFound)
            return ImageRead::Missing;
        if (LastFileError().empty())
            Describe(failure, dosPath, "it could not be opened");
        else
            failure = LastFileError();
        return ImageRead::Unreadable;
    }
    // A size that cannot be had is no empty file.
    DWORD size = 0;
    if (!FileSize(file, size)) {
        Describe(failure, dosPath, std::strerror(errno));
        _lclose(file);
        return ImageRead::Unreadable;
    }
    if (size >= std::numeric_limits<UINT>::max() - lead) {
        Describe(failure, dosPath, "it is too large");
        _lclose(file);
        return ImageRead::Unreadable;
    }
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, lead + size + 1);
    if (!block) {
        _lclose(file);
        return ImageRead::NoMemory;
    }
    // A byte more than the size, into the place of the NUL: a file that holds it is longer
    // than its size said, and none of it is taken for the whole.
    length = _lread(file, static_cast<char*>(GlobalLock(block)) + lead, size + 1);
    int readError = errno;
    GlobalUnlock(block);
    _lclose(file);
    if (length != size) {
        if (length == static_cast<UINT>(HFILE_ERROR)) {
            Describe(failure, dosPath, std::strerror(readError));
        } else if (length > size) {
            Describe(failure, dosPath, "it is too large");
        } else {
            char counts[96];
            std::snprintf(counts, sizeof counts, "disk read error (%u of %u bytes read)", length,
                          size);
            Describe(failure, dosPath, counts);
        }
        GlobalFree(block);
        block = nullptr;
        length = 0;
        return ImageRead::Unreadable;
    }
    return ImageRead::Whole;
}

void ReportUnreadableFile(std::string_view fileName, std::string_view failure,
                          std::string_view consequence) {
    MessageText message = fileName;
    message.append(" could not be read:\n");
    message.append(failure);
    message.append('\n');
    message.append(consequence);
    MessageBox(state.mainWindow, message.c_str(), nullptr, MB_OK);
}

BOOL LoadNoteOfEntry(DWORD index, std::string_view note) {
    if (SetNoteOfEntry(index, note))
        return TRUE;
    EndForWantOfMemory();
    return FALSE;
}

BOOL FillNoteSlots(const std::function<std::optional<std::string_view>(std::string_view)>& find,
                   bool filesOnly) {
    for (DWORD i = 0; i < state.entryCount; ++i) {
        LineText name = EntryName(static_cast<int>(i));
        if (filesOnly && name[0] == '[')
            break;
        auto note = find(name);
        if (note && !LoadNoteOfEntry(i, *note))
            return FALSE;
    }
    return TRUE;
}
