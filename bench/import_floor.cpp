// The least an import of notes into a tree can do, for bench/quillnotes_exchange.sh to measure
// `quillnotes import` against on the same tree.
//
//   import_floor INPUT SAVED ROOT
//
// It reads INPUT whole, then walks ROOT, listing each directory once. Where SAVED holds a
// QUILLMAR.DAT at the same place (the note file the import leaves there), it reads that and
// writes it as safely as a commit does: to a file of its own beside the note file, synced,
// renamed over ".floor" and the directory synced. It prints the directories it listed and the
// files it wrote.

#include "floor_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long listed = 0, written = 0;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "import_floor: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// The whole file, or false where there is none.
bool readWhole(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        fail("open " + path);
    }
    bytes.clear();
    if (!readToEnd(fd, bytes))
        fail("read " + path);
    return true;
}

void replace(const std::string& dir, const std::string& bytes) {
    std::string temp = dir + "/.floor.new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0)
        fail("write " + temp);
    if (::rename(temp.c_str(), (dir + "/.floor").c_str()) != 0)
        fail("rename " + temp);
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::fsync(dirFd) != 0)
        fail("sync " + dir);
    ::close(dirFd);
    ++written;
}

void walk(const std::string& saved, const std::string& dir) {
    DIR* listing = ::opendir(dir.c_str());
    if (!listing)
        fail("list " + dir);
    ++listed;
    std::string bytes;
    if (readWhole(saved + "/QUILLMAR.DAT", bytes))
        replace(dir, bytes);
    while (dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        if (entry->d_type == DT_DIR && name != "." && name != "..")
            walk(saved + "/" + name, dir + "/" + name);
    }
    ::closedir(listing);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: import_floor INPUT SAVED ROOT\n");
        return 2;
    }
    std::string input;
    if (!readWhole(argv[1], input))
        fail(std::string("open ") + argv[1]);
    walk(argv[2], argv[3]);
    std::printf("%ld directories listed, %ld files written\n", listed, written);
    return 0;
}
