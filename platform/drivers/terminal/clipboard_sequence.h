#pragma once

// The OSC 52 sequence that hands a text to the terminal's clipboard. It works over SSH,
// since it travels with the output. A multiplexer in between needs it wrapped: tmux passes
// the plain sequence on when its set-clipboard option is on, and a wrapped one when
// allow-passthrough is on, so inside tmux both are sent; screen only passes it wrapped.

#include <string>
#include <string_view>

namespace drv::term {

enum class Multiplexer { None, Tmux, Screen };

// From $TMUX, $STY and $TERM (any of them may be null).
Multiplexer multiplexerFrom(const char* tmux, const char* sty, const char* term);

std::string base64(std::string_view bytes);

// The sequence for the clipboard's text, given as the window system holds it (UTF-8, or
// bytes of an old code page, which are sent as their Windows-1252 characters).
std::string clipboardSequence(std::string_view text, Multiplexer where);

} // namespace drv::term
