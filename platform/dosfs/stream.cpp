/*
 * Reads and writes files named by DOS paths through m_buffer, which holds either read-ahead or
 * unwritten bytes depending on m_writing. On reading, gets draws on getc, which calls fill when
 * the buffer is used up; on writing, putc and printf go through puts, which hands the buffer to
 * flush once it is full. A write error stays in m_writeFailed until the stream is closed or
 * discarded, so close still reports a failure met midway. Both ways of opening start with discard,
 * so a stream object can be used again, and an unclosed earlier file is abandoned.
 */
#include "dosfs/stream.h"

#include "dosfs/drives.h"
#include "dosfs/host_io.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace dos {
namespace {

constexpr size_t kBufferSize = 16384;
constexpr char kCtrlZ = 26;

std::string directoryOf(const std::string& hostPath) {
    // A slash at index 0 means a file in the root, where the plain substr would give an empty
    // string: "/A.TXT" gives "/", "/dos/A.TXT" gives "/dos".
    auto slash = hostPath.rfind('/');
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

} // namespace

Stream::~Stream() {
    discard();
}

bool Stream::open(std::string_view dosPath, std::string_view mode) {
    discard();
    if (mode.size() != 2 || (mode[0] != 'r' && mode[0] != 'w') ||
        (mode[1] != 't' && mode[1] != 'b'))
        return false;
    ResolvedPath resolved;
    if (!resolve(dosPath, resolved) || resolved.isDirectory)
        return false;
    m_writing = mode[0] == 'w';
    m_text = mode[1] == 't';
    if (!m_writing) {
        if (!resolved.exists)
            return false;
        // Without O_NONBLOCK, opening a FIFO that has no peer would block here, before the
        // regular-file check below could reject it.
        m_fd = hostio::open(resolved.host, O_RDONLY | O_NONBLOCK);
    } else {
        m_fd = hostio::open(resolved.host, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0666);
    }
    if (m_fd < 0)
        return false;
    struct stat status;
    if (hostio::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        discard();
        return false;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool Stream::openReplacing(std::string_view dosPath, bool text) {
    discard();
    ResolvedPath resolved;
    if (!resolve(dosPath, resolved) || resolved.isDirectory)
        return false;
    std::string dir = directoryOf(resolved.host);
    // The temporary file goes in the target's own directory because rename cannot move a file
    // across file systems. For "/dos/A.TXT" the name is "/dos/.A.TXT." and eight hex digits.
    std::string base = resolved.host.substr(resolved.host.rfind('/') + 1);
    std::random_device random;
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        m_tempPath = (dir == "/" ? "/." : dir + "/.") + base + suffix;
        m_fd = hostio::open(m_tempPath, O_WRONLY | O_CREAT | O_EXCL, 0666);
        // O_EXCL makes a name already in use fail with EEXIST, which is worth another random
        // suffix; other errors would only repeat, so they end the loop.
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        // The last name tried may belong to an existing file, and a path left here would make the
        // next discard delete it.
        m_tempPath.clear();
        return false;
    }
    m_replaceTarget = resolved.host;
    m_writing = true;
    m_text = text;
    return true;
}

bool Stream::fill() {
    if (m_ended)
        return false;
    m_buffer.resize(kBufferSize);
    ssize_t n = hostio::read(m_fd, m_buffer.data(), kBufferSize);
    if (n <= 0) {
        // Zero bytes is a plain end and a negative count an error; getc gives -1 for both, so only
        // readFailed tells them apart, and it must be asked before close resets it.
        m_readFailed = n < 0;
        m_ended = true;
        m_buffer.clear();
        return false;
    }
    m_buffer.resize(static_cast<size_t>(n));
    m_position = 0;
    return true;
}

int Stream::getc() {
    for (;;) {
        if (m_fd < 0 || m_writing || m_ended)
            return -1;
        if (m_position >= m_buffer.size() && !fill())
            return -1;
        // Skipped CRs go round the loop again, so a CR at the end of one buffer is handled like
        // one in the middle. In binary mode neither CR nor Ctrl-Z is special.
        char c = m_buffer[m_position++];
        if (m_text && c == '\r')
            continue;
        if (m_text && c == kCtrlZ) {
            // Setting m_ended makes the end stick: bytes after the Ctrl-Z may still be in the
            // buffer, but later calls stop at the first test.
            m_ended = true;
            return -1;
        }
        return static_cast<unsigned char>(c);
    }
}

bool Stream::gets(char* buffer, int size) {
    int n = 0;
    // One byte is kept back for the terminator: with size 4, at most three bytes are read and
    // buffer[3] takes the NUL.
    while (n < size - 1) {
        int c = getc();
        if (c < 0)
            break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (size > 0)
        buffer[n] = '\0';
    return n > 0;
}

bool Stream::flush() {
    if (m_buffer.empty())
        return !m_writeFailed;
    ssize_t n = hostio::write(m_fd, m_buffer.data(), m_buffer.size());
    // A short write counts as a failure too. The buffer is cleared either way, so the bytes are
    // not tried again.
    if (n < 0 || static_cast<size_t>(n) != m_buffer.size())
        m_writeFailed = true;
    m_buffer.clear();
    return !m_writeFailed;
}

bool Stream::putc(char c) {
    return puts(std::string_view(&c, 1));
}

bool Stream::puts(std::string_view text) {
    if (m_fd < 0 || !m_writing || m_writeFailed)
        return false;
    for (char c : text) {
        if (m_text && c == '\n')
            m_buffer += '\r';
        m_buffer += c;
    }
    // The size is checked only after the whole text is added, so the buffer can pass the limit: at
    // 16383 bytes, a text-mode LF makes it 16385, and these go out in one write.
    return m_buffer.size() < kBufferSize || flush();
}

bool Stream::printf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0)
        return false;
    // vsnprintf returns the length without the NUL, so 511 characters still fit in the array,
    // while 512 need the second pass.
    if (static_cast<size_t>(n) < sizeof small)
        return puts(std::string_view(small, static_cast<size_t>(n)));
    std::string large(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again. The extra byte
    // in the string takes the NUL, which pop_back then removes.
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    large.pop_back();
    return puts(large);
}

bool Stream::finishReplace() {
    struct stat old;
    // The replacement takes over the permission bits of the file it replaces, which rename alone
    // would not keep.
    if (hostio::stat(m_replaceTarget, &old) == 0)
        hostio::fchmod(m_fd, old.st_mode & 07777);
    else {
        // The umask can be read only by setting it, so it is put back at once. With a mask of 022
        // a new file gets 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        hostio::fchmod(m_fd, 0666 & ~mask);
    }
    return true;
}

bool Stream::close() {
    if (m_fd < 0)
        return false;
    bool ok = true;
    if (m_writing) {
        ok = flush();
        if (ok && !m_replaceTarget.empty())
            ok = finishReplace();
        // The data is synced before the rename below, so that after a crash the target's name does
        // not lead to a file whose contents never reached the disk.
        if (ok && hostio::fsync(m_fd) != 0)
            ok = false;
    }
    if (hostio::close(m_fd) != 0)
        ok = false;
    m_fd = -1;
    if (!m_replaceTarget.empty()) {
        // The rename comes last, once flush, fsync and close have succeeded; until then the target
        // is untouched, and on a failure only the temporary file is removed.
        if (ok && hostio::rename(m_tempPath, m_replaceTarget) != 0)
            ok = false;
        if (ok)
            hostio::syncDirectory(directoryOf(m_replaceTarget));
        else
            hostio::unlink(m_tempPath);
    }
    m_replaceTarget.clear();
    m_tempPath.clear();
    m_buffer.clear();
    m_writing = m_ended = m_readFailed = m_writeFailed = false;
    m_position = 0;
    return ok;
}

// Bytes still in m_buffer are dropped, not written. After close this does nothing more, as the
// descriptor is -1 and m_tempPath is empty, so the destructor cannot delete a finished file.
void Stream::discard() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    m_replaceTarget.clear();
    m_tempPath.clear();
    m_buffer.clear();
    m_writing = m_ended = m_readFailed = m_writeFailed = false;
    m_position = 0;
}

} // namespace dos
