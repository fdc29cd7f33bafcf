#pragma once

// The printer's side of the drawing functions: gdi.cpp hands calls on a printer context here.

#include "win/gdi.h"

#include <string_view>

namespace win::detail {

bool isPrinter(HDC hdc);
BOOL printerTextOut(HDC hdc, int x, int y, std::string_view text);
BOOL printerTextMetrics(HDC hdc, LPTEXTMETRIC metrics);
int printerDeviceCaps(HDC hdc, int index);

} // namespace win::detail
