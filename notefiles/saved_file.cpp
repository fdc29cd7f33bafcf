#include "notefiles/saved_file.h"

#include "dosfs/names.h"

#include <algorithm>

namespace notefiles {
namespace {

// The listing's entry of a record's name. A file is mostly in the listing's order, as a save
// writes it, so a record is first taken for the entry after the last one found; only the
// others are looked up, in a sorted index made when the first one needs it.
class ListedNames {
  public:
    explicit ListedNames(const EntryNames& names) : m_names(names) {}

    // The entry of this name without regard to case (a listing shows one at most), or empty.
    std::string_view find(std::string_view name) {
        if (m_next < m_names.size() && m_names[m_next] == name)
            return m_names[m_next++];
        if (m_sorted.empty()) {
            m_sorted.resize(m_names.size());
            for (std::uint32_t i = 0; i < m_sorted.size(); ++i)
                m_sorted[i] = i;
            std::sort(m_sorted.begin(), m_sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
                return dos::compareFolded(m_names[a], m_names[b]) < 0;
            });
        }
        auto found = std::lower_bound(m_sorted.begin(), m_sorted.end(), name,
                                      [&](std::uint32_t i, std::string_view n) {
                                          return dos::compareFolded(m_names[i], n) < 0;
                                      });
        if (found == m_sorted.end() || !dos::equalFolded(m_names[*found], name))
            return {};
        if (m_names[*found] == name)
            m_next = *found + 1;
        return m_names[*found];
    }

  private:
    const EntryNames& m_names;
    std::size_t m_next = 0;
    std::vector<std::uint32_t> m_sorted;
};

} // namespace

std::vector<NoteRecord> unlistedRecords(std::string_view oldFile, const EntryNames& names,
                                        const OwnedElsewhere& ownedElsewhere) {
    struct Unlisted {
        NoteRecord record;
        std::string_view listedAs; // the entry of the name in another case, if any
    };
    std::vector<Unlisted> unlisted;
    ListedNames listed(names);
    eachNoteRecord(oldFile, [&](const NoteRecord& record) {
        std::string_view entry = listed.find(record.name);
        if (entry != record.name && !diskName(record.name).empty())
            unlisted.push_back({record, entry});
    });
    // Stable, so that of the records of one name the first in the file stays first.
    std::stable_sort(unlisted.begin(), unlisted.end(), [](const Unlisted& a, const Unlisted& b) {
        return recordSortsBefore(a.record.name, b.record.name);
    });
    std::vector<NoteRecord> kept;
    for (std::size_t i = 0; i < unlisted.size(); ++i) {
        const Unlisted& u = unlisted[i];
        if (i > 0 && unlisted[i - 1].record.name == u.record.name)
            continue;
        if (ownedElsewhere(u.record.name, u.listedAs))
            kept.push_back(u.record);
    }
    return kept;
}

} // namespace notefiles
