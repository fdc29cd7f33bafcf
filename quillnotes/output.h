#pragma once

// Standard output for results, buffered. Paths go out as the host's bytes, so that another
// program can open them; notes in UTF-8, an old note's bytes as their Windows-1252
// characters. On a terminal both are made printable first: a name or a note could hold
// the control characters of a terminal command.

#include <string>
#include <string_view>

class ResultOutput {
  public:
    ResultOutput();
    ResultOutput(const ResultOutput&) = delete;
    ResultOutput& operator=(const ResultOutput&) = delete;
    ~ResultOutput();

    void path(std::string_view hostBytes);
    void note(std::string_view note);
    // Bytes put out as they are (JSON and CSV, made to be read by programs).
    void raw(std::string_view bytes);
    void put(char c);

    // Writes out what is buffered; false, after reporting it, when standard output
    // refused it.
    bool finish();

  private:
    void flushIfFull();

    std::string m_buffer;
    bool m_terminal = false;
    bool m_failed = false;
};
