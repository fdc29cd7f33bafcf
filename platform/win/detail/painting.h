#pragma once

// Drawing into a window's cells. Text is read and measured by common/text.h: a wide
// character takes two cells, a combining mark is drawn over the character before it, a
// control is a blank.

#include "win/detail/window_table.h"

#include <functional>
#include <string_view>

namespace win::detail {

// Puts one character into a row of cells at `column`, where cellAt(column) gives the cell
// there or nullptr where nothing may be drawn; gives the cells it takes.
int putCharAt(const std::function<drv::Cell*(int column)>& cellAt, int column, char32_t ch,
              drv::Attr attr, bool mnemonic = false);
void clearClient(Window& w, drv::Attr attr);
// Draws a character at client pixel (x, y), inside `clip` (client pixels) when given;
// returns the x after it.
int putChar(Window& w, int x, int y, char32_t ch, drv::Attr attr, bool mnemonic = false,
            const RECT* clip = nullptr);
// Draws text on the cell row of client y, from client x; returns the x after it. With
// `mnemonics`, the text is read as a label (mnemonics.h): its mnemonics are underlined.
int putText(Window& w, int x, int y, std::string_view text, drv::Attr attr, bool mnemonics = false);

} // namespace win::detail
