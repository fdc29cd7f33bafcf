// The least a walk of a drive that brings each directory's two note files into agreement
// can do, for bench/mergator.sh to measure mergator against on the same tree.
//
//   mergator_floor ROOT [--write]
//
// It walks ROOT depth first as mergator does: each directory is opened once relative to its
// parent, its status read once (the device, so that no other file system is entered) and
// listed once; the directories it lists (by the type the listing gives, never through a
// link) are walked. Of each directory's quillmar.dat and FOLDERLY file (found without
// regard to case, the FOLDERLY file by the name its directory gives it) each is opened and
// read whole. With --write it also makes the writes a merge of the tree as make_tree leaves
// it needs, as safely: a directory that holds both files gets both anew, one that holds one
// gets the other, each written to a file of its own beside it, synced, renamed over the old
// name, and the directory synced once. It merges nothing: what it writes is what it read.
// It prints the directories it visited, the files it read and wrote.

#include "floor_support.h"

#include "dosfs/names.h"
#include "notefiles/folderly_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool writeFiles = false;
dev_t rootDevice = 0;
long visited = 0, filesRead = 0, filesWritten = 0;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "mergator_floor: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

std::string readWhole(int dir, const std::string& name) {
    int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("open " + name);
    std::string bytes;
    if (!readToEnd(fd, bytes))
        fail("read " + name);
    ++filesRead;
    return bytes;
}

void replace(int dir, const std::string& name, const std::string& bytes) {
    const std::string temp = "." + name + ".floor";
    int fd =
        ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("create " + temp);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0)
        fail("write " + temp);
    if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0)
        fail("rename " + temp);
    ++filesWritten;
}

void visit(int parent, const std::string& name, const std::string& dosName) {
    int dir = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        fail("open " + name);
    struct stat status;
    if (::fstat(dir, &status) != 0)
        fail("stat " + name);
    if (status.st_dev != rootDevice) {
        ::close(dir);
        return;
    }
    ++visited;
    std::vector<std::string> children;
    std::string note, folderly;
    const std::string folderlyName = notefiles::folderlyFileName(dosName, false);
    alignas(dirent64) char buffer[32768];
    for (;;) {
        ssize_t n = ::getdents64(dir, buffer, sizeof buffer);
        if (n < 0)
            fail("list " + name);
        if (n == 0)
            break;
        for (ssize_t at = 0; at < n;) {
            auto* entry = reinterpret_cast<dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* entryName = entry->d_name;
            if (entryName[0] == '.')
                continue;
            if (entry->d_type == DT_DIR)
                children.emplace_back(entryName);
            else if (dos::equalFolded(entryName, "quillmar.dat"))
                note = entryName;
            else if (dos::equalFolded(entryName, folderlyName))
                folderly = entryName;
        }
    }
    std::string noteBytes = note.empty() ? std::string() : readWhole(dir, note);
    std::string folderlyBytes = folderly.empty() ? std::string() : readWhole(dir, folderly);
    if (writeFiles && (!note.empty() || !folderly.empty())) {
        if (!note.empty() && !folderly.empty()) {
            replace(dir, note, noteBytes);
            replace(dir, folderly, folderlyBytes);
        } else if (!note.empty()) {
            replace(dir, folderlyName, noteBytes);
        } else {
            replace(dir, "quillmar.dat", folderlyBytes);
        }
        if (::fsync(dir) != 0)
            fail("sync " + name);
    }
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        visit(dir, *child, *child);
    ::close(dir);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--write") != 0)) {
        std::fprintf(stderr, "usage: mergator_floor ROOT [--write]\n");
        return 2;
    }
    writeFiles = argc == 3;
    struct stat status;
    if (::stat(argv[1], &status) != 0)
        fail(argv[1]);
    rootDevice = status.st_dev;
    visit(AT_FDCWD, argv[1], "C:\\");
    std::printf("%ld directories, %ld files read, %ld written\n", visited, filesRead, filesWritten);
    return 0;
}
