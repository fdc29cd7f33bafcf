#include "dosfs/commit.h"

#include "dosfs/directory.h"
#include "dosfs/host_io.h"
#include "dosfs/names.h"
#include "dosfs/replace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/file.h>
#include <thread>

namespace dos {
namespace {

using Clock = std::chrono::steady_clock;

// The directories whose locks this process holds, by the names they were taken under.
std::vector<std::string>& heldHere() {
    static std::vector<std::string> held;
    return held;
}

LockWaitNotice& lockWaitNotice() {
    static LockWaitNotice notice = [](std::string_view shownDir) {
        std::fprintf(stderr, "waiting for another program to finish with %.*s\n",
                     static_cast<int>(shownDir.size()), shownDir.data());
    };
    return notice;
}

// A writer gives up on a file that changes under it again and again (only possible where
// the lock is refused) rather than spin for ever.
constexpr int kAttempts = 8;

// Removes what a killed or failed writer of the set left: the DOS program's ".new" and
// ".old", the hidden temporaries of a replace. Only under the lock: a writer at work
// cannot be told from a killed one.
void clearLeftoversInto(Directory& directory, const std::vector<CommitFile>& files,
                        CommitResult& result) {
    auto remove = [&](const std::string& name, bool listed) {
        if (hostio::unlinkAt(directory.fd(), name) == 0 || errno == ENOENT) {
            if (listed)
                directory.removed(name);
            return;
        }
        result.leftovers.push_back(directory.pathOf(name) + ": " + std::strerror(errno));
    };
    for (const CommitFile& file : files)
        for (const std::string* name : {&file.newName, &file.oldName}) {
            if (name->empty())
                continue;
            Directory::Found found = directory.find(*name);
            if (found.exists && !found.isDirectory)
                remove(found.name, true);
        }
    for (const std::string& temporary : std::vector<std::string>(directory.temporaries()))
        for (const CommitFile& file : files)
            if (equalFolded(temporaryBase(temporary), file.name)) {
                remove(temporary, false);
                break;
            }
}

} // namespace

bool DirectoryLock::take(int dirFd, std::string_view shownDir, std::string& error) {
    release();
    std::vector<std::string>& held = heldHere();
    if (std::find(held.begin(), held.end(), shownDir) != held.end()) {
        m_nested = true;
        return true;
    }
    Clock::time_point start = Clock::now();
    bool told = false;
    for (;;) {
        if (hostio::flock(dirFd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = dirFd;
            m_dir = shownDir;
            held.emplace_back(shownDir);
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            // ENOLCK, EOPNOTSUPP, EINVAL...: the file system keeps no such locks, and the
            // check before each rename is all there is.
            m_refused = true;
            return true;
        }
        Clock::duration waited = Clock::now() - start;
        if (waited >= lockWaitBound()) {
            error = "another program kept the notes of " + std::string(shownDir) +
                    " busy; nothing was changed";
            return false;
        }
        if (!told && waited >= std::chrono::seconds(1)) {
            lockWaitNotice()(shownDir);
            told = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void DirectoryLock::release() {
    if (m_fd >= 0) {
        static_cast<void>(hostio::flock(m_fd, LOCK_UN));
        std::vector<std::string>& held = heldHere();
        if (auto it = std::find(held.begin(), held.end(), m_dir); it != held.end())
            held.erase(it);
    }
    m_fd = -1;
    m_refused = m_nested = false;
    m_dir.clear();
}

std::chrono::milliseconds lockWaitBound() {
    if (const char* text = std::getenv("QUILLMAR_LOCK_WAIT_MS")) {
        char* end = nullptr;
        long ms = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && ms >= 0)
            return std::chrono::milliseconds(ms);
    }
    return std::chrono::seconds(10);
}

void setLockWaitNotice(LockWaitNotice notice) {
    lockWaitNotice() = std::move(notice);
}

std::vector<std::string> clearLeftovers(Directory& directory,
                                        const std::vector<CommitFile>& files) {
    CommitResult result;
    // A set without a .new or an .old name leaves only temporaries, which need no names.
    bool namesNeeded = std::any_of(files.begin(), files.end(), [](const CommitFile& file) {
        return !file.newName.empty() || !file.oldName.empty();
    });
    if (namesNeeded ? directory.list() : directory.listTemporaries())
        clearLeftoversInto(directory, files, result);
    return result.leftovers;
}

bool hasLeftovers(Directory& directory, const std::vector<CommitFile>& files) {
    for (const CommitFile& file : files) {
        for (const std::string* name : {&file.newName, &file.oldName})
            if (!name->empty() && directory.find(*name).exists)
                return true;
        for (const std::string& temporary : directory.temporaries())
            if (equalFolded(temporaryBase(temporary), file.name))
                return true;
    }
    return false;
}

CommitResult commit(Directory& directory, std::string_view shownDir,
                    const std::vector<CommitFile>& files, const CommitChange& change,
                    const std::vector<KnownFile>* known) {
    CommitResult result;
    DirectoryLock lock;
    if (!lock.take(directory.fd(), shownDir, result.error))
        return result;
    // A file missing when it was read may have been made since, under any spelling: only
    // a listing made now tells, or one that the directory shows to be its own still. Not
    // where the lock is refused: that is a network file system, whose times follow another
    // machine's clock.
    bool knownAll = known && known->size() == files.size();
    if (!(directory.unchangedSinceListed() && lock.held()) &&
        (!knownAll || std::any_of(known->begin(), known->end(),
                                  [](const KnownFile& file) { return !file.identity.exists; })))
        directory.outOfDate();
    // Once, before the first read: a file left that cannot be removed is told once. What
    // was left is told by a listing made under the lock, which the reads then use too.
    if (lock.held() && directory.list())
        clearLeftoversInto(directory, files, result);

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        FileContents now(files.size());
        std::vector<FileIdentity> read(files.size());
        std::vector<FileAccess> access(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            // What the caller read is taken as it is: the last look below tells whether
            // the file is still that one, and reads it again where it is not.
            if (knownAll && attempt == 0) {
                if ((*known)[i].bytes)
                    now[i] = std::string(*(*known)[i].bytes);
                read[i] = (*known)[i].identity;
                access[i] = (*known)[i].access;
                continue;
            }
            std::string bytes;
            ReadResult got = readFile(directory, files[i].name, bytes);
            if (got.unreadable()) {
                result.error = "cannot read " + got.host + ": " + got.reason;
                return result;
            }
            if (got.ok())
                now[i] = std::move(bytes);
            read[i] = got.identity;
            access[i] = got.access;
        }
        FileContents wanted = change(now);

        Replacement replacement;
        std::vector<int> staged; // the files of the set, in the order staged
        auto failed = [&](int file) {
            result.error = replacement.error();
            result.failedFile = file;
            result.failedStage = replacement.failedStage();
            result.reason = replacement.reason();
            return result;
        };
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i >= wanted.size() || !wanted[i] || wanted[i] == now[i])
                continue;
            if (!replacement.stage(directory, files[i].name, *wanted[i], files[i].newName,
                                   files[i].oldName, access[i]))
                return failed(static_cast<int>(i));
            staged.push_back(static_cast<int>(i));
        }
        // The last look before the renames: a file another writer replaced since it was
        // read is read again and the change made anew on what it holds. Files read here,
        // under the lock, with nothing to write, need none.
        bool unchanged = true;
        bool readEarlier = knownAll && attempt == 0;
        for (std::size_t i = 0; i < files.size() && unchanged && (readEarlier || !staged.empty());
             ++i) {
            FileIdentity identity;
            unchanged =
                identityOf(directory.fd(), directory.findShown(files[i].name).name, identity) &&
                identity == read[i];
        }
        if (!unchanged) {
            directory.outOfDate();
            continue;
        }
        if (staged.empty()) {
            result.ok = true;
            return result;
        }
        if (!replacement.commit()) {
            int step = replacement.failedStep();
            return failed(step < 0 ? -1 : staged[static_cast<std::size_t>(step)]);
        }
        result.ok = result.written = true;
        result.leftovers.insert(result.leftovers.end(), replacement.leftovers().begin(),
                                replacement.leftovers().end());
        return result;
    }
    result.error = "the notes of " + std::string(shownDir) +
                   " kept changing while they were written; nothing was changed";
    return result;
}

} // namespace dos
