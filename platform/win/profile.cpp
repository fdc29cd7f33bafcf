// The profile functions: WIN.INI as the DOS view read it, and private profiles, read
// afresh at every call and written by replacing the file safely with only the one key
// changed. A bare name lies in the system directory, which is made when first written to.

#include "win/kernel.h"

#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "dosfs/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>

namespace {

bool isBareName(std::string_view name) {
    return name.find_first_of("\\/:") == name.npos;
}

std::string hostPathOf(LPCSTR fileName) {
    if (!fileName || !*fileName)
        return "";
    if (isBareName(fileName))
        return dos::systemDirectory() + "/" + fileName;
    dos::ResolvedPath resolved;
    return dos::resolve(fileName, resolved) && !resolved.isDirectory ? resolved.host : "";
}

int copyOut(std::string_view value, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    size_t n = std::min(value.size(), size_t(size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return int(n);
}

// With no key, the names of the section's keys, each ending in a NUL, and a NUL after all.
int keyList(const IniFile& ini, LPCSTR section, LPSTR buffer, int size) {
    if (!buffer || size < 2)
        return 0;
    std::string list;
    for (auto& [key, value] : ini.section(section))
        list += key + '\0';
    size_t n = std::min(list.size(), size_t(size - 2));
    std::memcpy(buffer, list.data(), n);
    buffer[n] = buffer[n + 1] = '\0';
    return int(n);
}

int readString(const IniFile& ini, LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
               int size) {
    if (!section)
        return copyOut(defaultValue ? defaultValue : "", buffer, size);
    if (!key)
        return keyList(ini, section, buffer, size);
    auto value = ini.get(section, key);
    return copyOut(value ? *value : std::string(defaultValue ? defaultValue : ""), buffer, size);
}

UINT readInt(const IniFile& ini, LPCSTR section, LPCSTR key, int defaultValue) {
    auto value = section && key ? ini.get(section, key) : std::nullopt;
    if (!value)
        return UINT(defaultValue);
    // Digits from the start; a value that does not begin with one reads as 0.
    UINT number = 0;
    for (char c : *value) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + UINT(c - '0');
    }
    return number;
}

// Writes a whole file by the safe replace: a hidden temporary file beside it, synced, then
// renamed over the old one, which keeps its permission bits. False, with the old file as it
// was, when any step fails.
bool replaceFile(const std::string& hostPath, const std::string& text) {
    size_t slash = hostPath.rfind('/');
    std::string dir = slash == 0 ? std::string("/") : hostPath.substr(0, slash);
    std::string base = hostPath.substr(slash + 1);
    struct stat status;
    if (hostio::stat(dir, &status) != 0 && hostio::mkdir(dir, 0777) != 0)
        return false;
    std::random_device random;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random()));
        temp.assign(dir);
        temp.append("/.").append(base).append(suffix);
        fd = hostio::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = hostio::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (ok) {
        if (hostio::stat(hostPath, &status) == 0) {
            hostio::fchmod(fd, status.st_mode & 07777);
        } else {
            mode_t mask = ::umask(0);
            ::umask(mask);
            hostio::fchmod(fd, 0666 & ~mask);
        }
        ok = hostio::fsync(fd) == 0;
    }
    ok = hostio::close(fd) == 0 && ok;
    ok = ok && hostio::rename(temp, hostPath) == 0;
    if (ok)
        hostio::syncDirectory(dir);
    else
        hostio::unlink(temp);
    return ok;
}

} // namespace

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size) {
    return readString(dos::winIni(), section, key, defaultValue, buffer, size);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue) {
    return readInt(dos::winIni(), section, key, defaultValue);
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName) {
    IniFile ini;
    ini.load(hostPathOf(fileName));
    return readString(ini, section, key, defaultValue, buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    IniFile ini;
    ini.load(hostPathOf(fileName));
    return readInt(ini, section, key, defaultValue);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    std::string path = hostPathOf(fileName);
    if (path.empty() || !section || !key)
        return FALSE;
    IniFile ini;
    ini.load(path);
    if (value)
        ini.set(section, key, value);
    else
        ini.remove(section, key);
    return replaceFile(path, ini.text()) ? TRUE : FALSE;
}
