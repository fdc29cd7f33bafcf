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

namespace {

// The order of the Listing without regard to spelling: files before directories, each
// ascending without regard to case. Names equal in it differ only in case.
int CompareInListing(std::string_view a, std::string_view b) {
    bool aIsDirectory = !a.empty() && a.front() == '[';
    bool bIsDirectory = !b.empty() && b.front() == '[';
    if (aIsDirectory != bIsDirectory)
        return aIsDirectory ? 1 : -1;
    return dos::compareFolded(a, b);
}

} // namespace

NoteFileLookup::NoteFileLookup(std::string_view image) : m_image(image) {
    // Of an image in the Listing's order every record is kept in order; a record that
    // sorts before the last one kept is kept apart.
    auto take = [&](const NoteRecord& record) {
        m_noteBytes += record.note.size() + 1;
        if (m_inOrder.empty() || !RecordSortsBefore(record.name, nameAt(m_inOrder.back())))
            m_inOrder.push_back({static_cast<std::uint32_t>(record.name.data() - image.data()),
                                 static_cast<std::uint32_t>(record.name.size())});
        else
            m_outOfOrder.push_back(record);
    };
    notefiles::NoteRecordReader reader(image);
    NoteRecord record;
    while (reader.next(record))
        take(record);
    // A record cut off inside its note still gives what stands of it.
    record = notefiles::partialRecord(reader.tail());
    if (!record.name.empty())
        take(record);
    sortByName(m_outOfOrder);
}

NoteRecord NoteFileLookup::recordAt(Place place) const {
    // A record ends at the NUL after its note, or at the image's end when it was cut.
    std::string_view note = m_image.substr(place.offset + place.nameLength + 1);
    return {nameAt(place), note.substr(0, note.find('\0'))};
}

std::optional<std::string_view> NoteFileLookup::find(std::string_view entryName,
                                                     const OwnedElsewhere& ownedElsewhere) const {
    // A name asked for out of the Listing's order is found again from the start.
    if (m_cursor > 0 && CompareInListing(nameAt(m_inOrder[m_cursor - 1]), entryName) >= 0)
        m_cursor = 0;
    while (m_cursor < m_inOrder.size() &&
           CompareInListing(nameAt(m_inOrder[m_cursor]), entryName) < 0)
        ++m_cursor;

    // The records of the entry's name in any case, from both lists; of several, the first
    // in the file decides.
    auto apart = std::lower_bound(m_outOfOrder.begin(), m_outOfOrder.end(), entryName,
                                  [](const NoteRecord& r, std::string_view name) {
                                      return dos::compareFolded(r.name, name) < 0;
                                  });
    auto eachCandidate = [&](auto&& visit) {
        for (std::size_t i = m_cursor;
             i < m_inOrder.size() && CompareInListing(nameAt(m_inOrder[i]), entryName) == 0; ++i)
            visit(recordAt(m_inOrder[i]));
        for (auto it = apart; it != m_outOfOrder.end() && dos::equalFolded(it->name, entryName);
             ++it)
            visit(*it);
    };
    std::optional<NoteRecord> chosen;
    auto takeFirst = [&](const NoteRecord& record) {
        if (!chosen || record.name.data() < chosen->name.data())
            chosen = record;
    };
    eachCandidate([&](const NoteRecord& record) {
        if (record.name == entryName)
            takeFirst(record);
    });
    if (!chosen)
        eachCandidate([&](const NoteRecord& record) {
            if (!ownedElsewhere(record.name, entryName))
                takeFirst(record);
        });
    if (!chosen)
        return std::nullopt;
    return chosen->note;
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
