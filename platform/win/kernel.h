#pragma once

// Global memory, files through the DOS view, profiles, the clipboard and the string
// functions of the ANSI character set (UTF-8 here).

#include "win/types.h"

#include <cstdarg>
#include <string>

// Global memory. Sizes are 32-bit: the 64 KB limit of a segment does not apply.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, DWORD size);
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD size, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block); // NULL on success
DWORD GlobalSize(HGLOBAL block);

// For tests: the nth allocation from now (1 = the next) fails; 0 makes none fail.
void SetAllocationFailure(int nth);

// Files. Names are DOS paths; a negative handle is failure.
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_DELETE 0x0200
#define OF_CREATE 0x1000
#define OF_EXIST 0x4000
#define HFILE_ERROR (-1)
#define OFS_MAXPATHNAME 128

struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode; // 2: not found, 5: access denied
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];
};
using LPOFSTRUCT = OFSTRUCT*;

// OF_READ gives a host file descriptor, so the standard fstat works on it; a file that is
// there but cannot be read fails with nErrCode 5, a missing one with 2. OF_CREATE writes
// beside the old file and replaces it safely only when _lclose finds every write done;
// after a failed write the old file stays.
HFILE OpenFile(LPCSTR name, LPOFSTRUCT of, UINT style);
// Not in Win16: the host's words for why the last OpenFile or _lclose failed ("path:
// reason"), empty when the file was merely missing. For messages that say what happened.
const std::string& LastFileError();
UINT _lread(HFILE file, LPVOID buffer, UINT count);  // (UINT)HFILE_ERROR on failure
UINT _lwrite(HFILE file, LPCSTR buffer, UINT count); // the count written
HFILE _lclose(HFILE file);                           // 0, or HFILE_ERROR
LONG _llseek(HFILE file, LONG offset, int origin);

// Profiles: WIN.INI, and private profiles (a bare name lies in the system directory).
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// Not in Win16: the host's words for why the last WritePrivateProfileString failed ("path:
// reason"). For messages that say what happened.
const std::string& LastProfileError();

// The clipboard, held in the process.
#define CF_TEXT 1
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

// Strings. The collation is the system's one: bytes after folding a to z.
int lstrcmpi(LPCSTR a, LPCSTR b);
int lstrcmp(LPCSTR a, LPCSTR b);
LPSTR lstrcpy(LPSTR to, LPCSTR from);
LPSTR lstrcat(LPSTR to, LPCSTR from);
int lstrlen(LPCSTR text);
// %[-][0][width][.precision][l](d|i|u|x|X|c|s) and %%; "l" takes a 32-bit LONG or DWORD.
// Writes at most 1024 bytes with the NUL, as Windows does.
int wsprintf(LPSTR buffer, LPCSTR format, ...);
int wvsprintf(LPSTR buffer, LPCSTR format, va_list args);
LPSTR AnsiNext(LPCSTR current);
LPSTR AnsiPrev(LPCSTR start, LPCSTR current);
LPSTR AnsiUpper(LPSTR text);
LPSTR AnsiLower(LPSTR text);
