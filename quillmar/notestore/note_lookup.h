#pragma once

// Finding an entry's note in the image of a note file, whatever the order of its records.
// Files written by mergator (which orders name and extension apart), by other programs or
// under another collation are not in the Listing's order, and a note that a loader passes
// over is deleted by the next save; so the loaders look notes up instead of merging.

#include <optional>
#include <string_view>
#include <vector>

// The records of a QUILLMAR.DAT image: name, NUL, note, NUL, back to back. A record cut
// off inside its note still gives what stands of the note; one cut inside its name is no
// record. Of several records with the same name (compared without case) the first counts.
class NoteFileLookup {
  public:
    explicit NoteFileLookup(std::string_view image);
    std::optional<std::string_view> find(std::string_view entryName) const;
    std::size_t records() const { return m_records.size(); }

  private:
    struct Record {
        std::string_view name, note;
    };
    std::vector<Record> m_records; // sorted by name, first record first among equals
};

// The records of a FOLDERLY file image: 79 columns and CR LF, taken at fixed 81-byte
// strides. A record's name is the name columns up to the first blank, a dot and the
// extension columns, less trailing blanks and dots (README with a blank extension gives
// README); its note the 38 note columns less trailing blanks.
class FolderlyLookup {
  public:
    explicit FolderlyLookup(std::string_view image);
    std::optional<std::string_view> find(std::string_view entryName) const;

  private:
    struct Record {
        std::string_view name; // points into m_joined
        std::string_view note;
    };
    std::vector<char> m_joined;
    std::vector<Record> m_records;
};

// The note as a NoteSlot holds it: at most 80 bytes, never cut inside a character.
std::string_view NoteForSlot(std::string_view note);
