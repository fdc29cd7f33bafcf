#include "notefiles/note_edit.h"

#include "dosfs/names.h"
#include "notefiles/merge.h"
#include "notefiles/note_file.h"

#include <algorithm>
#include <numeric>

namespace notefiles {

NoteFileEdit::NoteFileEdit(std::string bytes) : m_bytes(std::move(bytes)) {
    // Two NULs a record.
    m_records.reserve(static_cast<std::size_t>(std::count(m_bytes.begin(), m_bytes.end(), '\0')) /
                      2);
    NoteRecordReader reader(m_bytes);
    NoteRecord record;
    while (reader.next(record)) {
        Record r;
        r.name = record.name;
        r.note = record.note;
        r.begin = static_cast<std::size_t>(record.name.data() - m_bytes.data());
        r.end =
            static_cast<std::size_t>(record.note.data() - m_bytes.data()) + record.note.size() + 1;
        m_records.push_back(r);
    }
    m_fileRecords = m_records.size();
}

std::string_view NoteFileEdit::keep(std::string_view text) {
    constexpr std::size_t kBlock = 1 << 16;
    if (text.size() > m_blockLeft) {
        m_blockLeft = std::max(kBlock, text.size());
        m_blockAt = m_textBlocks.emplace_back(std::make_unique<char[]>(m_blockLeft)).get();
    }
    std::string_view kept(m_blockAt, text.copy(m_blockAt, text.size()));
    m_blockAt += text.size();
    m_blockLeft -= text.size();
    return kept;
}

// The slot of a name among those added: its own, or the empty one where it would go.
NoteFileEdit::AddedName* NoteFileEdit::addedName(std::string_view name, std::uint32_t hash) {
    if (m_addedNames.empty())
        return nullptr;
    std::size_t mask = m_addedNames.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        AddedName& slot = m_addedNames[at];
        if (slot.first == kNoAdded ||
            (slot.hash == hash &&
             dos::equalFolded(m_records[m_fileRecords + slot.first].name, name)))
            return &slot;
    }
}

// Out of line: inlined from the header into its callers, GCC 12 was seen to leave the
// prefetch out.
void NoteFileEdit::prefetch(std::uint32_t hash) const {
    if (!m_addedNames.empty())
        __builtin_prefetch(m_addedNames.data() + (hash & (m_addedNames.size() - 1)));
}

void NoteFileEdit::addByName(std::size_t record, std::uint32_t hash) {
    // Kept at most half full: grown, each name's chain moves whole.
    if ((m_addedNameCount + 1) * 2 > m_addedNames.size()) {
        std::vector<AddedName> old = std::move(m_addedNames);
        m_addedNames.assign(std::max<std::size_t>(16, old.size() * 2), AddedName{});
        // The new slots are met at random: each is fetched a few names before it is filled.
        constexpr std::size_t kAhead = 16;
        const std::size_t mask = m_addedNames.size() - 1;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (i + kAhead < old.size())
                __builtin_prefetch(&m_addedNames[old[i + kAhead].hash & mask]);
            if (old[i].first != kNoAdded)
                *addedName(m_records[m_fileRecords + old[i].first].name, old[i].hash) = old[i];
        }
    }
    const auto added = static_cast<std::uint32_t>(record - m_fileRecords);
    m_nextAdded.push_back(kNoAdded);
    AddedName& slot = *addedName(m_records[record].name, hash);
    if (slot.first == kNoAdded) {
        slot = {added, added, hash};
        ++m_addedNameCount;
    } else {
        m_nextAdded[slot.last] = added;
        slot.last = added;
    }
}

// Made at the first look-up: a file that is only copied needs none. Of names equal without
// regard to case the first in the file comes first.
void NoteFileEdit::indexByName() {
    m_byName.resize(m_fileRecords);
    std::iota(m_byName.begin(), m_byName.end(), 0);
    auto byName = [&](std::size_t a, std::size_t b) {
        return dos::compareFolded(m_records[a].name, m_records[b].name) < 0;
    };
    // A file in quillmar's order holds its files and then its directories, each part in
    // this order already: the index is the two merged. No name of one part equals one of
    // the other, a directory's beginning with "[".
    if (isInOrder(Placing::Quillmar)) {
        auto directories = std::find_if(m_byName.begin(), m_byName.end(), [&](std::size_t i) {
            return m_records[i].name.starts_with('[');
        });
        std::inplace_merge(m_byName.begin(), directories, m_byName.end(), byName);
    } else {
        std::stable_sort(m_byName.begin(), m_byName.end(), byName);
    }
    m_indexed = true;
}

namespace {

bool sortsBefore(NoteFileEdit::Placing placing, std::string_view a, std::string_view b) {
    return placing == NoteFileEdit::Placing::Mergator ? mergeSortsBefore(a, b)
                                                      : recordSortsBefore(a, b);
}

} // namespace

bool NoteFileEdit::isInOrder(Placing placing) {
    std::optional<bool>& inOrder = m_fileInOrder[static_cast<int>(placing)];
    if (!inOrder) {
        auto fileRecords = m_records.begin() + static_cast<std::ptrdiff_t>(m_fileRecords);
        inOrder =
            std::is_sorted(m_records.begin(), fileRecords, [&](const Record& a, const Record& b) {
                return sortsBefore(placing, a.name, b.name);
            });
    }
    return *inOrder;
}

std::size_t NoteFileEdit::find(std::string_view name, const OwnedElsewhere& ownedElsewhere) {
    return find(name, dos::foldedHash(name), ownedElsewhere);
}

std::size_t NoteFileEdit::find(std::string_view name, std::uint32_t nameHash,
                               const OwnedElsewhere& ownedElsewhere) {
    if (!m_indexed)
        indexByName();
    auto sortsBefore = [&](std::size_t i, std::string_view n) {
        return dos::compareFolded(m_records[i].name, n) < 0;
    };
    // Names are mostly asked for in the order of the file: the record after the last one
    // found is tried before the index is halved.
    auto first = m_byName.begin() + static_cast<std::ptrdiff_t>(m_nextGuess);
    if ((first != m_byName.end() && sortsBefore(*first, name)) ||
        (first != m_byName.begin() && !sortsBefore(*(first - 1), name)))
        first = std::lower_bound(m_byName.begin(), m_byName.end(), name, sortsBefore);
    m_nextGuess = static_cast<std::size_t>(first - m_byName.begin());
    if (first != m_byName.end() && dos::equalFolded(m_records[*first].name, name))
        ++m_nextGuess;
    const AddedName* added = addedName(name, nameHash);
    // Those of the file first, then those added, each in the order they came.
    auto eachCandidate = [&](auto&& visit) {
        auto visitRecord = [&](std::size_t i) {
            if (!m_records[i].removed)
                visit(NoteRecord{m_records[i].name, m_records[i].note}, i);
        };
        for (auto it = first; it != m_byName.end() && dos::equalFolded(m_records[*it].name, name);
             ++it)
            visitRecord(*it);
        for (std::uint32_t i = added ? added->first : kNoAdded; i != kNoAdded; i = m_nextAdded[i])
            visitRecord(m_fileRecords + i);
    };
    return chooseRecord(name, eachCandidate, ownedElsewhere).value_or(npos);
}

void NoteFileEdit::reserveAdded(std::size_t records) {
    m_records.reserve(m_records.size() + records);
    m_log.reserve(m_log.size() + records);
    m_nextAdded.reserve(m_nextAdded.size() + records);
    // The names' table is made at its size at once, before any is added, rather than grown
    // step by step, each step putting every name in again at a random place.
    if (m_addedNameCount == 0) {
        std::size_t slots = 16;
        while (slots < records * 2)
            slots *= 2;
        if (slots > m_addedNames.size())
            m_addedNames.assign(slots, AddedName{});
    }
}

void NoteFileEdit::setNote(std::size_t record, std::string_view note) {
    Record& r = m_records[record];
    if (r.note == note)
        return;
    r.note = keep(note);
    r.edited = true;
    m_changed = true;
    m_log.push_back({r.note, static_cast<std::uint32_t>(record), Change::Kind::Set});
}

// The file's record a new one goes before: the first it sorts before.
std::size_t NoteFileEdit::placeOfNew(std::string_view name, Placing placing) {
    auto fileRecords = m_records.begin() + static_cast<std::ptrdiff_t>(m_fileRecords);
    auto sortsAfterNew = [&](const Record& r) { return sortsBefore(placing, name, r.name); };
    auto at = isInOrder(placing)
                  ? std::partition_point(m_records.begin(), fileRecords,
                                         [&](const Record& r) { return !sortsAfterNew(r); })
                  : std::find_if(m_records.begin(), fileRecords, sortsAfterNew);
    return static_cast<std::size_t>(at - m_records.begin());
}

std::size_t NoteFileEdit::add(std::string_view name, std::string_view note, Placing placing) {
    return add(name, dos::foldedHash(name), note, placing);
}

// The hash is the same for the name given and for mergedRecordName of it, which differs only
// in case.
std::size_t NoteFileEdit::add(std::string_view name, std::uint32_t nameHash, std::string_view note,
                              Placing placing) {
    Record r;
    r.name = keep(placing == Placing::Mergator ? mergedRecordName(name) : name);
    r.note = keep(note);
    r.added = true;
    r.placing = placing;
    r.before = placeOfNew(r.name, placing);
    m_records.push_back(r);
    std::size_t index = m_records.size() - 1;
    // After the records of the same name: a new one is found after those of the file.
    addByName(index, nameHash);
    m_changed = true;
    m_log.push_back({r.note, static_cast<std::uint32_t>(index), Change::Kind::Add});
    return index;
}

void NoteFileEdit::remove(std::size_t record) {
    m_records[record].removed = true;
    m_changed = true;
    m_log.push_back({{}, static_cast<std::uint32_t>(record), Change::Kind::Remove});
}

std::string NoteFileEdit::bytes() const {
    if (!m_changed)
        return m_bytes;
    // The new records by the place they go to, and among those of one place in order.
    std::vector<std::size_t> added(m_records.size() - m_fileRecords);
    std::iota(added.begin(), added.end(), m_fileRecords);
    auto goesBefore = [&](std::size_t a, std::size_t b) {
        const Record& x = m_records[a];
        const Record& y = m_records[b];
        if (x.before != y.before)
            return x.before < y.before;
        return sortsBefore(x.placing == y.placing ? x.placing : Placing::Quillmar, x.name, y.name);
    };
    // Records mostly come in a few runs in order (an import of an exported file comes in byte
    // order, in which every name beginning with a capital comes before the small letters):
    // the runs are merged, as a stable sort would order them, in a few passes.
    std::vector<std::size_t> runEnds;
    constexpr std::size_t kFewRuns = 16;
    for (std::size_t i = 1; i < added.size() && runEnds.size() <= kFewRuns; ++i)
        if (goesBefore(added[i], added[i - 1]))
            runEnds.push_back(i);
    if (runEnds.size() > kFewRuns) {
        std::stable_sort(added.begin(), added.end(), goesBefore);
    } else {
        runEnds.push_back(added.size());
        for (std::size_t run = 1; run < runEnds.size(); ++run)
            std::inplace_merge(
                added.begin(), added.begin() + static_cast<std::ptrdiff_t>(runEnds[run - 1]),
                added.begin() + static_cast<std::ptrdiff_t>(runEnds[run]), goesBefore);
    }
    std::string out;
    out.reserve(m_bytes.size() + 64 * added.size());
    std::size_t copied = 0, nextAdded = 0;
    auto putAddedBefore = [&](std::size_t fileRecord) {
        for (; nextAdded < added.size() && m_records[added[nextAdded]].before == fileRecord;
             ++nextAdded) {
            const Record& r = m_records[added[nextAdded]];
            if (!r.removed)
                appendNoteRecord(out, r.name, r.note);
        }
    };
    for (std::size_t i = 0; i < m_fileRecords; ++i) {
        const Record& r = m_records[i];
        out.append(m_bytes, copied, r.begin - copied);
        putAddedBefore(i);
        if (r.edited && !r.removed)
            appendNoteRecord(out, r.name, r.note);
        else if (!r.removed)
            out.append(m_bytes, r.begin, r.end - r.begin);
        copied = r.end;
    }
    putAddedBefore(m_fileRecords);
    out.append(m_bytes, copied, std::string::npos);
    return out;
}

std::string NoteFileEdit::bytesOn(std::string_view current,
                                  const OwnedElsewhere& ownedElsewhere) const {
    if (current == m_bytes)
        return bytes();
    NoteFileEdit again{std::string(current)};
    for (const Change& change : m_log) {
        const Record& changed = m_records[change.record];
        std::size_t record = again.find(changed.name, ownedElsewhere);
        if (change.kind == Change::Kind::Remove) {
            if (record != npos)
                again.remove(record);
        } else if (record != npos) {
            again.setNote(record, change.note);
        } else {
            again.add(changed.name, change.note, changed.placing);
        }
    }
    return again.bytes();
}

} // namespace notefiles
