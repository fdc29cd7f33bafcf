#pragma once

// The console library of a DOS program, on the process's terminal. Nothing here ever
// writes to an output that is not a terminal, so a redirected log holds only the
// program's own lines; an input that is not a terminal never has a key waiting.

namespace dos {

bool outputIsConsole();

// A key is waiting on the keyboard.
bool kbhit();
// The next key, without echo; -1 when the input is not a terminal or has ended.
int getch();
// Throws away every key typed and not yet read (the rest of a key's sequence, keys typed
// ahead), so that none of it reaches the shell after the program ends.
void discardTypedKeys();

// Moves the cursor to column x, row y (both from 1) of the screen.
void gotoxy(int x, int y);
// The cursor's row (from 1), as the terminal reports it; 0 when it cannot tell, which
// gotoxy takes as "the row the cursor is on".
int wherey();
// Clears from the cursor to the end of its line.
void clreol();

} // namespace dos
