#pragma once

// Dialog boxes from templates, the dialog manager's keyboard handling, message boxes.

#include "win/types.h"

#include <vector>

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_DEFBUTTON2 0x0100

#define DS_MODALFRAME 0x80L

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// One control of a dialog template; position and size in dialog units (4 across and
// 8 down to a character cell).
struct DialogItemTemplate {
    LPCSTR className; // "button", "edit", "static", "listbox"
    LPCSTR text;
    int id;
    DWORD style; // WS_CHILD and WS_VISIBLE are implied
    int x, y, cx, cy;
};

struct DialogTemplate {
    DWORD style;
    int x, y, cx, cy; // relative to the owner's client area, in dialog units
    LPCSTR caption;
    LPCSTR fontName;
    int pointSize;
    std::vector<DialogItemTemplate> items;
};

void RegisterDialogResource(LPCSTR name, DialogTemplate dialog);

// The value given to EndDialog; 0 when the dialog went without it, -1 when it could not
// be made (no such template).
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                       LPARAM param);
void EndDialog(HWND dialog, int result);
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetDlgItem(HWND dialog, int id);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

// A callback made callable for the window system; on this platform the function itself.
template <class Proc> Proc MakeProcInstance(Proc proc, HINSTANCE) {
    return proc;
}
template <class Proc> void FreeProcInstance(Proc) {}

// The caption of a message box that is given none.
#define MESSAGEBOX_DEFAULT_CAPTION "Error"
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
