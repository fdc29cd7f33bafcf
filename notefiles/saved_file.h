#pragma once

// What a save of a listing's notes writes: a record for every entry of the listing, in its
// order, with the records of the file as it stood that belong to entries the listing does
// not show (a case variant, a name the view hides) each kept at its place among them.

#include "notefiles/note_file.h"
#include "notefiles/note_lookup.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace notefiles {

// The names of a listing's entries (their record names), in its order, back to back in one
// text.
class EntryNames {
  public:
    void reserve(std::size_t entries, std::size_t textBytes) {
        m_ends.reserve(entries);
        m_text.reserve(textBytes);
    }
    void add(std::string_view name) {
        m_text.append(name);
        m_ends.push_back(static_cast<std::uint32_t>(m_text.size()));
    }
    std::size_t size() const { return m_ends.size(); }
    std::string_view operator[](std::size_t i) const {
        std::uint32_t start = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_text).substr(start, m_ends[i] - start);
    }

  private:
    std::string m_text;
    std::vector<std::uint32_t> m_ends;
};

// The records of the file as it stands that a save keeps beside the listing's entries: of
// each name the first record, where no entry has exactly that name, the name is one an
// entry of the directory can have (diskName), and `ownedElsewhere` says such an entry
// exists beside the listed one of that name in another case (empty when there is none).
// In the order of the saved file (recordSortsBefore).
std::vector<NoteRecord> unlistedRecords(std::string_view oldFile, const EntryNames& names,
                                        const OwnedElsewhere& ownedElsewhere);

// The records of the saved file, in its order, each given to take(name, note): each entry's
// record with the note noteOf(i) gives it, every kept record at its place.
template <typename NoteOf, typename Take>
void eachSavedRecord(const EntryNames& names, NoteOf&& noteOf, const std::vector<NoteRecord>& kept,
                     Take&& take) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (; next < kept.size() && recordSortsBefore(kept[next].name, names[i]); ++next)
            take(kept[next].name, kept[next].note);
        take(names[i], noteOf(i));
    }
    for (; next < kept.size(); ++next)
        take(kept[next].name, kept[next].note);
}

// The saved file, put into a buffer sized by savedFileSize. Gives the bytes put.
template <typename NoteOf>
std::size_t savedFileSize(const EntryNames& names, NoteOf&& noteOf,
                          const std::vector<NoteRecord>& kept) {
    std::size_t size = 0;
    eachSavedRecord(names, noteOf, kept, [&](std::string_view name, std::string_view note) {
        size += noteRecordSize(name, note);
    });
    return size;
}
template <typename NoteOf>
std::size_t putSavedFile(char* out, const EntryNames& names, NoteOf&& noteOf,
                         const std::vector<NoteRecord>& kept) {
    std::size_t length = 0;
    eachSavedRecord(names, noteOf, kept, [&](std::string_view name, std::string_view note) {
        length += putNoteRecord(out + length, name, note);
    });
    return length;
}

} // namespace notefiles
