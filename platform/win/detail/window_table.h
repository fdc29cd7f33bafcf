#pragma once

// The window table: every window's state behind its handle, the parent and owner links,
// and the z-order of top-level windows.

#include "win/detail/cells.h"
#include "win/driver.h"
#include "win/window.h"

#include <memory>
#include <string>
#include <vector>

namespace win::detail {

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
// A child, grandchild or further of `ancestor`.
bool isChildOf(HWND hwnd, HWND ancestor);
void activateWindow(HWND hwnd);
// A child that moves, hides or goes uncovers part of its parent, which must paint it again.
void uncover(const Window& child);
// Top-level windows from the bottom to the top of the screen.
const std::vector<HWND>& zOrder();
void raise(HWND hwnd);

} // namespace win::detail
