// The edit control's painter: the text from its first byte shown, the selection highlighted
// while the field has the focus.

#include "common/text.h"
#include "win/detail/cells.h"
#include "win/detail/edit.h"
#include "win/detail/painting.h"
#include "win/gdi.h"

namespace win::detail {

void paintEdit(HWND hwnd) {
    Window& w = get(hwnd);
    EditState& s = editOf(hwnd);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    // A bordered field shows its extent by the look of its text area.
    drv::Attr base = w.style & WS_DISABLED ? drv::Attr::Grayed
                     : w.style & WS_BORDER ? drv::Attr::Field
                                           : drv::Attr::Normal;
    for (int x = 0; x < client.right; x += kCellWidth)
        putChar(w, x, 0, U' ', base);
    int x = 0;
    for (size_t i = s.scroll; i < s.text.size();) {
        bool selected = s.focused && i >= selStart(s) && i < selEnd(s);
        TextChar c = readChar(s.text, i);
        if (x >= client.right && charCells(c.ch) > 0)
            break;
        x = putChar(w, x, 0, c.ch, selected ? drv::Attr::Highlight : base);
        i += c.length;
    }
    EndPaint(hwnd, &ps);
}

} // namespace win::detail
