#pragma once

// Bytes from a terminal turned into the driver's input events: keys in the forms that
// xterm, the Linux console, rxvt, tmux and screen send them, typed UTF-8 text, xterm mouse
// reports (SGR and the older X10 form) and bracketed paste. It never reads a clock: each
// piece of input comes with the time it arrived, and a lone Esc is told from the start of
// a sequence only when the caller says how much time has passed (expire), so every case
// can be tested as a table of bytes.

#include "win/driver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drv::term {

class InputDecoder {
  public:
    // How long an Esc waits for the rest of a sequence before it counts as the Esc key.
    // Terminals send a whole sequence in one write; a person pressing Esc and then a key
    // within this time is rare, and waiting longer makes Esc feel slow.
    static constexpr std::uint64_t kEscDelayMs = 100;

    // Decodes what can be decided; an unfinished sequence waits for more bytes.
    std::vector<InputEvent> feed(std::string_view bytes, std::uint64_t now);
    // The time at which the waiting bytes will be decided without more input, if any wait.
    std::optional<std::uint64_t> deadline() const;
    // At or after deadline(): decides the waiting bytes as they stand.
    std::vector<InputEvent> expire(std::uint64_t now);

    bool pasting() const { return m_pasting; }

  private:
    void decode(bool final, std::vector<InputEvent>& out);
    size_t decodeOne(std::string_view bytes, bool final, std::vector<InputEvent>& out);
    size_t decodePaste(std::string_view bytes, bool final, std::vector<InputEvent>& out);
    size_t decodeMouseSgr(std::string_view bytes, std::vector<InputEvent>& out);
    size_t decodeMouseX10(std::string_view bytes, std::vector<InputEvent>& out);
    void mouseEvent(int code, int column, int row, bool release, std::vector<InputEvent>& out);

    std::string m_pending;
    std::uint64_t m_pendingSince = 0;
    std::uint64_t m_now = 0;
    bool m_pasting = false;
    bool m_pasteLineBreak = false;  // a pasted line break waits to see if text follows
    bool m_pasteTyped = false;      // the paste has typed something
    std::uint8_t m_buttonsDown = 0; // 1 left, 2 middle, 4 right: what an X10 release lets go
};

} // namespace drv::term
