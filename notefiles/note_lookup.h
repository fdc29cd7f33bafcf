#pragma once

// Finding an entry's note in the image of a note file, whatever the order of its records.
// Files written by mergator (which orders name and extension apart), by other programs or
// under another collation are not in the Listing's order, and a note that a loader passes
// over is deleted by the next save; so the loaders look notes up instead of merging.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notefiles/note_file.h"

namespace notefiles {

// Gives each record of a QUILLMAR.DAT image to `take`, in file order. A record cut off
// inside its note still gives what stands of the note; one cut inside its name is no record.
template <typename Take> void eachNoteRecord(std::string_view image, Take&& take) {
    NoteRecordReader reader(image);
    NoteRecord record;
    while (reader.next(record))
        take(record);
    record = partialRecord(reader.tail());
    if (!record.name.empty())
        take(record);
}

// Whether an entry of exactly a record's name exists beside the entry looked up, whose name
// differs from it in case only: the record is then that entry's.
using OwnedElsewhere = std::function<bool(std::string_view recordName, std::string_view entryName)>;

// The one rule by which a record holds an entry's note, for every reader and writer of note
// files. Of the records whose names equal the entry's without regard to case: the first in
// the file of exactly its name; failing that, the first that `ownedElsewhere` does not give
// to another entry. (Of names differing only in case a listing shows one, and none that the
// DOS view hides; their records are theirs.) `eachCandidate(visit)` calls
// visit(record, position) for every such record, in any order; positions order them as the
// file does. Gives the position chosen.
template <typename EachCandidate>
std::optional<std::size_t> chooseRecord(std::string_view entryName, EachCandidate&& eachCandidate,
                                        const OwnedElsewhere& ownedElsewhere) {
    std::optional<std::size_t> chosen;
    auto takeFirst = [&](std::size_t position) {
        if (!chosen || position < *chosen)
            chosen = position;
    };
    eachCandidate([&](const NoteRecord& record, std::size_t position) {
        if (record.name == entryName)
            takeFirst(position);
    });
    if (!chosen)
        eachCandidate([&](const NoteRecord& record, std::size_t position) {
            if (!ownedElsewhere(record.name, entryName))
                takeFirst(position);
        });
    return chosen;
}

// The owners a listing knows of: the host names of the entries it left out because another
// of their names in another case is shown (dos::namesLeftOutAsCaseVariants).
OwnedElsewhere ownedByCaseVariants(const std::vector<std::string>& caseVariantsLeftOut);

// The records of an image, for looking up the entries' notes. A file quillmar saved is in
// the Listing's order, and the entries are looked up in that order: the lookup then walks
// the image once beside the Listing, and holds an offset of each record. The few records of
// another order (mergator's, another program's) are kept apart, sorted by name without
// regard to case, in file order among equals. The image must outlive the lookup.
class NoteFileLookup {
  public:
    explicit NoteFileLookup(std::string_view image);

    // The note of an entry, by chooseRecord. Fastest when asked in the Listing's order; any
    // order gives the same answers. A note is given where it
    // stands in the image, with its NUL behind it unless the image ends there.
    std::optional<std::string_view> find(std::string_view entryName,
                                         const OwnedElsewhere& ownedElsewhere) const;
    // The same where no other entry can own a record (ignoring case).
    std::optional<std::string_view> find(std::string_view entryName) const;

  private:
    // Where a record of the image lies: its name, and its note behind it.
    struct Place {
        std::uint32_t offset, nameLength;
    };
    NoteRecord recordAt(Place place) const;
    // A record's place in the image, and the note of the record there.
    std::size_t positionOf(const NoteRecord& record) const;
    std::string_view recordFrom(std::size_t position) const;
    // The record kept in order at a position, and the position after it; false past the
    // last. A position is a byte of the image where every record is in order (nothing is
    // then held of them), else an index of m_inOrder.
    bool inOrderAt(std::size_t at, NoteRecord& record, std::size_t& next) const;

    std::string_view m_image;
    bool m_allInOrder = true;
    std::vector<Place> m_inOrder;         // the records in the Listing's order, if not all
    std::vector<NoteRecord> m_outOfOrder; // the others
    // Every record kept in order before the cursor sorts before the name asked for last.
    mutable std::size_t m_cursor = 0;
    mutable std::string m_lastAsked;
    // The record read last, read again by the next look-up mostly.
    mutable std::size_t m_readAt = SIZE_MAX, m_readNext = 0;
    mutable NoteRecord m_read;
};

// The whole records of an image in the Listing's order (files before directories, each
// ascending without regard to case), for notes asked for in any order: quillnotes export
// walks a listing in byte order, which no note file keeps. The records are those
// NoteFileEdit reads, so that a record cut off at the image's end is none. A file saved
// by quillmar is in that order already and is indexed as it stands; the records of a name
// then lie side by side, and a name asked for after the one before it in the file is found
// without a search. The image must outlive the index.
class NoteFileIndex {
  public:
    explicit NoteFileIndex(std::string_view image);

    // The note of the entry of a record name, by chooseRecord; none where no record holds it.
    std::optional<std::string_view> find(std::string_view recordName,
                                         const OwnedElsewhere& ownedElsewhere) const;

  private:
    std::vector<NoteRecord> m_records; // in file order
    // The records' positions in the Listing's order, in file order among equals; none where
    // the file is in that order throughout.
    std::vector<std::uint32_t> m_byName;
    std::uint32_t positionAt(std::size_t at) const {
        return m_byName.empty() ? static_cast<std::uint32_t>(at) : m_byName[at];
    }
    std::string_view nameAt(std::size_t at) const { return m_records[positionAt(at)].name; }
    // Where in that order the next look-up is tried first: after the records found last.
    mutable std::size_t m_nextGuess = 0;
};

// The order of a saved QUILLMAR.DAT, in which a record of an entry the Listing does not
// show takes its place among the Listing's: files before directories, each ascending
// without regard to case, and names equal but for case in byte order.
bool recordSortsBefore(std::string_view a, std::string_view b);

// The records of a FOLDERLY file, read line by line as a DOS program reads the text. A
// record stands for the entry of its joined name (README with a blank extension gives
// README, FOO with TXT gives FOO.TXT); its note is the 38 note columns less trailing blanks.
class FolderlyLookup {
  public:
    explicit FolderlyLookup(std::string_view image);
    std::optional<std::string_view> find(std::string_view entryName) const;

  private:
    struct Record {
        std::string name;
        std::string_view note; // points into m_text
    };
    std::string m_text; // the file as a DOS program reads it
    std::vector<Record> m_records;
};

// The note as a NoteSlot holds it: at most 80 characters, never cut inside one.
std::string_view noteForSlot(std::string_view note);

} // namespace notefiles
