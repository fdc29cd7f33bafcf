#include "notestore/note_lookup.h"

#include "dosfs/files.h"
#include "notefiles/folderly_file.h"

#include "common/utf8.h"
#include "dosfs/names.h"

#include <algorithm>

namespace {

constexpr std::size_t kNoteChars = 80;

template <typename Record> void sortByName(std::vector<Record>& records) {
    // Stable, so that of equal names the first record in the file stays first.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return dos::compareFolded(a.name, b.name) < 0;
    });
}

template <typename Record>
std::optional<std::string_view> findByName(const std::vector<Record>& records,
                                           std::string_view name) {
    auto it = std::lower_bound(
        records.begin(), records.end(), name,
        [](const Record& r, std::string_view n) { return dos::compareFolded(r.name, n) < 0; });
    if (it == records.end() || dos::compareFolded(it->name, name) != 0)
        return std::nullopt;
    return it->note;
}

} // namespace

std::vector<NoteRecord> NoteFileRecords(std::string_view image) {
    notefiles::NoteFileImage file = notefiles::parseNoteFile(image);
    // A record cut off inside its note still gives what stands of it.
    notefiles::NoteRecord cut = notefiles::partialRecord(file.tail);
    if (!cut.name.empty())
        file.records.push_back(cut);
    return std::move(file.records);
}

NoteFileLookup::NoteFileLookup(std::string_view image) : m_records(NoteFileRecords(image)) {
    sortByName(m_records);
}

std::optional<std::string_view> NoteFileLookup::find(std::string_view entryName,
                                                     const OwnedElsewhere& ownedElsewhere) const {
    auto first = std::lower_bound(m_records.begin(), m_records.end(), entryName,
                                  [](const NoteRecord& r, std::string_view name) {
                                      return dos::compareFolded(r.name, name) < 0;
                                  });
    auto last = first;
    while (last != m_records.end() && dos::equalFolded(last->name, entryName)) {
        if (last->name == entryName)
            return last->note;
        ++last;
    }
    for (auto it = first; it != last; ++it)
        if (!ownedElsewhere(it->name, entryName))
            return it->note;
    return std::nullopt;
}

std::optional<std::string_view> NoteFileLookup::find(std::string_view entryName) const {
    static const OwnedElsewhere nobody = [](std::string_view, std::string_view) { return false; };
    return find(entryName, nobody);
}

bool RecordSortsBefore(std::string_view a, std::string_view b) {
    bool aIsDirectory = !a.empty() && a.front() == '[';
    bool bIsDirectory = !b.empty() && b.front() == '[';
    if (aIsDirectory != bIsDirectory)
        return bIsDirectory;
    int order = dos::compareFolded(a, b);
    return order != 0 ? order < 0 : a < b;
}

FolderlyLookup::FolderlyLookup(std::string_view image) : m_text(dos::fromDosText(image)) {
    for (const notefiles::FolderlyRecord& record : notefiles::parseFolderlyText(m_text))
        m_records.push_back(
            {notefiles::joinedFolderlyName(record), notefiles::folderlyColumnsNote(record)});
    sortByName(m_records);
}

std::optional<std::string_view> FolderlyLookup::find(std::string_view entryName) const {
    return findByName(m_records, entryName);
}

std::string_view NoteForSlot(std::string_view note) {
    return cutChars(note, kNoteChars);
}
