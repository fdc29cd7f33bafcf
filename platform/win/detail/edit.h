#pragma once

// The edit control's state, shared by its message handler (edit.cpp) and its painter
// (edit_paint.cpp).

#include "win/controls.h"
#include "win/detail/edit_undo.h"
#include "win/detail/window_table.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace win::detail {

struct EditState : ControlState {
    std::string text;
    std::size_t caret = 0;                  // where typing goes; one end of the selection
    std::size_t anchor = 0;                 // the other end
    std::size_t limit = EDIT_DEFAULT_LIMIT; // in characters
    std::size_t scroll = 0;                 // the first byte shown
    bool modified = false;
    bool focused = false;
    EditUndo undo;
};

inline EditState& editOf(HWND hwnd) {
    return static_cast<EditState&>(*get(hwnd).control);
}

inline std::size_t selStart(const EditState& s) {
    return std::min(s.caret, s.anchor);
}
inline std::size_t selEnd(const EditState& s) {
    return std::max(s.caret, s.anchor);
}

void paintEdit(HWND edit);

} // namespace win::detail
