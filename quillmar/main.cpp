// quillmar's process: the DOS view set up, then WinMain (mainwindow/main_window.cpp) on the
// terminal, or scripted when QUILLMAR_DRIVER=headless.

#include "quillmar.h"

#include "common/version.h"

#include "dosfs/drives.h"
#include "drivers/chosen_driver.h"
#include "drivers/terminal/terminal.h"
#include "win/platform.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Answers a lone --help or --version at once, and otherwise prepares the DOS drives and hands
// WinMain to a driver. Control runs straight down main, and each step can end the process with its
// own exit code: 0 after an answer, 1 when the drives cannot be set up, and otherwise whatever the
// driver run returns. The text is a raw string, so its line breaks and backslashes print as they
// stand here.
constexpr const char* kHelp = R"(Usage: quillmar [DIRECTORY]
       quillmar --help | --version

Lists DIRECTORY (a DOS path such as C:\WORK, or a host path on a drive such as ~/work;
the root of the current drive without one) with a note of up to 80 characters beside
each entry, kept in QUILLMAR.DAT in that directory.

Typing a note:
  any text                        types into the note of the current entry
  Left, Right, Home, End          move in the note; with Shift they select
  Backspace, Del                  erase
  Ctrl+Ins, Shift+Del, Shift+Ins  copy, cut, paste within the note
  Ctrl+X, Ctrl+V                  cut, paste within the note
  Ctrl+A                          select the whole note
  Alt+Backspace                   undo the last change; again, redo it
  the terminal's paste            types the pasted text, line breaks as blanks

Moving through the listing (the note typed so far is kept):
  Enter, Down / Up                the next / previous entry
  PgDn / PgUp                     a page down / up
  Ctrl+Home / Ctrl+End            the first / last entry (also Alt+Home / Alt+End)
  Ctrl+PgDn / Ctrl+PgUp           into the selected directory / up to the parent
  mouse wheel                     the next / previous entry
  click                           that entry (a name, or another row's note)
  double-click on [directory]     into it
  scroll bar                      arrows a row, the shaft a page, the thumb dragged

Menus, dialogs and closing:
  F1                              the Help box
  F10, Alt+letter                 the menu bar; a menu or command (Alt+F, Alt+E...)
  Tab / Shift+Tab                 the next / previous field or button of a dialog
  Enter / Esc                     the default button / Cancel (Y, N in a question)
  Alt+F4, Alt+Space then Close    closes quillmar; the notes are saved
  Ctrl+C, SIGHUP, SIGTERM         close without questions; the notes are saved
  Ctrl+Z                          back to the shell for a while; fg brings quillmar back

Drives: the [drives] section of ~/.config/quillmar/win.ini (C: is the home directory
and Z: the root without one). See quillmar(1).
)";

} // namespace

int main(int argc, char** argv) {
    // Asked for help or the version, the program answers on standard output, with or
    // without a terminal, and starts nothing.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        // The text ends in its own line break, so fputs, which adds none, is enough.
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Only a single argument is taken as an option; with two, argc is 3 and both go on to
    // WinMain's start.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("quillmar %s\n", kProgramVersion);
        return 0;
    }
    std::string error;
    // Done before a driver is chosen, so that a failure is reported as plain text on standard
    // error and no window code runs without drives.
    if (!dos::initialize(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The callback receives the driver to run on. It captures argc and argv by reference, which
    // holds as long as it is called before main returns.
    return drv::runOnChosenDriver(argv[0], drv::term::openTerminal, [&](drv::Driver& driver) {
        return win::runWinMain(driver, WinMain, argc, argv);
    });
}
