// Reading a note file whole, and filling the NoteTable from what it holds.

#include "quillmar.h"

#include "dosfs/host_io.h"
#include "notefiles/note_lookup.h"
#include "notestore/note_loading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace {

// OpenFile's nErrCode for a file that is not there; every other failure is a file that
// is there and could not be opened.
constexpr WORD kFileNotFound = 2;

void Describe(PathText& failure, std::string_view dosPath, std::string_view reason) {
    failure = dosPath;
    failure.append(": ");
    failure.append(reason);
}

// "Not enough memory.", and the end of the main window.
void EndForWantOfMemory() {
    MessageBox(state.mainWindow, "Not enough memory.", nullptr, MB_ICONHAND);
    DestroyWindow(state.mainWindow);
}

} // namespace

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
    // The size comes from the file's status; one that cannot be had is no empty file.
    struct stat status;
    if (hostio::fstat(file, &status) != 0) {
        Describe(failure, dosPath, std::strerror(errno));
        _lclose(file);
        return ImageRead::Unreadable;
    }
    if (status.st_size < 0 ||
        static_cast<std::uint64_t>(status.st_size) >= std::numeric_limits<UINT>::max() - lead) {
        Describe(failure, dosPath, "it is too large");
        _lclose(file);
        return ImageRead::Unreadable;
    }
    auto size = static_cast<UINT>(status.st_size);
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, lead + static_cast<DWORD>(size) + 1);
    if (!block) {
        _lclose(file);
        EndForWantOfMemory();
        return ImageRead::NoMemory;
    }
    length = _lread(file, static_cast<char*>(GlobalLock(block)) + lead, size);
    int readError = errno;
    GlobalUnlock(block);
    _lclose(file);
    if (length == static_cast<UINT>(HFILE_ERROR) || length < size) {
        if (length == static_cast<UINT>(HFILE_ERROR)) {
            Describe(failure, dosPath, std::strerror(readError));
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
