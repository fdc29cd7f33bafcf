#pragma once

// The lines of a list box: their texts back to back in one arena, and for each line, in the
// box's order, where its text lies there. A line costs its text and an 8-byte record, where
// a std::string cost 32 bytes and, past 15 bytes of text, a heap block of its own: quillmar
// lists a directory of a hundred thousand names in one box.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace win::detail {

// Makes room in `v` for `size` elements. Growing by half rather than doubling, a list built
// one line at a time leaves at most a third of its room unused.
template <typename T> void reserveGrowing(std::vector<T>& v, size_t size) {
    if (size > v.capacity())
        v.reserve(std::max(size, v.capacity() + v.capacity() / 2));
}

class LineStore {
  public:
    // Offsets into the arena have 32 bits, so its text, live and erased, stays below 4 GiB.
    static constexpr size_t kMaxTextBytes = UINT32_MAX;

    explicit LineStore(size_t maxTextBytes = kMaxTextBytes) : m_maxTextBytes(maxTextBytes) {}

    size_t size() const { return m_lines.size(); }
    // How many lines there is room for before the records are reallocated.
    size_t capacity() const { return m_lines.capacity(); }
    // Good until the store next changes.
    std::string_view text(size_t index) const {
        Line line = m_lines[index];
        return {m_text.data() + line.offset, line.length};
    }

    // Puts `text` in as line `index` (at most size()). False when the text does not fit;
    // std::bad_alloc when memory runs out. Either way nothing has changed.
    [[nodiscard]] bool insert(size_t index, std::string_view text);
    void erase(size_t index);
    // Gives back all the memory: the next listing reserves its own.
    void clear();
    // Makes room for `lines` more lines holding `bytes` of text in all, so that putting them
    // in allocates nothing. False when that much text does not fit.
    [[nodiscard]] bool reserveMore(size_t lines, size_t bytes);

  private:
    struct Line {
        std::uint32_t offset;
        std::uint32_t length;
    };

    size_t liveBytes() const { return m_text.size() - m_garbage; }
    bool makeRoom(size_t bytes, bool exactly);
    void compact(size_t room);

    std::vector<Line> m_lines;
    std::vector<char> m_text;
    size_t m_garbage = 0; // bytes of the arena that erased lines left behind
    size_t m_maxTextBytes;
};

} // namespace win::detail
