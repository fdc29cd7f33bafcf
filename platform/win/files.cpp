// OpenFile and the _l functions over the DOS view. A file opened for reading is a host
// file descriptor, so the standard fstat works on the handle. A file opened with
// OF_CREATE is written beside the old one and put in its place only by an _lclose that
// finds every write done, so a failed or short write never costs the old file.

#include "win/kernel.h"

#include "dosfs/drives.h"
#include "dosfs/files.h"
#include "dosfs/host_io.h"
#include "dosfs/stream.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

struct Created {
    dos::Stream stream;
    bool failed = false;
};

// Handles of files being created. Each holds a descriptor of its own (of /dev/null) as its
// number, so it can never equal the descriptor of another open file.
std::map<HFILE, std::unique_ptr<Created>> created;

void fill(LPOFSTRUCT of, const dos::ResolvedPath& resolved, WORD error) {
    if (!of)
        return;
    of->cBytes = sizeof(OFSTRUCT);
    of->fFixedDisk = 1;
    of->nErrCode = error;
    std::string path =
        resolved.drive >= 0 ? dos::formatDosPath(resolved.drive, resolved.names) : "";
    size_t n = std::min(path.size(), sizeof of->szPathName - 1);
    path.copy(of->szPathName, n);
    of->szPathName[n] = '\0';
}

HFILE fail(LPOFSTRUCT of, const dos::ResolvedPath& resolved, WORD error) {
    fill(of, resolved, error);
    return HFILE_ERROR;
}

constexpr WORD kNotFound = 2, kAccessDenied = 5;

} // namespace

HFILE OpenFile(LPCSTR name, LPOFSTRUCT of, UINT style) {
    dos::ResolvedPath resolved;
    if (!name || !dos::resolve(name, resolved))
        return fail(of, resolved, kNotFound);
    if (style & OF_DELETE) {
        if (!resolved.exists || resolved.isDirectory || dos::unlink(name) != 0)
            return fail(of, resolved, resolved.exists ? kAccessDenied : kNotFound);
        fill(of, resolved, 0);
        return 1;
    }
    if (style & OF_EXIST) {
        if (!resolved.exists || resolved.isDirectory)
            return fail(of, resolved, kNotFound);
        fill(of, resolved, 0);
        return 1;
    }
    if (style & OF_CREATE) {
        auto file = std::make_unique<Created>();
        if (resolved.isDirectory || !file->stream.openReplacing(name, false))
            return fail(of, resolved, kAccessDenied);
        int placeholder = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (placeholder < 0)
            return fail(of, resolved, kAccessDenied);
        created[placeholder] = std::move(file);
        fill(of, resolved, 0);
        return placeholder;
    }
    if (!resolved.exists || resolved.isDirectory)
        return fail(of, resolved, kNotFound);
    int mode = (style & 3) == OF_WRITE ? O_WRONLY : (style & 3) == OF_READWRITE ? O_RDWR : O_RDONLY;
    int fd = hostio::open(resolved.host, mode | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(of, resolved, errno == ENOENT ? kNotFound : kAccessDenied);
    struct stat status;
    if (hostio::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        hostio::close(fd);
        return fail(of, resolved, kAccessDenied);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fill(of, resolved, 0);
    return fd;
}

UINT _lread(HFILE file, LPVOID buffer, UINT count) {
    if (file < 0 || created.count(file) || !buffer)
        return UINT(HFILE_ERROR);
    size_t done = 0;
    while (done < count) {
        ssize_t n = hostio::read(file, static_cast<char*>(buffer) + done, count - done);
        if (n < 0)
            return UINT(HFILE_ERROR);
        if (n == 0)
            break;
        done += size_t(n);
    }
    return UINT(done);
}

UINT _lwrite(HFILE file, LPCSTR buffer, UINT count) {
    auto it = created.find(file);
    if (it != created.end()) {
        Created& c = *it->second;
        if (c.failed || !c.stream.puts(std::string_view(buffer, count))) {
            c.failed = true;
            return 0;
        }
        return count;
    }
    if (file < 0 || !buffer)
        return UINT(HFILE_ERROR);
    ssize_t n = hostio::write(file, buffer, count);
    return n < 0 ? 0 : UINT(n);
}

HFILE _lclose(HFILE file) {
    auto it = created.find(file);
    if (it != created.end()) {
        std::unique_ptr<Created> c = std::move(it->second);
        created.erase(it);
        ::close(file);
        if (c->failed) {
            c->stream.discard();
            return HFILE_ERROR;
        }
        return c->stream.close() ? 0 : HFILE_ERROR;
    }
    if (file < 0)
        return HFILE_ERROR;
    return hostio::close(file) == 0 ? 0 : HFILE_ERROR;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    if (file < 0 || created.count(file))
        return HFILE_ERROR;
    off_t at = ::lseek(file, offset, origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET);
    return at < 0 ? HFILE_ERROR : LONG(at);
}
