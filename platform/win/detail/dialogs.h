#pragma once

// Dialogs inside the window system, shared with message boxes.

#include "win/detail/window_table.h"
#include "win/dialog.h"
#include "win/window.h"

namespace win::detail {

// Creates a dialog from a template and runs WM_INITDIALOG; at `screenPosition` when given,
// otherwise where the template places it over its owner's client area.
HWND createDialog(const DialogTemplate& dialog, HWND owner, DLGPROC proc, LPARAM param,
                  const POINT* screenPosition);
// Runs a created dialog modally, its owner disabled, until it ends; then destroys it and
// gives its result (0 when it was destroyed without ending).
int runModal(HWND dialog, HWND owner);
// Gives a control the focus as the dialog manager does: an edit field's text all selected.
void focusControl(HWND control);
// A window of the dialog class.
bool isDialogWindow(const Window& w);

} // namespace win::detail
