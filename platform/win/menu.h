#pragma once

// Menus and accelerator tables, and their resources as C++ data.

#include "win/types.h"

#include <initializer_list>
#include <vector>

#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_SEPARATOR 0x0800
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400

// Accelerator flags.
#define FVIRTKEY 0x01
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// One item of a menu resource: a command, a separator, or a popup with its own items.
// Text marks the mnemonic with "&"; a TAB separates the key shown at the right.
struct MenuItemTemplate {
    LPCSTR text = nullptr;
    UINT id = 0;
    UINT flags = 0;
    std::vector<MenuItemTemplate> popup = {};
};
#define MENU_SEPARATOR                                                                             \
    MenuItemTemplate {                                                                             \
        nullptr, 0, MF_SEPARATOR                                                                   \
    }

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

// Resources are registered by the program before it uses them; names match without
// regard to case, and MAKEINTRESOURCE(n) names one by number.
void RegisterMenuResource(LPCSTR name, std::vector<MenuItemTemplate> items);
void RegisterAcceleratorResource(LPCSTR name, std::vector<ACCEL> table);

HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DestroyMenu(HMENU menu);
void DrawMenuBar(HWND hwnd);
int CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg);
