// Painting through display contexts: text, lines drawn as rules, fonts (every font is the
// cell font), metrics, invalid areas, and the cursor.

#include "win/gdi.h"

#include "common/text.h"
#include "win/detail/cells.h"
#include "win/detail/current_driver.h"
#include "win/detail/geometry.h"
#include "win/detail/painting.h"
#include "win/detail/printer.h"
#include "win/detail/reset.h"

#include <algorithm>
#include <cstring>

namespace win::detail {
namespace {

// A context lives in a slot of painting.contexts, and its handle is the slot's index cast to a
// pointer.
struct DeviceContext {
    bool used = false;
    HWND hwnd = nullptr;
    HGDIOBJ font = nullptr;
    POINT pen{0, 0};
    RECT clip{}; // client pixels that drawing may touch
};

// These values are cast to handles, so they start at 1 to keep null free. kFirstFont has to stay
// last, because CreateFont counts up from it.
enum StockObject : std::uintptr_t {
    kWhiteBrush = 1,
    kBlackPen,
    kSystemFont,
    kFirstFont, // fonts made by CreateFont follow
};

// A new one is what a fresh process starts with.
struct Painting {
    std::vector<DeviceContext> contexts = std::vector<DeviceContext>(1); // behind their handles
    std::uintptr_t nextFont = kFirstFont;
    HCURSOR cursor = nullptr;
} painting;
constexpr std::uintptr_t kArrowCursor = 1, kWaitCursor = 2;

// Gives null for a null handle, an index out of range, a free slot or a window that is gone. The
// pointer leads into the vector, so it must not be kept across openContext, which may grow the
// vector and move its elements.
DeviceContext* dcOf(HDC hdc) {
    auto index = reinterpret_cast<std::uintptr_t>(hdc);
    if (index == 0 || index >= painting.contexts.size() || !painting.contexts[index].used)
        return nullptr;
    if (painting.contexts[index].hwnd && !find(painting.contexts[index].hwnd))
        return nullptr;
    return &painting.contexts[index];
}

HDC openContext(HWND hwnd) {
    // Slot 0 is passed over because its handle would be null. The lowest free slot is taken: with
    // 1 and 2 in use and 3 past the end, the vector grows by one and the handle is 3.
    size_t index = 1;
    while (index < painting.contexts.size() && painting.contexts[index].used)
        ++index;
    if (index == painting.contexts.size())
        painting.contexts.emplace_back();
    RECT client{};
    GetClientRect(hwnd, &client);
    painting.contexts[index] =
        DeviceContext{true, hwnd, reinterpret_cast<HGDIOBJ>(kSystemFont), {0, 0}, client};
    return reinterpret_cast<HDC>(index);
}

// The freed slot goes to a later openContext, so a handle kept after its release can come to name
// another window's context.
void closeContext(HDC hdc) {
    auto index = reinterpret_cast<std::uintptr_t>(hdc);
    if (index > 0 && index < painting.contexts.size())
        painting.contexts[index] = DeviceContext{};
}

bool insideClip(const DeviceContext& dc, int x, int y) {
    return x >= dc.clip.left && x < dc.clip.right && y >= dc.clip.top && y < dc.clip.bottom;
}

// Text from client pixel (x, y), clipped to the context.
void drawText(DeviceContext& dc, int x, int y, std::string_view text) {
    Window* w = find(dc.hwnd);
    if (!w)
        return;
    for (size_t i = 0; i < text.size();) {
        TextChar c = readChar(text, i);
        i += c.length;
        // putChar gives the x where the next character goes, so the width of each character is
        // settled there and not here.
        x = putChar(*w, x, y, c.ch, drv::Attr::Normal, false, &dc.clip);
    }
}

} // namespace

void resetPainting() {
    painting = Painting{};
}

} // namespace win::detail

using namespace win::detail;

HDC GetDC(HWND hwnd) {
    return find(hwnd) ? openContext(hwnd) : nullptr;
}

int ReleaseDC(HWND, HDC hdc) {
    closeContext(hdc);
    return 1;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    Window* w = find(hwnd);
    if (!w)
        return nullptr;
    syncArea(*w);
    HDC hdc = openContext(hwnd);
    if (w->erase)
        clearClient(*w, drv::Attr::Normal);
    // The copy for the caller has to be taken before the marks are cleared below. EndPaint does
    // not touch them, so an area invalidated between the two calls is still marked when EndPaint
    // returns.
    if (paint)
        *paint = PAINTSTRUCT{hdc, w->erase, w->invalidRect};
    w->invalid = w->erase = false;
    return hdc;
}

void EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint)
        closeContext(paint->hdc);
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int length) {
    // Printer handles are sorted out first, as dcOf knows only window contexts. A negative length
    // counts as zero here, whereas DrawText takes it to mean text up to its terminating null.
    if (isPrinter(hdc))
        return text ? printerTextOut(hdc, x, y, std::string_view(text, size_t(std::max(length, 0))))
                    : FALSE;
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !text)
        return FALSE;
    drawText(*dc, x, y, std::string_view(text, size_t(std::max(length, 0))));
    return TRUE;
}

int DrawText(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !text || !rect)
        return 0;
    std::string_view s = length < 0 ? std::string_view(text) : std::string_view(text, length);
    int width = int(textCells(s)) * kCellWidth;
    int x = rect->left;
    // Text wider than the rectangle starts left of it: in one from 0 to 100, a width of 40 starts
    // at 30 and a width of 120 at -10, losing as much at either end.
    if (format & DT_CENTER)
        x = rect->left + (rect->right - rect->left - width) / 2;
    else if (format & DT_RIGHT)
        x = rect->right - width;
    // The narrower clip holds for this call only; it can shrink the context's own clip but not
    // widen it, and the saved one is put back after drawing.
    RECT saved = dc->clip;
    if (!(format & DT_NOCLIP))
        dc->clip = {std::max(saved.left, rect->left), std::max(saved.top, rect->top),
                    std::min(saved.right, rect->right), std::min(saved.bottom, rect->bottom)};
    drawText(*dc, x, rect->top, s);
    dc->clip = saved;
    return kCellHeight;
}

DWORD MoveTo(HDC hdc, int x, int y) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc)
        return 0;
    // The old position is packed into one number, x in the low 16 bits and y in the high 16.
    DWORD old = DWORD(MAKELONG(dc->pen.x, dc->pen.y));
    dc->pen = {x, y};
    return old;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DeviceContext* dc = dcOf(hdc);
    Window* w = dc ? find(dc->hwnd) : nullptr;
    if (!w)
        return FALSE;
    POINT from = dc->pen;
    // The pen moves even when nothing gets drawn, as with a slanting line, so a chain of LineTo
    // calls keeps its place.
    dc->pen = {x, y};
    // A line is a rule across the cells it passes: horizontal and vertical lines only,
    // which is all a cell screen can show.
    if (from.y == y) {
        // The start is rounded down to a cell edge and the end is left out, so either direction
        // draws the same cells. If cells were 8 pixels wide, a line from 12 to 30 would put rules
        // at 8, 16 and 24. A cell is drawn when its middle lies inside the clip.
        int a = std::min(from.x, x), b = std::max(from.x, x);
        for (int px = a - a % kCellWidth; px < b; px += kCellWidth)
            if (insideClip(*dc, px + kCellWidth / 2, y))
                putChar(*w, px, y, U'─', drv::Attr::Normal);
    } else if (from.x == x) {
        int a = std::min(from.y, y), b = std::max(from.y, y);
        for (int py = a - a % kCellHeight; py < b; py += kCellHeight)
            if (insideClip(*dc, x, py + kCellHeight / 2))
                putChar(*w, x, py, U'│', drv::Attr::Normal);
    }
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !object)
        return nullptr;
    auto kind = reinterpret_cast<std::uintptr_t>(object);
    // Brushes and pens are not kept in the context; handing the same object back lets a caller
    // select the "old" one again without harm to the font. Whatever else is not null is taken for
    // a font.
    if (kind == kWhiteBrush || kind == kBlackPen)
        return object;
    HGDIOBJ old = dc->font;
    dc->font = object;
    return old;
}

HGDIOBJ GetStockObject(int object) {
    switch (object) {
    case WHITE_BRUSH:
        return reinterpret_cast<HGDIOBJ>(kWhiteBrush);
    case BLACK_PEN:
        return reinterpret_cast<HGDIOBJ>(kBlackPen);
    case SYSTEM_FONT:
        return reinterpret_cast<HGDIOBJ>(kSystemFont);
    }
    return nullptr;
}

// Objects are bare numbers with no storage behind them, so there is nothing to free and only null
// fails.
BOOL DeleteObject(HGDIOBJ object) {
    return object != nullptr;
}

HFONT CreateFont(int, int, int, int, int, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, LPCSTR) {
    // Every font is drawn in the cells of the screen, so every font measures alike.
    return reinterpret_cast<HFONT>(painting.nextFont++);
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC metrics) {
    if (isPrinter(hdc))
        return printerTextMetrics(hdc, metrics);
    if (!dcOf(hdc) || !metrics)
        return FALSE;
    *metrics = TEXTMETRIC{
        kCellHeight, 13, 3, 0, 0, kCellWidth, kCellWidth, FW_NORMAL, FIXED_PITCH | FF_MODERN};
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    if (isPrinter(hdc))
        return printerDeviceCaps(hdc, index);
    // The screen's answers do not depend on the context, so the handle is not checked; an index
    // not listed gives 0.
    switch (index) {
    case HORZRES:
        return screenRect().right;
    case VERTRES:
        return screenRect().bottom;
    case LOGPIXELSX:
        return 96;
    case LOGPIXELSY:
        return 96;
    }
    return 0;
}

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Window* w = find(hwnd);
    if (!w)
        return;
    if (!rect) {
        invalidateAll(*w, erase);
        return;
    }
    // One rectangle stands for the whole invalid area, so it grows to enclose both: {0, 0, 10, 10}
    // joined with {50, 50, 60, 60} becomes {0, 0, 60, 60}. A rectangle left from an earlier paint
    // is ignored once invalid is false.
    RECT r = w->invalid ? RECT{std::min(w->invalidRect.left, rect->left),
                               std::min(w->invalidRect.top, rect->top),
                               std::max(w->invalidRect.right, rect->right),
                               std::max(w->invalidRect.bottom, rect->bottom)}
                        : *rect;
    w->invalid = true;
    // A request to erase stays until the window is painted or validated; a later call without
    // erase does not withdraw it.
    w->erase = w->erase || erase;
    w->invalidRect = r;
}

void ValidateRect(HWND hwnd, const RECT*) {
    // The whole window becomes valid, whatever rectangle is passed.
    if (Window* w = find(hwnd))
        w->invalid = w->erase = false;
}

void UpdateWindow(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w || !isShown(*w))
        return;
    syncArea(*w);
    if (w->invalid)
        SendMessage(hwnd, WM_PAINT, 0, 0);
    // The WM_PAINT handler may have destroyed the window, so it is looked up again before being
    // touched. Clearing the marks here covers a handler that never called BeginPaint, and also
    // drops what was invalidated during the painting.
    if ((w = find(hwnd)))
        w->invalid = w->erase = false;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
    if (name == IDC_WAIT)
        return reinterpret_cast<HCURSOR>(kWaitCursor);
    return reinterpret_cast<HCURSOR>(kArrowCursor);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = painting.cursor;
    painting.cursor = cursor;
    bool busy = reinterpret_cast<std::uintptr_t>(cursor) == kWaitCursor;
    // The driver hears only of a change between busy and not busy; going from no cursor to the
    // arrow, for one, tells it nothing.
    if (hasDriver() && busy != (reinterpret_cast<std::uintptr_t>(old) == kWaitCursor))
        driver().setBusy(busy);
    return old;
}
