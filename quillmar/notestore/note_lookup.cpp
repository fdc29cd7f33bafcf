#include "notestore/note_lookup.h"

#include "common/utf8.h"
#include "dosfs/names.h"

#include <algorithm>

namespace {

constexpr std::size_t kNoteChars = 80;
constexpr std::size_t kFolderlyStride = 81;
constexpr std::size_t kFolderlyNoteColumn = 41;
constexpr std::size_t kFolderlyNoteWidth = 38;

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

std::string_view trimTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

std::vector<NoteRecord> NoteFileRecords(std::string_view image) {
    std::vector<NoteRecord> records;
    while (!image.empty()) {
        std::size_t nameEnd = image.find('\0');
        if (nameEnd == std::string_view::npos)
            break;
        std::string_view name = image.substr(0, nameEnd);
        image.remove_prefix(nameEnd + 1);
        std::size_t noteEnd = image.find('\0');
        std::string_view note = image.substr(0, noteEnd);
        image.remove_prefix(noteEnd == std::string_view::npos ? image.size() : noteEnd + 1);
        if (!name.empty())
            records.push_back({name, note});
    }
    return records;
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

FolderlyLookup::FolderlyLookup(std::string_view image) {
    // Each joined name is at most 8 + 1 + 3 bytes; they are kept side by side so the
    // records can point at them.
    std::size_t count = (image.size() + kFolderlyStride - 1) / kFolderlyStride;
    m_joined.resize(count * 12);
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view record = image.substr(i * kFolderlyStride, kFolderlyStride);
        char* joined = m_joined.data() + i * 12;
        std::size_t length = 0;
        for (std::size_t c = 0; c < 8 && c < record.size() && record[c] != ' '; ++c)
            joined[length++] = record[c];
        std::size_t nameLength = length;
        joined[length++] = '.';
        for (std::size_t c = 9; c < 12; ++c)
            joined[length++] = c < record.size() ? record[c] : ' ';
        // Trailing blanks and dots go, but never past the start of the name.
        while (length > nameLength && (joined[length - 1] == ' ' || joined[length - 1] == '.'))
            --length;
        std::string_view note;
        if (record.size() > kFolderlyNoteColumn)
            note = trimTrailingBlanks(record.substr(kFolderlyNoteColumn, kFolderlyNoteWidth));
        m_records.push_back({std::string_view(joined, length), note});
    }
    sortByName(m_records);
}

std::optional<std::string_view> FolderlyLookup::find(std::string_view entryName) const {
    return findByName(m_records, entryName);
}

std::string_view NoteForSlot(std::string_view note) {
    return cutChars(note, kNoteChars);
}
