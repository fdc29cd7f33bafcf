#include "dosfs/files.h"

#include "dosfs/drives.h"
#include "dosfs/host_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace dos {
namespace {

std::string directoryOf(const std::string& hostPath) {
    auto slash = hostPath.rfind('/');
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

bool resolveFile(std::string_view dosPath, ResolvedPath& resolved) {
    return resolve(dosPath, resolved) && !resolved.isDirectory;
}

// File systems without hard links (FAT on a removable disk) get a synced copy instead.
bool copyWhereNoLinks(const std::string& from, const std::string& to) {
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    int in = hostio::open(from, O_RDONLY);
    if (in < 0)
        return false;
    int out = hostio::open(to, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    bool ok = out >= 0;
    char buffer[65536];
    ssize_t n = 0;
    while (ok && (n = hostio::read(in, buffer, sizeof buffer)) > 0)
        ok = hostio::write(out, buffer, static_cast<size_t>(n)) == n;
    ok = ok && n == 0 && hostio::fsync(out) == 0;
    hostio::close(in);
    if (out >= 0 && hostio::close(out) != 0)
        ok = false;
    if (!ok && out >= 0)
        hostio::unlink(to);
    return ok;
}

} // namespace

int unlink(std::string_view dosPath) {
    ResolvedPath resolved;
    if (!resolveFile(dosPath, resolved) || !resolved.exists)
        return -1;
    return hostio::unlink(resolved.host) == 0 ? 0 : -1;
}

int rename(std::string_view from, std::string_view to) {
    ResolvedPath source, target;
    if (!resolveFile(from, source) || !source.exists || !resolveFile(to, target) ||
        source.drive != target.drive)
        return -1;
    return hostio::rename(source.host, target.host) == 0 ? 0 : -1;
}

bool Replacement::put(std::string_view newName, std::string_view datName,
                      std::string_view oldName) {
    ResolvedPath fresh, dat, old;
    if (!resolveFile(newName, fresh) || !fresh.exists || !resolveFile(datName, dat) ||
        !resolveFile(oldName, old))
        return false;
    if (old.exists)
        hostio::unlink(old.host);
    // The .old link is the visible trace of the DOS sequence and what a roll-back restores;
    // without a .dat there is nothing to keep.
    bool linked = false;
    if (dat.exists) {
        if (hostio::link(dat.host, old.host) != 0 && !copyWhereNoLinks(dat.host, old.host))
            return false;
        linked = true;
    }
    if (hostio::rename(fresh.host, dat.host) != 0) {
        if (linked)
            hostio::unlink(old.host);
        return false;
    }
    m_steps.push_back({fresh.host, dat.host, old.host, linked});
    return true;
}

void Replacement::rollBack() {
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step) {
        if (step->linked) {
            hostio::link(step->datHost, step->newHost);
            hostio::rename(step->oldHost, step->datHost);
        } else {
            hostio::rename(step->datHost, step->newHost);
        }
        hostio::syncDirectory(directoryOf(step->datHost));
    }
    m_steps.clear();
}

void Replacement::finish() {
    // One sync of a directory carries every rename done in it.
    std::vector<std::string> synced;
    for (const Step& step : m_steps) {
        std::string dir = directoryOf(step.datHost);
        if (std::find(synced.begin(), synced.end(), dir) == synced.end()) {
            hostio::syncDirectory(dir);
            synced.push_back(dir);
        }
    }
    for (const Step& step : m_steps)
        if (step.linked)
            hostio::unlink(step.oldHost);
    m_steps.clear();
}

} // namespace dos
