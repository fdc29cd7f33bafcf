// The screen: every window keeps its own cells, and the screen is composed from them in
// z-order (children over their parent, clipped to its client area, popups over their
// owners, an open menu over everything). Only the cells that changed since the last
// frame go to the driver.

#include "common/utf8.h"
#include "win/detail/state.h"

#include <algorithm>

namespace win::detail {
namespace {

std::vector<drv::Cell> lastFrame;
drv::Size lastSize{0, 0};
bool lastCaretShown = false;
int lastCaretRow = -1, lastCaretColumn = -1;

int floorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int ceilDiv(int a, int b) {
    return -floorDiv(-a, b);
}

// Windows-1252 for the bytes 0x80 to 0x9F; the rest of the high half is Latin-1.
constexpr char32_t kCp1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The length of the valid UTF-8 sequence at position, or 0.
size_t validSequence(std::string_view text, size_t position) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(position);
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : (lead & 0xF0) == 0xE0        ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || position + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(position + i) & 0xC0) != 0x80)
            return 0;
    if (length == 3) {
        unsigned char second = byte(position + 1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))
            return 0; // overlong, or a surrogate
    }
    if (length == 4) {
        unsigned char second = byte(position + 1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return 0;
    }
    return length;
}

void compose(HWND hwnd, const CellRect& clip, std::vector<drv::Cell>& screen, int columns) {
    Window* w = find(hwnd);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    syncArea(*w);
    if (w->nonClientDirty) {
        paintNonClient(*w);
        w->nonClientDirty = false;
    }
    CellRect area = intersect(clip, w->area);
    for (int row = area.top; row < area.bottom; ++row)
        for (int column = area.left; column < area.right; ++column)
            screen[size_t(row) * columns + column] = *cellAt(*w, row, column);
    CellRect client = intersect(area, cellsOf(clientScreenRect(*w)));
    std::vector<HWND> children = w->children;
    for (HWND child : children)
        compose(child, client, screen, columns);
}

} // namespace

int cellColumn(int x) {
    return ceilDiv(x - kCellWidth / 2, kCellWidth);
}

int cellRow(int y) {
    return ceilDiv(y - kCellHeight / 2, kCellHeight);
}

CellRect intersect(const CellRect& a, const CellRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

CellRect cellsOf(const RECT& r) {
    // The centre of column c is at 8c + 4: it lies inside when left <= 8c + 4 < right.
    return {ceilDiv(r.left - kCellWidth / 2, kCellWidth),
            ceilDiv(r.top - kCellHeight / 2, kCellHeight),
            ceilDiv(r.right - kCellWidth / 2, kCellWidth),
            ceilDiv(r.bottom - kCellHeight / 2, kCellHeight)};
}

char32_t decodeChar(std::string_view text, size_t& position) {
    size_t length = validSequence(text, position);
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (length == 0) {
        unsigned char b = byte(position++);
        return b >= 0x80 && b < 0xA0 ? kCp1252[b - 0x80] : char32_t(b);
    }
    char32_t ch;
    switch (length) {
    case 1:
        ch = byte(position);
        break;
    case 2:
        ch = ((byte(position) & 0x1F) << 6) | (byte(position + 1) & 0x3F);
        break;
    case 3:
        ch = ((byte(position) & 0x0F) << 12) | ((byte(position + 1) & 0x3F) << 6) |
             (byte(position + 2) & 0x3F);
        break;
    default:
        ch = ((byte(position) & 0x07) << 18) | ((byte(position + 1) & 0x3F) << 12) |
             ((byte(position + 2) & 0x3F) << 6) | (byte(position + 3) & 0x3F);
        break;
    }
    position += length;
    return ch;
}

size_t charLength(std::string_view text, size_t position) {
    if (position >= text.size())
        return 0;
    size_t length = validSequence(text, position);
    return length ? length : 1;
}

size_t previousCharStart(std::string_view text, size_t position) {
    if (position == 0)
        return 0;
    for (size_t back = 2; back <= 4 && back <= position; ++back)
        if (validSequence(text, position - back) == back)
            return position - back;
    return position - 1;
}

size_t countChars(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += charLength(text, i))
        ++count;
    return count;
}

void clearClient(Window& w, drv::Attr attr) {
    syncArea(w);
    CellRect client = cellsOf(clientScreenRect(w));
    for (int row = client.top; row < client.bottom; ++row)
        for (int column = client.left; column < client.right; ++column)
            if (drv::Cell* cell = cellAt(w, row, column))
                *cell = drv::Cell{U' ', attr};
}

void putChar(Window& w, int x, int y, char32_t ch, drv::Attr attr) {
    syncArea(w);
    RECT client = clientScreenRect(w);
    int column = cellColumn(client.left + x);
    int row = cellRow(client.top + y);
    if (cellsOf(client).contains(row, column))
        if (drv::Cell* cell = cellAt(w, row, column))
            *cell = drv::Cell{ch, attr};
}

int putText(Window& w, int x, int y, std::string_view text, drv::Attr attr, bool mnemonics) {
    syncArea(w);
    RECT client = clientScreenRect(w);
    CellRect cells = cellsOf(client);
    int row = cellRow(client.top + y);
    int column = cellColumn(client.left + x);
    bool underline = false;
    for (size_t i = 0; i < text.size();) {
        char32_t ch = decodeChar(text, i);
        if (mnemonics && ch == U'&' && !underline) {
            if (i < text.size() && text[i] == '&') {
                ++i;
            } else {
                underline = true;
                continue;
            }
        }
        if (ch < U' ')
            ch = U' ';
        if (cells.contains(row, column))
            if (drv::Cell* cell = cellAt(w, row, column))
                *cell = drv::Cell{ch, attr, underline};
        underline = false;
        ++column;
        x += kCellWidth;
    }
    return x;
}

void present() {
    if (!hasDriver())
        return;
    drv::Size size = screenSize();
    std::vector<drv::Cell> screen(size_t(size.columns) * size.rows,
                                  drv::Cell{U' ', drv::Attr::Desktop});
    CellRect whole{0, 0, size.columns, size.rows};
    std::vector<HWND> tops = zOrder();
    for (HWND top : tops)
        compose(top, whole, screen, size.columns);
    drawMenuOverlay(screen, size.columns, size.rows);

    bool full = size.columns != lastSize.columns || size.rows != lastSize.rows;
    bool changed = false;
    for (int row = 0; row < size.rows; ++row) {
        const drv::Cell* now = &screen[size_t(row) * size.columns];
        int first = 0, last = size.columns;
        if (!full) {
            const drv::Cell* before = &lastFrame[size_t(row) * size.columns];
            while (first < size.columns && now[first] == before[first])
                ++first;
            while (last > first && now[last - 1] == before[last - 1])
                --last;
        }
        if (first < last) {
            driver().putCells(row, first, std::span<const drv::Cell>(now + first, last - first));
            changed = true;
        }
    }
    lastFrame = std::move(screen);
    lastSize = size;

    int row = -1, column = -1;
    bool shown = caretCell(row, column);
    if (shown != lastCaretShown || row != lastCaretRow || column != lastCaretColumn) {
        driver().setCaret(row, column, shown);
        lastCaretShown = shown;
        lastCaretRow = row;
        lastCaretColumn = column;
        changed = true;
    }
    if (changed)
        driver().flush();
}

void resetScreen() {
    lastFrame.clear();
    lastSize = {0, 0};
    lastCaretShown = false;
    lastCaretRow = lastCaretColumn = -1;
}

} // namespace win::detail
