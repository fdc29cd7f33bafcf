#pragma once

// Each area of the window system back to the state a fresh process starts in; called by
// win::resetWindowSystem.

namespace win::detail {

void resetWindows();
void resetMenus();
void resetAccelerators();
void resetDialogs();
void resetFocus();
void resetMessages();
void resetInput();
void resetScreen();
void resetPainting();
void resetIcons();
void resetMemory();
void resetClipboard();
void resetPrinters();

} // namespace win::detail
