#include "notefiles/note_lookup.h"

#include "dosfs/dos_text.h"
#include "notefiles/folderly_file.h"

#include "common/utf8.h"
#include "dosfs/names.h"

#include <algorithm>
#include <numeric>

namespace notefiles {

namespace {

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
    // A file saved by quillmar is in the Listing's order throughout: it is then walked as
    // it stands.
    std::string_view last;
    eachNoteRecord(image, [&](const NoteRecord& record) {
        if (!last.empty() && recordSortsBefore(record.name, last))
            m_allInOrder = false;
        last = record.name;
    });
    if (m_allInOrder)
        return;
    // Else the records in order are those not sorting before the last one kept; the others
    // are kept apart.
    eachNoteRecord(image, [&](const NoteRecord& record) {
        if (m_inOrder.empty() || !recordSortsBefore(record.name, recordAt(m_inOrder.back()).name))
            m_inOrder.push_back({static_cast<std::uint32_t>(record.name.data() - image.data()),
                                 static_cast<std::uint32_t>(record.name.size())});
        else
            m_outOfOrder.push_back(record);
    });
    sortByName(m_outOfOrder);
}

std::size_t NoteFileLookup::positionOf(const NoteRecord& record) const {
    return static_cast<std::size_t>(record.name.data() - m_image.data());
}

std::string_view NoteFileLookup::recordFrom(std::size_t position) const {
    std::string_view note = m_image.substr(position);
    note.remove_prefix(std::min(note.size(), note.find('\0') + 1));
    return note.substr(0, note.find('\0'));
}

NoteRecord NoteFileLookup::recordAt(Place place) const {
    // A record ends at the NUL after its note, or at the image's end when it was cut.
    std::string_view note = m_image.substr(place.offset + place.nameLength + 1);
    return {m_image.substr(place.offset, place.nameLength), note.substr(0, note.find('\0'))};
}

bool NoteFileLookup::inOrderAt(std::size_t at, NoteRecord& record, std::size_t& next) const {
    if (!m_allInOrder) {
        if (at >= m_inOrder.size())
            return false;
        record = recordAt(m_inOrder[at]);
        next = at + 1;
        return true;
    }
    if (at >= m_image.size())
        return false;
    if (at != m_readAt) {
        NoteRecordReader reader(m_image.substr(at));
        if (reader.next(m_read)) {
            m_readNext = m_image.size() - reader.tail().size();
        } else {
            m_read = partialRecord(reader.tail());
            m_readNext = m_image.size();
            if (m_read.name.empty())
                return false;
        }
        m_readAt = at;
    }
    record = m_read;
    next = m_readNext;
    return true;
}

std::optional<std::string_view> NoteFileLookup::find(std::string_view entryName,
                                                     const OwnedElsewhere& ownedElsewhere) const {
    // A name asked for out of the Listing's order is found again from the start.
    if (!m_lastAsked.empty() && CompareInListing(entryName, m_lastAsked) < 0)
        m_cursor = 0;
    m_lastAsked.assign(entryName);
    NoteRecord record;
    std::size_t next = 0;
    bool atRecord = false;
    while ((atRecord = inOrderAt(m_cursor, record, next)) &&
           CompareInListing(record.name, entryName) < 0)
        m_cursor = next;
    // In a file all in order, a record of exactly the name at the cursor is the first of
    // that name in the file: the look-up of a saved file ends here, entry after entry.
    if (m_allInOrder && atRecord && record.name == entryName)
        return record.note;

    // The records of the entry's name in any case, from both lists; of several, the first
    // in the file decides.
    auto apart = std::lower_bound(m_outOfOrder.begin(), m_outOfOrder.end(), entryName,
                                  [](const NoteRecord& r, std::string_view name) {
                                      return dos::compareFolded(r.name, name) < 0;
                                  });
    auto eachCandidate = [&](auto&& visit) {
        NoteRecord candidate;
        for (std::size_t at = m_cursor;
             inOrderAt(at, candidate, next) && CompareInListing(candidate.name, entryName) == 0;
             at = next)
            visit(candidate, positionOf(candidate));
        for (auto it = apart; it != m_outOfOrder.end() && dos::equalFolded(it->name, entryName);
             ++it)
            visit(*it, positionOf(*it));
    };
    std::optional<std::size_t> chosen = chooseRecord(entryName, eachCandidate, ownedElsewhere);
    if (!chosen)
        return std::nullopt;
    return recordFrom(*chosen);
}

std::optional<std::string_view> NoteFileLookup::find(std::string_view entryName) const {
    static const OwnedElsewhere nobody = [](std::string_view, std::string_view) { return false; };
    return find(entryName, nobody);
}

NoteFileIndex::NoteFileIndex(std::string_view image) {
    // Room for more records than a file of notes mostly holds in its size, so that a large
    // file's records are not copied while they grow: an estimate too high costs only
    // address space, never touched.
    constexpr std::size_t kBytesPerRecord = 8; // fewer than the records of most files take
    m_records.reserve(image.size() / kBytesPerRecord);
    NoteRecordReader reader(image);
    for (NoteRecord record; reader.next(record);)
        m_records.push_back(record);
    auto before = [](const NoteRecord& a, const NoteRecord& b) {
        return CompareInListing(a.name, b.name) < 0;
    };
    if (std::is_sorted(m_records.begin(), m_records.end(), before))
        return;
    m_byName.resize(m_records.size());
    std::iota(m_byName.begin(), m_byName.end(), 0);
    // Stable, so that of equal names the first record in the file stays first.
    std::stable_sort(m_byName.begin(), m_byName.end(), [&](std::uint32_t a, std::uint32_t b) {
        return before(m_records[a], m_records[b]);
    });
}

std::optional<std::string_view> NoteFileIndex::find(std::string_view recordName,
                                                    const OwnedElsewhere& ownedElsewhere) const {
    auto sortsBefore = [&](std::size_t at) { return CompareInListing(nameAt(at), recordName) < 0; };
    // The first record of the name in any case, where the guess is not it: halving. A
    // record of exactly the name at the guess sorts with it, and is seen at once.
    std::size_t count = m_records.size(), first = m_nextGuess;
    bool atGuess = first < count && nameAt(first) == recordName;
    if ((first < count && !atGuess && sortsBefore(first)) ||
        (first > 0 && !sortsBefore(first - 1))) {
        first = 0;
        for (std::size_t length = count; length > 0;) {
            std::size_t half = length / 2;
            if (sortsBefore(first + half)) {
                first += half + 1;
                length -= half + 1;
            } else {
                length = half;
            }
        }
    }
    // Names equal without regard to case are equal in the Listing's order.
    std::size_t end = first;
    while (end < count && dos::equalFolded(nameAt(end), recordName))
        ++end;
    m_nextGuess = end;
    auto eachCandidate = [&](auto&& visit) {
        for (std::size_t at = first; at < end; ++at)
            visit(m_records[positionAt(at)], positionAt(at));
    };
    std::optional<std::size_t> chosen = chooseRecord(recordName, eachCandidate, ownedElsewhere);
    if (!chosen)
        return std::nullopt;
    return m_records[*chosen].note;
}

OwnedElsewhere ownedByCaseVariants(const std::vector<std::string>& caseVariantsLeftOut) {
    return [&caseVariantsLeftOut](std::string_view recordName, std::string_view) {
        std::string owner = diskName(recordName);
        return !owner.empty() && std::find(caseVariantsLeftOut.begin(), caseVariantsLeftOut.end(),
                                           owner) != caseVariantsLeftOut.end();
    };
}

bool recordSortsBefore(std::string_view a, std::string_view b) {
    int order = CompareInListing(a, b);
    return order != 0 ? order < 0 : a < b;
}

FolderlyLookup::FolderlyLookup(std::string_view image) : m_text(dos::fromDosText(image)) {
    for (const FolderlyRecord& record : parseFolderlyText(m_text))
        m_records.push_back({joinedFolderlyName(record), folderlyColumnsNote(record)});
    sortByName(m_records);
}

std::optional<std::string_view> FolderlyLookup::find(std::string_view entryName) const {
    return findByName(m_records, entryName);
}

std::string_view noteForSlot(std::string_view note) {
    return cutChars(note, kNoteLimit);
}

} // namespace notefiles
