// The list box's lines in one arena. A new text goes at the arena's end whatever the line's
// place in the box; an erased one stays behind as garbage until there is more garbage than
// compacting costs, and compacting then lays the texts out afresh in the box's order.

#include "win/detail/line_store.h"

#include <new>

namespace win::detail {

bool LineStore::insert(size_t index, std::string_view text) {
    if (!makeRoom(text.size(), false))
        return false;
    reserveGrowing(m_lines, m_lines.size() + 1);
    auto offset = std::uint32_t(m_text.size());
    m_text.insert(m_text.end(), text.begin(), text.end());
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(index), {offset, std::uint32_t(text.size())});
    return true;
}

void LineStore::erase(size_t index) {
    Line line = m_lines[index];
    m_lines.erase(m_lines.begin() + std::ptrdiff_t(index));
    // The last text put in, erased, gives its room back at once: a line replaced by
    // deleting and inserting it leaves no garbage.
    if (line.offset + line.length == m_text.size())
        m_text.resize(line.offset);
    else
        m_garbage += line.length;
    // Compacting copies every live byte and rewrites every record; the garbage outweighing
    // both pays for it, so an erase stays O(1) amortised.
    if (m_garbage > liveBytes() + m_lines.size()) {
        try {
            compact(0);
        } catch (const std::bad_alloc&) {
            // The garbage waits for the next erase; the lines are all there.
        }
    }
}

void LineStore::clear() {
    m_lines = {};
    m_text = {};
    m_garbage = 0;
}

bool LineStore::reserveMore(size_t lines, size_t bytes) {
    if (!makeRoom(bytes, true))
        return false;
    m_lines.reserve(m_lines.size() + lines);
    return true;
}

// Room at the arena's end for `bytes` more, exactly that or with the room to grow into that
// makes appending one line at a time O(1) amortised. An arena that would pass its limit
// gets rid of its garbage first.
bool LineStore::makeRoom(size_t bytes, bool exactly) {
    if (bytes > m_maxTextBytes - liveBytes())
        return false;
    if (bytes > m_maxTextBytes - m_text.size())
        compact(bytes);
    size_t needed = m_text.size() + bytes;
    size_t capacity = m_text.capacity();
    if (needed > capacity)
        m_text.reserve(
            exactly ? needed : std::min(std::max(needed, capacity + capacity / 2), m_maxTextBytes));
    return true;
}

// Copies the live texts to a new arena in the box's order. The room that was still free
// stays free (with `room` at least), so a reservation holds across deletions.
void LineStore::compact(size_t room) {
    std::vector<char> text;
    text.reserve(std::max(m_text.capacity() - m_text.size(), room) + liveBytes());
    for (Line& line : m_lines) {
        auto from = m_text.begin() + std::ptrdiff_t(line.offset);
        line.offset = std::uint32_t(text.size());
        text.insert(text.end(), from, from + line.length);
    }
    m_text = std::move(text);
    m_garbage = 0;
}

} // namespace win::detail
