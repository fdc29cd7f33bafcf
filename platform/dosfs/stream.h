#pragma once

// File streams of the DOS view. Text mode drops every CR and ends the data at a
// Ctrl-Z byte on reading, and writes every LF as CR LF. Every result that tells of a
// failure must be looked at: a write that the disk refused is reported by the call
// that reaches the disk (a flush, or close).

#include <string>
#include <string_view>

namespace dos {

class Stream {
  public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream();

    // Modes "rt", "rb" (an existing regular file), "wt", "wb" (created or emptied in
    // place, with the existing spelling of the name). The name is a DOS path.
    [[nodiscard]] bool open(std::string_view dosPath, std::string_view mode);
    // Writes to a temporary file beside the target; close() puts it in place of the
    // target only when every write succeeded, so the old file is never lost.
    [[nodiscard]] bool openReplacing(std::string_view dosPath, bool text);

    bool isOpen() const { return m_fd >= 0; }

    // The next byte, or -1 at the end of the data or on a read error.
    int getc();
    // Reads up to size - 1 bytes, stopping after a LF; false when nothing was read.
    bool gets(char* buffer, int size);
    bool readFailed() const { return m_readFailed; }

    [[nodiscard]] bool putc(char c);
    [[nodiscard]] bool puts(std::string_view text);
    [[nodiscard]] bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Flushes, syncs written data to the disk and closes; false when anything written
    // failed to reach the disk. A replacing stream then leaves the old file as it was.
    [[nodiscard]] bool close();
    // Closes without putting a replacing stream's file in place.
    void discard();

  private:
    bool fill();
    bool flush();
    bool finishReplace();

    int m_fd = -1;
    bool m_text = false;
    bool m_writing = false;
    bool m_ended = false;
    bool m_readFailed = false;
    bool m_writeFailed = false;
    std::string m_replaceTarget; // host path a replacing stream goes to
    std::string m_tempPath;
    std::string m_buffer;
    size_t m_position = 0;
};

} // namespace dos
