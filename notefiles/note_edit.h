#pragma once

// Changes to one QUILLMAR.DAT that keep the rest of it as it was: every record not changed
// stays byte for byte and in its place (so do records with an empty name and whatever
// follows the last whole record), and a new record goes where quillmar puts it, files
// before directories, each in order without regard to case.

#include "notefiles/note_lookup.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace notefiles {

class NoteFileEdit {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit NoteFileEdit(std::string bytes);
    // The records point into the bytes held here.
    NoteFileEdit(const NoteFileEdit&) = delete;
    NoteFileEdit& operator=(const NoteFileEdit&) = delete;

    // The record that holds the note of the entry of this record name, by chooseRecord (the
    // records removed are none); npos when there is none.
    std::size_t find(std::string_view name, const OwnedElsewhere& ownedElsewhere);
    // The same for a caller that holds the name's dos::foldedHash already, as one that adds
    // the record where none is found does: the hash is taken once for both.
    std::size_t find(std::string_view name, std::uint32_t nameHash,
                     const OwnedElsewhere& ownedElsewhere);

    // Every record, in file order for those of the file; removed ones stay counted.
    std::size_t count() const { return m_records.size(); }
    std::string_view name(std::size_t record) const { return m_records[record].name; }
    std::string_view note(std::size_t record) const { return m_records[record].note; }
    bool removed(std::size_t record) const { return m_records[record].removed; }

    // A hint that a find or an add of a name of this dos::foldedHash comes soon, for the
    // memory of the records added to be fetched meanwhile; it changes nothing.
    void prefetch(std::uint32_t hash) const;

    // Room for up to this many records to be added, for a caller that knows how many may
    // come: the records and the log of changes are not copied while they grow, and room
    // never used costs only address space; the table of the names added (12 bytes for
    // each two records) is made whole.
    void reserveAdded(std::size_t records);

    void setNote(std::size_t record, std::string_view note);
    // Where a new record goes, and under which spelling. In a directory whose FOLDERLY file
    // mergator keeps in agreement with this file, it goes where mergator's merge would put it
    // and in its lower case, or the next run rewrites the file only to move and respell it.
    enum class Placing { Quillmar, Mergator };
    // A new record in its place; gives its index.
    std::size_t add(std::string_view name, std::string_view note,
                    Placing placing = Placing::Quillmar);
    std::size_t add(std::string_view name, std::uint32_t nameHash, std::string_view note,
                    Placing placing = Placing::Quillmar);
    void remove(std::size_t record);

    bool changed() const { return m_changed; }
    const std::string& original() const { return m_bytes; }
    // The file with the changes made.
    std::string bytes() const;
    // The same changes made on a file as another writer left it: each record set, added or
    // removed is looked up again by its name there (by chooseRecord), so that every record
    // the edit did not change stays as that file holds it.
    std::string bytesOn(std::string_view current, const OwnedElsewhere& ownedElsewhere) const;

  private:
    // What was changed, by record name, in the order it was done. A record's name and an
    // added one's placing never change: they are read from the record, so that the log of a
    // large import takes less memory.
    struct Change {
        std::string_view note; // set or added, in the bytes or the texts kept
        std::uint32_t record;
        enum class Kind : std::uint8_t { Set, Add, Remove } kind;
    };
    std::vector<Change> m_log;

    struct Record {
        std::string_view name, note;
        std::size_t begin = 0, end = 0; // the record's bytes in the file; 0, 0 for a new one
        std::size_t before = 0;         // a new record: the file's record it goes before
        bool added = false, edited = false, removed = false;
        Placing placing = Placing::Quillmar; // an added one's
    };
    std::string_view keep(std::string_view text);
    std::size_t placeOfNew(std::string_view name, Placing placing);
    void indexByName();
    bool isInOrder(Placing placing);

    std::string m_bytes;
    std::size_t m_fileRecords = 0;
    std::vector<Record> m_records;
    // The names and notes given to the edit, copied into blocks that never move: an edit of
    // many thousand records makes few allocations.
    std::vector<std::unique_ptr<char[]>> m_textBlocks;
    char* m_blockAt = nullptr;
    std::size_t m_blockLeft = 0;
    // The file's records in order of their names without regard to case, for look-ups.
    std::vector<std::size_t> m_byName;
    bool m_indexed = false;
    std::size_t m_nextGuess = 0; // where in m_byName the next look-up is tried first
    // The records added, by their names without regard to case (open addressing by
    // dos::foldedHash): the first and last added of each name, and after each added record
    // the next of its name, in the order they were added. Each is told by its place among
    // those added, in 32 bits, so that a slot takes 12 bytes: the slots are met at random,
    // and the fewer pages they take the fewer look-ups wait on memory.
    static constexpr std::uint32_t kNoAdded = 0xFFFFFFFF;
    struct AddedName {
        std::uint32_t first = kNoAdded, last = kNoAdded;
        std::uint32_t hash = 0;
    };
    std::vector<AddedName> m_addedNames;
    std::size_t m_addedNameCount = 0;
    std::vector<std::uint32_t> m_nextAdded; // by the added record's place among those added
    AddedName* addedName(std::string_view name, std::uint32_t hash);
    void addByName(std::size_t record, std::uint32_t hash);
    // Whether the file's records stand in quillmar's (mergator's) order, so that a new one's
    // place is found by halving; unknown until asked.
    std::optional<bool> m_fileInOrder[2];
    bool m_changed = false;
};

} // namespace notefiles
