// The merge of the two note files: any bytes as a QUILLMAR.DAT and a FOLDERLY file (split at
// the first byte 0xFF, the FOLDERLY side absent without one). Whatever they hold, every
// record of the note file is written back, and the merged files are in agreement: merged
// again, they hold as many records and lines (a file must never grow run after run). The
// quick check for changes answers as building the files and comparing them does, and the
// merge of files as they are read gives the bytes of the merge of sorted entries.

#include "notefiles/merge.h"
#include "notefiles/note_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::size_t recordsOf(std::string_view noteFile) {
    return notefiles::parseNoteFile(noteFile).records.size();
}

std::string after(const std::optional<std::string>& made, std::string_view before) {
    return made ? *made : std::string(before);
}

bool changes(const notefiles::MergedFiles& merged, std::optional<std::string_view> noteFile,
             std::optional<std::string_view> folderlyFile) {
    return (merged.noteFile && (!noteFile || *merged.noteFile != *noteFile)) ||
           (merged.folderlyFile && (!folderlyFile || *merged.folderlyFile != *folderlyFile));
}

void checkAnswersAsBuilding(const notefiles::MergedFiles& merged,
                            std::optional<std::string_view> noteFile,
                            std::optional<std::string_view> folderlyFile) {
    std::vector<std::string_view> kept;
    bool quick = notefiles::mergeChangesFiles(noteFile, folderlyFile, kept);
    if (quick != changes(merged, noteFile, folderlyFile) ||
        (!quick && kept != merged.keptOutOfFolderly))
        std::abort();
}

void checkMergesAsSorting(const notefiles::MergedFiles& merged,
                          std::optional<std::string_view> noteFile,
                          std::optional<std::string_view> folderlyFile) {
    notefiles::MergedFiles sorted = notefiles::mergeNoteFilesBySorting(noteFile, folderlyFile);
    if (merged.noteFile != sorted.noteFile || merged.folderlyFile != sorted.folderlyFile ||
        merged.keptOutOfFolderly != sorted.keptOutOfFolderly)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t split = bytes.find('\xFF');
    std::string_view noteFile = bytes.substr(0, split);
    std::optional<std::string_view> folderlyFile;
    if (split != std::string_view::npos)
        folderlyFile = bytes.substr(split + 1);

    notefiles::MergedFiles merged = notefiles::mergeNoteFiles(noteFile, folderlyFile);
    checkMergesAsSorting(merged, noteFile, folderlyFile);
    checkAnswersAsBuilding(merged, noteFile, folderlyFile);
    std::string note = after(merged.noteFile, noteFile);
    if (recordsOf(note) < recordsOf(noteFile))
        std::abort();
    if (!folderlyFile)
        return 0;
    std::string folderly = after(merged.folderlyFile, *folderlyFile);
    notefiles::MergedFiles again = notefiles::mergeNoteFiles(note, folderly);
    checkMergesAsSorting(again, note, folderly);
    checkAnswersAsBuilding(again, note, folderly);
    if (recordsOf(after(again.noteFile, note)) != recordsOf(note))
        std::abort();
    if (std::count(folderly.begin(), folderly.end(), '\n') !=
        std::count(again.folderlyFile->begin(), again.folderlyFile->end(), '\n'))
        std::abort();
    return 0;
}
