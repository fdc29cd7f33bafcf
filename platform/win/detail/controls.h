#pragma once

// The window procedures of the predefined classes.

#include "win/types.h"

namespace win::detail {

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The name of the class of dialog windows.
inline constexpr const char* kDialogClass = "#32770";

// The list box's directory listing, shared by LB_DIR and DlgDirList.
int addDirectoryListing(HWND listBox, UINT attributes, const char* pattern);

} // namespace win::detail
