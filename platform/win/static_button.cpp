// Static text (left, centred or right, wrapped at blanks, or an icon) and push buttons.

#include "common/text.h"
#include "dosfs/names.h"
#include "win/controls.h"
#include "win/detail/cells.h"
#include "win/detail/controls.h"
#include "win/detail/icons.h"
#include "win/detail/mnemonics.h"
#include "win/detail/notifications.h"
#include "win/detail/painting.h"
#include "win/detail/window_table.h"
#include "win/dialog.h"
#include "win/gdi.h"

#include <algorithm>

namespace win::detail {

namespace {

// One paragraph cut into lines that fit `columns`, at the blanks before a word that would
// pass the edge; the blanks there are dropped. The blanks it starts with are its indent and
// stay, as do those between words on a line.
void wrapParagraph(std::string_view text, size_t columns, std::vector<std::string>& lines) {
    // A text of blanks alone, or an empty one, has no first non-blank, so the whole of it counts
    // as indent, the loop never runs and one line comes out.
    size_t indent = std::min(text.find_first_not_of(' '), text.size());
    std::string line(text.substr(0, indent));
    size_t lineCells = indent;
    // Until the line has a word nothing is wrapped, so a first word wider than the columns goes on
    // whole and runs past the edge instead of leaving an empty line above it.
    bool lineHasWord = false;
    for (size_t at = indent; at < text.size();) {
        size_t wordStart = std::min(text.find_first_not_of(' ', at), text.size());
        size_t wordEnd = std::min(text.find(' ', wordStart), text.size());
        size_t gap = wordStart - at;
        size_t wordCells = textCells(text.substr(wordStart, wordEnd - wordStart));
        // With 10 columns, "  ab cdefghi" has 4 cells after "ab"; the gap of 1 and the word of 7
        // would make 12, so "  ab" is closed and "cdefghi" starts the next line at cell 0, its gap
        // dropped.
        if (lineHasWord && lineCells + gap + wordCells > columns) {
            if (wordStart == wordEnd)
                break; // blanks at the end that do not fit show nothing
            lines.push_back(line);
            line.clear();
            lineCells = 0;
        } else {
            line.append(gap, ' ');
            lineCells += gap;
        }
        line += text.substr(wordStart, wordEnd - wordStart);
        lineCells += wordCells;
        lineHasWord = true;
        at = wordEnd;
    }
    lines.push_back(line);
}

// The text cut into lines that fit `columns`: at line breaks always, and at blanks where
// it must. A line break at the very end adds no empty line.
std::vector<std::string> wrap(std::string_view text, int columns) {
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        size_t end = std::min(text.find('\n', start), text.size());
        // An empty piece counts only when a line break ends it or when it is all there is:
        // "a\n\nb" gives three lines, "a\n" one, and an empty text one empty line, so the result
        // is never empty.
        if (start < end || end < text.size() || lines.empty())
            wrapParagraph(text.substr(start, end - start), size_t(columns), lines);
        if (end == text.size())
            return lines;
        start = end + 1;
    }
}

void paintStatic(HWND hwnd) {
    Window& w = get(hwnd);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    int columns = std::max(1, client.right / kCellWidth);
    // The low four bits of the style hold one kind, a number to be compared whole and not flags to
    // be tested one by one.
    DWORD kind = w.style & 0x0F;
    bool prefix = !(w.style & SS_NOPREFIX);
    drv::Attr attr = w.style & WS_DISABLED ? drv::Attr::Grayed : drv::Attr::Normal;
    std::vector<std::string> lines = w.style & SS_PATHELLIPSIS
                                         ? std::vector<std::string>{shortenLeft(w.text, columns)}
                                         : wrap(w.text, columns);
    for (size_t row = 0; row < lines.size(); ++row) {
        // Measured as it will be shown: with prefixes on, the mnemonic marks take no cell and must
        // not shift centred or right-aligned text.
        int length = int(textCells(prefix ? shownText(lines[row]) : lines[row]));
        // In 20 columns a line of 7 cells starts at 6 when centred and at 13 when right-aligned. A
        // line wider than the control comes out negative and is put at 0 below, so that its
        // beginning stays visible.
        int column = kind == SS_CENTER  ? (columns - length) / 2
                     : kind == SS_RIGHT ? columns - length
                                        : 0;
        putText(w, std::max(column, 0) * kCellWidth, int(row) * kCellHeight, lines[row], attr,
                prefix);
    }
    EndPaint(hwnd, &ps);
}

// Kept in the window's control slot by staticProc at WM_CREATE, and only for SS_ICON. paintIcon
// casts the slot to this type unchecked, so no other state may be put there for an icon window.
struct IconState : ControlState {
    HICON icon = nullptr;
};

void paintIcon(HWND hwnd) {
    Window& w = get(hwnd);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    std::vector<std::string> rows;
    // Without a state there are no rows and nothing is drawn, but BeginPaint and EndPaint still
    // run, so the window does not go on asking to be painted.
    if (auto* state = static_cast<IconState*>(w.control.get()))
        iconRows(state->icon, rows);
    for (size_t row = 0; row < rows.size(); ++row)
        putText(w, 0, int(row) * kCellHeight, rows[row], drv::Attr::Normal);
    EndPaint(hwnd, &ps);
}

// Worked out from the focus at each painting and stored nowhere, which is why a change of focus
// has to redraw the other buttons too.
bool isDefault(const Window& w) {
    if (!(w.style & BS_DEFPUSHBUTTON) && GetFocus() != w.handle)
        return false;
    // The focused push button is the one Enter presses; the default one only looks so
    // while no other button has the focus.
    if (GetFocus() == w.handle)
        return true;
    // Here the button has the default style but not the focus. With the focus in an edit field, or
    // nowhere, it keeps the look; with the focus on another button of the same parent, that one
    // has it.
    Window* focus = find(GetFocus());
    return !(focus && dos::equalFolded(focus->className, "button") && focus->parent == w.parent);
}

void paintButton(HWND hwnd) {
    Window& w = get(hwnd);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    // At least two columns, so that the opening and the closing bracket each have a cell of their
    // own.
    int columns = std::max(2, client.right / kCellWidth);
    bool def = isDefault(w);
    drv::Attr attr = w.style & WS_DISABLED ? drv::Attr::Grayed
                     : def                 ? drv::Attr::DefaultButton
                                           : drv::Attr::Button;
    // The whole row is blanked first, so the cells around the label have the button's attribute as
    // well.
    for (int column = 0; column < columns; ++column)
        putChar(w, column * kCellWidth, 0, U' ', attr);
    putChar(w, 0, 0, def ? U'<' : U'[', attr);
    putChar(w, (columns - 1) * kCellWidth, 0, def ? U'>' : U']', attr);
    int length = int(textCells(shownText(w.text)));
    // In 10 columns "OK" starts at cell 4. Cell 0 belongs to the opening bracket, so a long label
    // starts at 1 at the earliest.
    int column = std::max(1, (columns - length) / 2);
    putText(w, column * kCellWidth, 0, w.text, attr, true);
    EndPaint(hwnd, &ps);
}

// Covers the button itself too, as it is among its parent's children. The buttons are only marked
// for painting, so isDefault is asked later, when WM_PAINT comes.
void redrawSiblingButtons(HWND hwnd) {
    Window* w = find(hwnd);
    Window* parent = w ? find(w->parent) : nullptr;
    if (!parent)
        return;
    for (HWND child : parent->children)
        if (Window* c = find(child); c && dos::equalFolded(c->className, "button"))
            InvalidateRect(child, nullptr, TRUE);
}

} // namespace

LRESULT CALLBACK staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window& w = get(hwnd);
    bool icon = (w.style & 0x0F) == SS_ICON;
    switch (message) {
    case WM_CREATE:
        if (icon) {
            auto state = std::make_unique<IconState>();
            // An icon control's text is not shown: it is the name its icon is loaded by, from the
            // resources of the window's instance.
            state->icon = LoadIcon(w.instance, w.text.c_str());
            w.control = std::move(state);
        }
        return 0;
    case WM_PAINT:
        icon ? paintIcon(hwnd) : paintStatic(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paintButton(hwnd);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        redrawSiblingButtons(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The capture brings the release here even when the mouse has left the button by then. The
        // second press of a double click is treated as a press like the first, so quick clicks
        // each count.
        SetFocus(hwnd);
        SetCapture(hwnd);
        return 0;
    case WM_LBUTTONUP:
        // A release without the capture belongs to a press made elsewhere and is no click. The
        // capture is given back before the parent is told, as its handler may open a window that
        // needs the mouse.
        if (GetCapture() == hwnd) {
            ReleaseCapture();
            RECT client;
            GetClientRect(hwnd, &client);
            // The cast to short keeps the sign: under capture the mouse can be left of or above
            // the client area, and 0xFFFE has to read as -2, not 65534, for the test below to
            // reject it.
            int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
            if (x >= 0 && x < client.right && y >= 0 && y < client.bottom)
                notifyParent(hwnd, BN_CLICKED);
        }
        return 0;
    case WM_CHAR:
        // A blank presses the button; other characters end here and are not passed to
        // DefWindowProc.
        if (wParam == ' ')
            notifyParent(hwnd, BN_CLICKED);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace win::detail
