// Message boxes: a dialog made on the spot from the text, the caption (the platform's
// default caption when none is given), the buttons and the icon that the style names.

#include "common/text.h"
#include "win/controls.h"
#include "win/detail/cells.h"
#include "win/detail/current_driver.h"
#include "win/detail/dialogs.h"
#include "win/detail/messages.h"
#include "win/gdi.h"

#include <algorithm>

namespace win::detail {
namespace {

constexpr const char* kStopSign = "MESSAGEBOX STOP SIGN";
constexpr int kMaxTextColumns = 60;
constexpr int kButtonColumns = 10;

struct Button {
    const char* text;
    int id;
};

std::vector<Button> buttonsOf(UINT style) {
    switch (style & 0x0F) {
    case MB_OKCANCEL:
        return {{"&OK", IDOK}, {"&Cancel", IDCANCEL}};
    case MB_YESNOCANCEL:
        return {{"&Yes", IDYES}, {"&No", IDNO}, {"&Cancel", IDCANCEL}};
    case MB_YESNO:
        return {{"&Yes", IDYES}, {"&No", IDNO}};
    }
    return {{"&OK", IDOK}};
}

// What Esc answers: Cancel where there is one, OK in a box with only OK, else nothing.
int escapeAnswer(UINT style) {
    std::vector<Button> buttons = buttonsOf(style);
    for (const Button& b : buttons)
        if (b.id == IDCANCEL)
            return IDCANCEL;
    return buttons.size() == 1 ? IDOK : 0;
}

// The boxes that tell of an error: those with the stop sign and those without a caption
// of their own. A question under a caption of its own is none, whatever its icon: the user
// is asked, and the failure it follows has had a box of its own.
bool tellsOfError(LPCSTR caption, UINT style) {
    bool asks = (style & 0x0F) != MB_OK;
    if (caption && asks)
        return false;
    return !caption || (style & 0xF0) == MB_ICONHAND;
}

UINT currentStyle = 0;

BOOL CALLBACK messageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        int index = (currentStyle & MB_DEFBUTTON2) ? 1 : 0;
        std::vector<Button> buttons = buttonsOf(currentStyle);
        index = std::min(index, int(buttons.size()) - 1);
        focusControl(GetDlgItem(dialog, buttons[index].id));
        return FALSE;
    }
    if (message == WM_COMMAND) {
        int id = int(LOWORD(wParam));
        if (id == IDCANCEL && escapeAnswer(currentStyle) == 0)
            return TRUE;
        if (id == IDCANCEL)
            id = escapeAnswer(currentStyle);
        EndDialog(dialog, id);
        return TRUE;
    }
    return FALSE;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == text.npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (textCells(line) > size_t(kMaxTextColumns)) {
            std::string_view fits = cutCells(line, size_t(kMaxTextColumns));
            size_t lastBlank = fits.rfind(' ');
            bool atBlank = lastBlank != fits.npos && lastBlank > 0;
            size_t cut = atBlank ? lastBlank : std::max(fits.size(), nextCharStart(line, 0));
            out.emplace_back(line.substr(0, cut));
            line = line.substr(std::min(line.size(), cut + (atBlank ? 1 : 0)));
        }
        out.emplace_back(line);
        start = end + 1;
    }
    return out;
}

} // namespace
} // namespace win::detail

using namespace win::detail;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    std::vector<Button> buttons = buttonsOf(style);
    if (hangingUp())
        return escapeAnswer(style) ? escapeAnswer(style) : (style & 0x0F) == MB_YESNO ? IDNO : IDOK;
    // Cells of the client area: a blank row and column round everything.
    bool icon = (style & 0xF0) == MB_ICONHAND;
    std::vector<std::string> textLines = lines(text ? text : "");
    int textColumns = 0;
    for (const std::string& line : textLines)
        textColumns = std::max(textColumns, int(textCells(line)));
    int textLeft = icon ? 9 : 2;
    // Beside a stop sign the text starts on the sign's middle row.
    int textTop = icon ? 2 : 1;
    int bodyRows = std::max(int(textLines.size()) + textTop - 1, icon ? 3 : 1);
    int buttonsWidth = int(buttons.size()) * kButtonColumns + (int(buttons.size()) - 1) * 2;
    std::string title = caption ? caption : MESSAGEBOX_DEFAULT_CAPTION;
    int columns =
        std::max({textLeft + textColumns + 2, buttonsWidth + 4, int(textCells(title)) + 6});
    int rows = 1 + bodyRows + 1 + 1 + 1;

    DialogTemplate t{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                     0,
                     0,
                     columns * 4,
                     rows * 8,
                     title.c_str(),
                     nullptr,
                     0,
                     {}};
    std::string body;
    for (size_t i = 0; i < textLines.size(); ++i)
        body += (i ? "\n" : "") + textLines[i];
    if (icon) {
        RegisterIconResource(kStopSign, {" ____ ", "/STOP\\", "\\____/"});
        t.items.push_back({"static", kStopSign, -1, SS_ICON, 4, 8, 6 * 4, 3 * 8});
    }
    t.items.push_back({"static", body.c_str(), -1, SS_LEFT | SS_NOPREFIX, textLeft * 4, textTop * 8,
                       (textColumns + 1) * 4, int(textLines.size()) * 8});
    int left = (columns - buttonsWidth) / 2;
    for (size_t i = 0; i < buttons.size(); ++i)
        t.items.push_back({"button", buttons[i].text, buttons[i].id, WS_TABSTOP | BS_PUSHBUTTON,
                           (left + int(i) * (kButtonColumns + 2)) * 4, (1 + bodyRows + 1) * 8,
                           kButtonColumns * 4, 8});

    // Centred over the owner, or over the screen.
    RECT over = screenRect();
    if (HWND top = topLevelOf(owner))
        GetWindowRect(top, &over);
    int width = columns * kCellWidth + 2 * kCellWidth, height = (rows + 2) * kCellHeight;
    POINT at{over.left + (over.right - over.left - width) / 2,
             over.top + (over.bottom - over.top - height) / 2};
    at.x -= at.x % kCellWidth;
    at.y -= at.y % kCellHeight;

    UINT savedStyle = currentStyle; // a message box may be shown from inside another one
    currentStyle = style;
    HWND dialog = createDialog(t, owner, messageBoxProc, 0, &at);
    if (dialog && hasDriver())
        driver().messageBoxShown(title, text ? text : "", tellsOfError(caption, style));
    int answer = dialog ? runModal(dialog, owner) : 0;
    currentStyle = savedStyle;
    if (answer < 0)
        answer = escapeAnswer(style) ? escapeAnswer(style) : IDNO;
    return answer;
}
