// OpenFile and the _l functions over the DOS view. A file opened for reading is a host
// file descriptor, so the standard fstat works on the handle. A file opened with
// OF_CREATE is written, as it is given, to the safe replace's new file beside the old one,
// and put in place of the old one only at an _lclose that finds every write done, so a
// failed or short write never costs the old file, and a file as large as the memory left
// is never held whole.

#include "win/kernel.h"

#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "dosfs/read_file.h"
#include "dosfs/replace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

struct Created {
    std::string dosPath;
    // Begun at the first write: OpenFile makes no file, as none may be written.
    dos::Replacement replacement;
    bool begun = false, failed = false;
    // A write from no buffer was asked for: the writer gave the file up.
    bool abandoned = false;

    void write(std::string_view bytes) {
        if (!begun) {
            begun = true;
            failed = !replacement.begin(dosPath);
        }
        if (!failed)
            failed = !replacement.write(bytes);
    }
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

// Why the last OpenFile or _lclose failed, as the host tells it.
std::string lastFileError;

} // namespace

const std::string& LastFileError() {
    return lastFileError;
}

HFILE OpenFile(LPCSTR name, LPOFSTRUCT of, UINT style) {
    dos::ResolvedPath resolved;
    lastFileError.clear();
    if (!name || !dos::resolve(name, resolved)) {
        if (resolved.error != 0)
            lastFileError = std::string(name) + ": " + std::strerror(resolved.error);
        return fail(of, resolved, resolved.error != 0 ? kAccessDenied : kNotFound);
    }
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
        if (resolved.isDirectory || resolved.error != 0)
            return fail(of, resolved, kAccessDenied);
        auto file = std::make_unique<Created>();
        file->dosPath = name;
        int placeholder = hostio::open("/dev/null", O_WRONLY);
        if (placeholder < 0)
            return fail(of, resolved, kAccessDenied);
        created[placeholder] = std::move(file);
        fill(of, resolved, 0);
        return placeholder;
    }
    if ((style & 3) == OF_READ) {
        dos::ReadResult result;
        int fd = dos::openFile(name, result);
        if (fd < 0) {
            lastFileError = result.missing() ? "" : result.host + ": " + result.reason;
            return fail(of, resolved, result.missing() ? kNotFound : kAccessDenied);
        }
        fill(of, resolved, 0);
        return fd;
    }
    if (!resolved.exists || resolved.isDirectory)
        return fail(of, resolved, kNotFound);
    int mode = (style & 3) == OF_WRITE ? O_WRONLY : O_RDWR;
    int fd = hostio::open(resolved.host, mode | O_NONBLOCK);
    if (fd < 0)
        return fail(of, resolved, errno == ENOENT ? kNotFound : kAccessDenied);
    struct stat status;
    if (hostio::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        hostio::close(fd);
        return fail(of, resolved, kAccessDenied);
    }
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
        if (!buffer) {
            // A file whose writer could not go on is never put in place half written.
            it->second->abandoned = true;
            return UINT(HFILE_ERROR);
        }
        // What could not be written is told at the close, which then keeps the old file.
        it->second->write(std::string_view(buffer, count));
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
        hostio::close(file);
        lastFileError.clear();
        if (c->abandoned)
            return HFILE_ERROR; // its new file goes with the replacement
        if (!c->begun)
            c->write({});
        if (c->replacement.end() && c->replacement.commit())
            return 0;
        lastFileError = c->replacement.error();
        return HFILE_ERROR;
    }
    if (file < 0)
        return HFILE_ERROR;
    return hostio::close(file) == 0 ? 0 : HFILE_ERROR;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    if (file < 0 || created.count(file))
        return HFILE_ERROR;
    off_t at = hostio::lseek(file, offset,
                             origin == 1   ? SEEK_CUR
                             : origin == 2 ? SEEK_END
                                           : SEEK_SET);
    return at < 0 ? HFILE_ERROR : LONG(at);
}
