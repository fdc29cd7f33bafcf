#include "notefiles/note_edit.h"

#include "dosfs/names.h"
#include "notefiles/merge.h"
#include "notefiles/note_file.h"

#include <algorithm>
#include <numeric>

namespace notefiles {

NoteFileEdit::NoteFileEdit(std::string bytes) : m_bytes(std::move(bytes)) {
    NoteFileImage image = parseNoteFile(m_bytes);
    m_records.reserve(image.records.size());
    for (const NoteRecord& record : image.records) {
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
    return m_texts.emplace_back(text);
}

bool NoteFileEdit::FoldedLess::operator()(std::string_view a, std::string_view b) const {
    return dos::compareFolded(a, b) < 0;
}

std::size_t NoteFileEdit::find(std::string_view name, const OwnedElsewhere& ownedElsewhere) {
    // Made at the first look-up: a file that is only copied needs none. Stable, so that of
    // names equal without regard to case the first in the file comes first.
    if (!m_indexed) {
        m_byName.resize(m_fileRecords);
        std::iota(m_byName.begin(), m_byName.end(), 0);
        std::stable_sort(m_byName.begin(), m_byName.end(), [&](std::size_t a, std::size_t b) {
            return dos::compareFolded(m_records[a].name, m_records[b].name) < 0;
        });
        m_indexed = true;
    }
    auto first = std::lower_bound(m_byName.begin(), m_byName.end(), name,
                                  [&](std::size_t i, std::string_view n) {
                                      return dos::compareFolded(m_records[i].name, n) < 0;
                                  });
    auto added = m_addedByName.equal_range(name);
    // Those of the file first, then those added, each in the order they came.
    auto eachCandidate = [&](auto&& visit) {
        auto visitRecord = [&](std::size_t i) {
            if (!m_records[i].removed)
                visit(NoteRecord{m_records[i].name, m_records[i].note}, i);
        };
        for (auto it = first; it != m_byName.end() && dos::equalFolded(m_records[*it].name, name);
             ++it)
            visitRecord(*it);
        for (auto it = added.first; it != added.second; ++it)
            visitRecord(it->second);
    };
    return chooseRecord(name, eachCandidate, ownedElsewhere).value_or(npos);
}

void NoteFileEdit::setNote(std::size_t record, std::string_view note) {
    Record& r = m_records[record];
    if (r.note == note)
        return;
    r.note = keep(note);
    r.edited = true;
    m_changed = true;
    m_log.push_back({Change::Kind::Set, std::string(r.name), std::string(note)});
}

namespace {

bool sortsBefore(NoteFileEdit::Placing placing, std::string_view a, std::string_view b) {
    return placing == NoteFileEdit::Placing::Mergator ? mergeSortsBefore(a, b)
                                                      : recordSortsBefore(a, b);
}

} // namespace

// The file's record a new one goes before: the first it sorts before.
std::size_t NoteFileEdit::placeOfNew(std::string_view name, Placing placing) {
    auto fileRecords = m_records.begin() + static_cast<std::ptrdiff_t>(m_fileRecords);
    std::optional<bool>& inOrder = m_fileInOrder[static_cast<int>(placing)];
    if (!inOrder)
        inOrder =
            std::is_sorted(m_records.begin(), fileRecords, [&](const Record& a, const Record& b) {
                return sortsBefore(placing, a.name, b.name);
            });
    auto sortsAfterNew = [&](const Record& r) { return sortsBefore(placing, name, r.name); };
    auto at = *inOrder ? std::partition_point(m_records.begin(), fileRecords,
                                              [&](const Record& r) { return !sortsAfterNew(r); })
                       : std::find_if(m_records.begin(), fileRecords, sortsAfterNew);
    return static_cast<std::size_t>(at - m_records.begin());
}

std::size_t NoteFileEdit::add(std::string_view name, std::string_view note, Placing placing) {
    Record r;
    r.name = keep(placing == Placing::Mergator ? mergedRecordName(name) : name);
    r.note = keep(note);
    r.added = true;
    r.placing = placing;
    r.before = placeOfNew(r.name, placing);
    m_records.push_back(r);
    std::size_t index = m_records.size() - 1;
    // After the records of the same name: a new one is found after those of the file.
    m_addedByName.emplace(r.name, index);
    m_changed = true;
    m_log.push_back({Change::Kind::Add, std::string(name), std::string(note), placing});
    return index;
}

void NoteFileEdit::remove(std::size_t record) {
    m_records[record].removed = true;
    m_changed = true;
    m_log.push_back({Change::Kind::Remove, std::string(m_records[record].name), {}});
}

std::string NoteFileEdit::bytes() const {
    if (!m_changed)
        return m_bytes;
    // The new records by the place they go to, and among those of one place in order.
    std::vector<std::size_t> added(m_records.size() - m_fileRecords);
    std::iota(added.begin(), added.end(), m_fileRecords);
    std::stable_sort(added.begin(), added.end(), [&](std::size_t a, std::size_t b) {
        const Record& x = m_records[a];
        const Record& y = m_records[b];
        if (x.before != y.before)
            return x.before < y.before;
        return sortsBefore(x.placing == y.placing ? x.placing : Placing::Quillmar, x.name, y.name);
    });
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
        std::size_t record = again.find(change.name, ownedElsewhere);
        if (change.kind == Change::Kind::Remove) {
            if (record != npos)
                again.remove(record);
        } else if (record != npos) {
            again.setNote(record, change.note);
        } else {
            again.add(change.name, change.note, change.placing);
        }
    }
    return again.bytes();
}

} // namespace notefiles
