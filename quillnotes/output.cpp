/*
 * Gathers result text in one buffer and hands it to stdout in blocks. Paths, notes and raw bytes
 * trigger a write once 65536 bytes are waiting, and the destructor writes the rest. The first
 * failed write sets m_failed, so it is reported once and finish returns false from then on.
 */
#include "output.h"

#include "common/text.h"
#include "messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::size_t kFlushSize = 1 << 16;

} // namespace

ResultOutput::ResultOutput() : m_terminal(::isatty(STDOUT_FILENO) == 1) {
    m_buffer.reserve(kFlushSize + 4096);
}

ResultOutput::~ResultOutput() {
    (void)finish();
}

void ResultOutput::path(std::string_view hostBytes) {
    if (m_terminal)
        m_buffer += printableText(hostBytes);
    else
        m_buffer += hostBytes;
    flushIfFull();
}

void ResultOutput::note(std::string_view note) {
    m_buffer += m_terminal ? printableText(note) : toUtf8(note);
    flushIfFull();
}

void ResultOutput::raw(std::string_view bytes) {
    m_buffer += bytes;
    flushIfFull();
}

void ResultOutput::put(char c) {
    m_buffer += c;
}

void ResultOutput::flushIfFull() {
    if (m_buffer.size() >= kFlushSize)
        (void)finish();
}

bool ResultOutput::finish() {
    if (m_failed)
        return false;
    // fwrite may only have copied the bytes into stdio's own buffer, so a full disk can first show
    // in fflush.
    bool ok = std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) == m_buffer.size() &&
              std::fflush(stdout) == 0;
    m_buffer.clear();
    if (!ok) {
        m_failed = true;
        ReportFailure("cannot write the results", std::strerror(errno));
    }
    return ok;
}
