#pragma once

// The edit control's one level of undo, as Windows 3.x edit controls have it: the text as it
// was before the user's last change. Undo puts it back and keeps the text it replaced, so
// that an undo of the undo makes the change again. Characters typed one after another are
// one change, and so are Backspaces or Deletes one after another.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace win::detail {

class EditUndo {
  public:
    enum class Kind : std::uint8_t {
        Other,   // anything else: a paste, a cut, a selection typed over or erased
        Typing,  // a character typed with nothing selected
        Erasing, // one character erased with Backspace or Delete
    };

    // Before the user changes `text` with the caret at `caret`: keeps the text, unless this
    // change goes on with the last one (of its kind, where that left the caret), whose undo
    // then takes back both. Typing over a selection begins a change of its own.
    void beforeChange(const std::string& text, Kind kind, std::size_t caret, bool overSelection) {
        bool goesOn =
            m_saved && kind != Kind::Other && kind == m_kind && caret == m_caret && !overSelection;
        if (!goesOn)
            m_text = text;
        m_saved = true;
        m_kind = kind;
    }
    // After it: where it left the caret.
    void afterChange(std::size_t caret) { m_caret = caret; }
    bool canUndo() const { return m_saved; }
    // Exchanges `text` with the text kept; false when none is. What is typed next is a
    // change of its own.
    bool exchange(std::string& text) {
        if (!m_saved)
            return false;
        std::swap(text, m_text);
        m_kind = Kind::Other;
        return true;
    }
    void clear() { *this = EditUndo{}; }

  private:
    std::string m_text;
    bool m_saved = false;
    Kind m_kind = Kind::Other;
    std::size_t m_caret = 0;
};

// The part of `shown` that is not in `before`, in whole characters, as [start, end): what an
// undo brought back, empty where it only took text away.
std::pair<std::size_t, std::size_t> changedPart(std::string_view before, std::string_view shown);

} // namespace win::detail
