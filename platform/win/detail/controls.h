#pragma once

// The window procedures of the predefined classes, the name of the dialog class, and the
// list box's directory listing.

#include "win/types.h"

namespace win::detail {

LRESULT CALLBACK listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK dialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The name of the class of dialog windows.
inline constexpr const char* kDialogClass = "#32770";

// The list box's directory listing, shared by LB_DIR and DlgDirList.
int addDirectoryListing(HWND listBox, UINT attributes, const char* pattern);

} // namespace win::detail
