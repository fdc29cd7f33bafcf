#pragma once

// The predefined control classes: "listbox", "edit", "static", "button". Their messages,
// styles and notifications, and the directory listing of list boxes in dialogs.

#include "win/types.h"

// List box.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_ADDSTRING (WM_USER + 1)
#define LB_INSERTSTRING (WM_USER + 2)
#define LB_DELETESTRING (WM_USER + 3)
#define LB_RESETCONTENT (WM_USER + 5)
#define LB_SETCURSEL (WM_USER + 7)
#define LB_GETCURSEL (WM_USER + 9)
#define LB_GETTEXT (WM_USER + 10)
#define LB_GETTEXTLEN (WM_USER + 11)
#define LB_GETCOUNT (WM_USER + 12)
#define LB_SELECTSTRING (WM_USER + 13)
#define LB_DIR (WM_USER + 14)
#define LB_GETTOPINDEX (WM_USER + 15)
#define LB_FINDSTRING (WM_USER + 16)
#define LB_SETTABSTOPS (WM_USER + 19)
#define LB_SETITEMDATA (WM_USER + 26)
#define LB_GETITEMDATA (WM_USER + 27)
#define LB_SETTOPINDEX (WM_USER + 24)
#define LB_FINDSTRINGEXACT (WM_USER + 35)
// Win32's: room for wParam more lines holding lParam bytes of text, sent before a long
// listing. Answers how many lines there is room for in all, or LB_ERRSPACE.
#define LB_INITSTORAGE 0x01A8

#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// The most lines a list box holds, all that its int indices can name; LB_ADDSTRING answers
// LB_ERRSPACE beyond it, and before it wherever memory (or the 4 GiB its texts may take)
// runs out. Windows stopped at what 16-bit indices could name; here a directory of any
// size that fits in memory can be listed.
#define LB_MAXLINES 0x7FFFFFFF

// Attributes of LB_DIR and DlgDirList.
#define DDL_READWRITE 0x0000
#define DDL_READONLY 0x0001
#define DDL_HIDDEN 0x0002
#define DDL_SYSTEM 0x0004
#define DDL_DIRECTORY 0x0010
#define DDL_ARCHIVE 0x0020
#define DDL_DRIVES 0x4000
#define DDL_EXCLUSIVE 0x8000

// Edit control.
#define ES_LEFT 0x0000L
#define ES_AUTOHSCROLL 0x0080L

#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_GETMODIFY (WM_USER + 8)
#define EM_SETMODIFY (WM_USER + 9)
#define EM_REPLACESEL (WM_USER + 18)
#define EM_LIMITTEXT (WM_USER + 21)
// One level of undo: EM_UNDO (and WM_UNDO) takes back the user's last change, and undoes
// the undo when sent again; EM_CANUNDO tells whether there is one; WM_SETTEXT and
// EM_EMPTYUNDOBUFFER forget it.
#define EM_CANUNDO (WM_USER + 22)
#define EM_UNDO (WM_USER + 23)
#define EM_EMPTYUNDOBUFFER (WM_USER + 29)

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_MAXTEXT 0x0501

// The longest text an edit control takes when no limit was set.
#define EDIT_DEFAULT_LIMIT 30000

// Static control.
#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_NOPREFIX 0x80L
// A path that does not fit the control's one line loses its start behind an ellipsis
// ("…\WORK\SUB"), so its innermost names show and it is never cut off in silence.
#define SS_PATHELLIPSIS 0x8000L

// Push button.
#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BN_CLICKED 0

int DlgDirList(HWND dialog, LPSTR pathPattern, int listBoxId, int staticPathId, UINT attributes);
// Copies the selected entry as a path into buffer (at most DLGDIRSELECT_BUFFER bytes with
// the NUL, room for the longest name the host allows and its backslash): a directory as
// "name\", a drive as "x:", a file as its name. TRUE for a directory or drive.
#define DLGDIRSELECT_BUFFER 260
BOOL DlgDirSelect(HWND dialog, LPSTR buffer, int listBoxId);
