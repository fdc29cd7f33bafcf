#pragma once

// The window system's own state: the window table, the classes, and the helpers every
// area shares. Nothing here is part of the programs' interface.

#include "drivers/driver.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/menu.h"
#include "win/window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace win::detail {

// A rectangle of character cells, right and bottom exclusive, in screen cells.
struct CellRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int row, int column) const {
        return row >= top && row < bottom && column >= left && column < right;
    }
};
CellRect intersect(const CellRect& a, const CellRect& b);

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// The cells whose centre lies inside a rectangle of screen pixels.
CellRect cellsOf(const RECT& screen);
// The cell a pixel starts: the first whose centre is not above or left of it, so that what a
// window draws at its own top left lands on the first cell it covers, wherever it lies.
int cellColumn(int x);
int cellRow(int y);

// What a control keeps beside the window: each control class derives its state from it.
struct ControlState {
    virtual ~ControlState() = default;
};

struct ScrollInfo {
    int min = 0, max = 100, pos = 0;
};

struct Window {
    bool alive = false;
    HWND handle = nullptr;
    WNDPROC proc = nullptr;
    UINT classStyle = 0;
    std::string className;
    HWND parent = nullptr; // a child's parent
    HWND owner = nullptr;  // a popup's owner
    DWORD style = 0;
    int id = 0;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    RECT rect{}; // a child's in its parent's client area; a popup's on the screen
    bool fillsScreen = false;
    std::string text;
    HFONT font = nullptr;
    std::vector<HWND> children;
    ScrollInfo vscroll;
    std::unique_ptr<ControlState> control;

    // Painting: the window's own cells, which the screen is composed from, and what of its
    // client area is waiting for WM_PAINT (in client pixels).
    CellRect area;
    std::vector<drv::Cell> cells;
    bool invalid = false;
    bool erase = false;
    RECT invalidRect{};
    bool nonClientDirty = true;

    // Dialogs.
    DLGPROC dialogProc = nullptr;
    bool dialogEnded = false;
    int dialogResult = 0;
    HWND lastFocus = nullptr;
};

// The live window of a handle, or nullptr for a destroyed or unknown one.
Window* find(HWND hwnd);
Window& get(HWND hwnd); // only for handles known to be live

bool isChild(const Window& w);
// Visible, and so are all its parents.
bool isShown(const Window& w);
HWND topLevelOf(HWND hwnd);
bool IsChildOf(HWND hwnd, HWND ancestor);
void activateWindow(HWND hwnd);
void uncover(const Window& child);
// Top-level windows from the bottom to the top of the screen.
const std::vector<HWND>& zOrder();
void raise(HWND hwnd);

// Geometry in screen pixels.
RECT windowScreenRect(const Window& w);
RECT clientScreenRect(const Window& w);
// The part of the window's frame given to the caption, the menu bar, the scroll bar.
bool hasCaption(const Window& w);
bool hasFrame(const Window& w);
bool hasBorder(const Window& w);
RECT captionScreenRect(const Window& w);
RECT menuBarScreenRect(const Window& w);
RECT vscrollScreenRect(const Window& w);

// The window's cells, resized to what it covers now.
void syncArea(Window& w);
drv::Cell* cellAt(Window& w, int row, int column);
void invalidateAll(Window& w, bool erase);

// The driver the window system runs on.
drv::Driver& driver();
bool hasDriver();
drv::Size screenSize();

// Messages for the next GetMessage: posted ones come first, then input, then WM_PAINT.
void post(const MSG& msg);
// Turns one input event into messages (or acts on it: a resize, the end of input).
void translateInput(const drv::InputEvent& event);
// For the modal loops of menus and scroll bars: runs what is queued, shows the screen,
// and gives the next raw input event; false when input has ended.
bool nextModalInput(drv::InputEvent& event);
// Composes the screen and gives the driver the cells that changed.
void present();
void markHangUp();
bool hangingUp();
std::uint64_t inputTime();
std::uint8_t keyModifiers();

// Painting helpers. Text is read and measured by common/text.h: a wide character takes two
// cells, a combining mark is drawn over the character before it, a control is a blank.
//
// Puts one character into a row of cells at `column`, where cellAt(column) gives the cell
// there or nullptr where nothing may be drawn; gives the cells it takes.
int putCharAt(const std::function<drv::Cell*(int column)>& cellAt, int column, char32_t ch,
              drv::Attr attr, bool mnemonic = false);
void clearClient(Window& w, drv::Attr attr);
// Draws a character at client pixel (x, y), inside `clip` (client pixels) when given;
// returns the x after it.
int putChar(Window& w, int x, int y, char32_t ch, drv::Attr attr, bool mnemonic = false,
            const RECT* clip = nullptr);
// Draws text on the cell row of client y, from client x; returns the x after it. With
// `mnemonics`, an & underlines the character after it and && is an &.
int putText(Window& w, int x, int y, std::string_view text, drv::Attr attr, bool mnemonics = false);

// Copies text into a buffer of `size` bytes with its NUL, never cutting a character.
int copyText(std::string_view text, char* buffer, size_t size);

// Non-client parts.
void paintNonClient(Window& w);
int hitTest(const Window& w, int row, int column);
void trackScrollBar(HWND hwnd, int row);
void drawMenuBar(Window& w);
// Runs the menu of a top-level window as a modal loop until an item is chosen or the
// user leaves it; `open` opens the bar item's popup at once (a mnemonic, a click).
void runMenu(HWND hwnd, int barItem, bool open, bool systemMenu);
int menuBarItemAt(const Window& w, int column);
int menuBarItemByMnemonic(HMENU menu, char32_t letter);
// The open menu, drawn over everything else by present().
void drawMenuOverlay(std::vector<drv::Cell>& screen, int columns, int rows);

// The picture of a loaded icon, one text a row; the number of rows.
int iconRows(HICON icon, std::vector<std::string>& rows);

// Messages every control sends its parent.
void notifyParent(HWND control, int code);

// Resets the window system for a test or a new run.
void resetWindows();
void resetMenus();
void resetAccelerators();
void resetResources();
void resetDialogs();
void resetCaret();
void resetMessages();
void resetInput();
void resetScreen();
void resetPainting();
void resetMemory();
void resetClipboard();
void installDriver(drv::Driver* driver);

// The caret as the screen should show it.
bool caretCell(int& row, int& column);

bool isDialogWindow(const Window& w);
// Called by DestroyWindow for each window before it goes.
void forgetFocus(HWND hwnd);

} // namespace win::detail
