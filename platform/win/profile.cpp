// The profile functions: WIN.INI as the DOS view read it, and private profiles, read
// afresh at every call and written by replacing the file safely with only the one key
// changed. A bare name lies in the system directory, which is made (0700, with any directory
// missing above it) when first written to.

#include "win/kernel.h"

#include "dosfs/commit.h"
#include "dosfs/directory.h"
#include "dosfs/drives.h"
#include "dosfs/ini_file.h"
#include "dosfs/read_file.h"
#include "dosfs/replace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>

namespace {

// Why the last WritePrivateProfileString failed, as the host tells it.
std::string lastProfileError;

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

const std::string& LastProfileError() {
    return lastProfileError;
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    lastProfileError.clear();
    std::string path = hostPathOf(fileName);
    if (!section || !key)
        return FALSE;
    if (path.empty()) {
        lastProfileError = std::string(fileName ? fileName : "") + ": it names no file";
        return FALSE;
    }
    if (isBareName(fileName) && !dos::makeSystemDirectory(lastProfileError))
        return FALSE;
    // Two programs that set keys of one profile at once keep both: the file is read under
    // its directory's lock and put back before the lock goes.
    std::string directory = path.substr(0, path.rfind('/') + 1);
    dos::Directory profileDirectory;
    dos::DirectoryLock lock;
    if (profileDirectory.openHost(directory.empty() ? "." : directory) &&
        !lock.take(profileDirectory.fd(), directory, lastProfileError))
        return FALSE;
    // A profile that is there but cannot be read is never written: the rewrite would keep
    // only the one key and lose the rest of the file.
    std::string text;
    dos::ReadResult read = dos::readHostFile(path, text);
    if (read.unreadable()) {
        lastProfileError = path + ": " + read.reason;
        return FALSE;
    }
    IniFile ini;
    ini.parse(text);
    if (value)
        ini.set(section, key, value);
    else
        ini.remove(section, key);
    return dos::replaceHostFile(path, ini.text(), &lastProfileError) ? TRUE : FALSE;
}
