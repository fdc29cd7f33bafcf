// Generates a deterministic directory tree for the mergator benchmark.
//
//   make_tree ROOT DIRS BOTH ONE ENTRIES
//
// ROOT (created; it must not exist or be empty) gets DIRS directories below it, nested a
// few levels deep with 10 to 30 subdirectories to a directory, named in DOS 8.3 upper
// case. BOTH of them hold a note file (quillmar.dat) and a FOLDERLY file
// (fold-XXX.dat) of about ENTRIES entries each; ONE of them hold only one of the two,
// half a note file, half a FOLDERLY file. The root holds neither, so a walk of the
// whole drive synchronizes BOTH + ONE directories. The same arguments always give the
// same tree, byte for byte.
//
// The two files of a directory overlap partly: of every five names, three are in both,
// one only in the note file and one only in the FOLDERLY file. Notes are empty now and
// then, longer than the 38 FOLDERLY columns now and then, and of the names in both
// files some have a note on one side only, so every branch of the merge is taken.

#include "dosfs/dos_text.h"
#include "generator_support.h"
#include "notefiles/folderly_file.h"
#include "notefiles/note_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <numeric>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Dir {
    fs::path path;
    std::string name; // the last component; empty for the root
    long index = -1;  // 0-based in breadth-first order; -1 for the root
    std::vector<std::string> children;
};

struct Entry {
    std::string name, extension; // upper case, 8.3
    bool inNotes = false, inFolderly = false;
    std::string noteSide, folderlySide;
};

const char* const kDirStems[] = {"PROJ", "SRC",  "DOCS", "WORK", "TEMP", "LIB",  "BIN",
                                 "DATA", "MAIL", "GAME", "UTIL", "ARCH", "BACK", "TEXT"};
const char* const kFileStems[] = {"FILE", "NOTE", "RPT", "DATA", "IMG", "LTR", "SHT", "X"};
const char* const kExtensions[] = {"TXT", "DOC", "C", "H", "EXE", "BAT", "", "WK1", "PCX", "BAK"};

std::string digits(unsigned long value, size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

// An 8-character name: a stem, then the number, zero-filled.
std::string dirName(unsigned long seed, size_t child) {
    std::string stem = kDirStems[mix(seed) % std::size(kDirStems)];
    return stem + digits(child, 8 - stem.size());
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "File0001.Txt": the first letter of each part upper case.
std::string mixed(const std::string& text) {
    std::string out = lower(text);
    bool start = true;
    for (char& c : out) {
        if (start && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        start = c == '.';
    }
    return out;
}

std::string folderlyBase(const std::string& dirName) {
    return notefiles::folderlyFileName(dirName, false);
}

std::vector<Entry> makeEntries(long dir, long entries) {
    long total = entries + entries / 4;
    std::vector<Entry> list;
    list.reserve(static_cast<size_t>(total));
    for (long i = 0; i < total; ++i) {
        unsigned long h =
            mix(static_cast<unsigned long>(dir) * 7919UL + static_cast<unsigned long>(i));
        Entry e;
        std::string stem = kFileStems[h % std::size(kFileStems)];
        e.name = stem + digits(static_cast<unsigned long>(i), 8 - stem.size());
        e.extension = kExtensions[(h >> 8) % std::size(kExtensions)];
        std::string full = e.name + (e.extension.empty() ? "" : "." + e.extension);
        long kind = i % 5;
        e.inNotes = kind != 3;
        e.inFolderly = kind != 1;

        std::string note;
        if (i % 7 == 5)
            note = "";
        else if (i % 4 == 1)
            note = "a longer note for " + full + " in dir " + std::to_string(dir) +
                   ", kept whole only in the note file";
        else
            note = "note for " + full + " in dir " + std::to_string(dir);
        e.noteSide = e.folderlySide = note;
        if (e.inNotes && e.inFolderly) {
            // Some names have a note on one side only, some a different note on each.
            if (i % 11 == 2)
                e.noteSide.clear();
            else if (i % 11 == 4)
                e.folderlySide.clear();
            else if (i % 11 == 7)
                e.folderlySide = "changed in FOLDERLY " + std::to_string(i);
        }
        list.push_back(std::move(e));
    }
    // Both files are ordered by name, then extension, without regard to case; the names
    // are upper case letters and digits, so a byte comparison of the upper case forms
    // gives that order.
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        return a.name != b.name ? a.name < b.name : a.extension < b.extension;
    });
    return list;
}

bool writeFile(const fs::path& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "make_tree: cannot create %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "make_tree: cannot write %s\n", path.c_str());
    return ok;
}

bool writeNoteFile(const Dir& dir, const std::vector<Entry>& entries) {
    std::string bytes;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (!e.inNotes)
            continue;
        std::string full = e.name + (e.extension.empty() ? "" : "." + e.extension);
        notefiles::appendNoteRecord(bytes, i % 3 == 0 ? mixed(full) : lower(full), e.noteSide);
    }
    for (const std::string& child : dir.children) {
        notefiles::appendNoteRecord(bytes, "[" + lower(child) + "]", "");
    }
    notefiles::appendNoteRecord(bytes, "[..]", "");
    return writeFile(dir.path / "quillmar.dat", bytes);
}

bool writeFolderlyFile(const Dir& dir, const std::vector<Entry>& entries) {
    std::string text;
    for (const Entry& e : entries)
        if (e.inFolderly)
            notefiles::appendFolderlyLine(text, e.name, e.extension, "", e.folderlySide);
    return writeFile(dir.path / folderlyBase(dir.name), dos::toDosText(text));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: make_tree ROOT DIRS BOTH ONE ENTRIES\n");
        return 2;
    }
    fs::path root = argv[1];
    long dirs = countArgument("make_tree", "DIRS", argv[2]);
    long both = countArgument("make_tree", "BOTH", argv[3]);
    long one = countArgument("make_tree", "ONE", argv[4]);
    long entries = countArgument("make_tree", "ENTRIES", argv[5]);
    if (entries > 7999) {
        std::fprintf(stderr, "make_tree: ENTRIES is at most 7999, for names of 8.3\n");
        return 2;
    }
    if (both + one > dirs) {
        std::fprintf(stderr, "make_tree: BOTH + ONE (%ld) is more than DIRS (%ld)\n", both + one,
                     dirs);
        return 2;
    }
    std::error_code error;
    if (fs::exists(root, error) && !fs::is_empty(root, error)) {
        std::fprintf(stderr, "make_tree: %s exists and is not empty\n", root.c_str());
        return 2;
    }
    fs::create_directories(root, error);
    if (error) {
        std::fprintf(stderr, "make_tree: cannot create %s: %s\n", root.c_str(),
                     error.message().c_str());
        return 1;
    }

    // The shape, breadth first: each directory gets 10 to 30 subdirectories until there
    // are DIRS of them, so the levels fill one after the other.
    std::vector<Dir> all;
    all.reserve(static_cast<size_t>(dirs) + 1);
    all.push_back(Dir{root, "", -1, {}});
    long made = 0;
    for (size_t parent = 0; parent < all.size() && made < dirs; ++parent) {
        long fanOut = 10 + static_cast<long>(mix(static_cast<unsigned long>(parent) + 17UL) % 21);
        for (long c = 0; c < fanOut && made < dirs; ++c) {
            std::string name = dirName(static_cast<unsigned long>(made), static_cast<size_t>(c));
            all[parent].children.push_back(name);
            all.push_back(Dir{all[parent].path / name, name, made, {}});
            ++made;
        }
    }

    // Which directories hold files: a stride through the breadth-first order, so they
    // lie on every level and in every part of the tree.
    unsigned long stride = 7919;
    if (dirs > 0)
        while (std::gcd(stride, static_cast<unsigned long>(dirs)) != 1)
            ++stride;
    long filesWritten = 0;
    for (Dir& dir : all) {
        if (dir.index >= 0 && !fs::create_directory(dir.path, error) && error) {
            std::fprintf(stderr, "make_tree: cannot create %s: %s\n", dir.path.c_str(),
                         error.message().c_str());
            return 1;
        }
        if (dir.index < 0)
            continue;
        long rank = static_cast<long>((static_cast<unsigned long>(dir.index) * stride) %
                                      static_cast<unsigned long>(dirs));
        if (rank >= both + one)
            continue;
        std::vector<Entry> list = makeEntries(dir.index, entries);
        bool ok = true;
        if (rank < both) {
            ok = writeNoteFile(dir, list) && writeFolderlyFile(dir, list);
            filesWritten += 2;
        } else if ((rank - both) % 2 == 0) {
            ok = writeNoteFile(dir, list);
            ++filesWritten;
        } else {
            ok = writeFolderlyFile(dir, list);
            ++filesWritten;
        }
        if (!ok)
            return 1;
    }
    std::printf("%ld directories, %ld with both files, %ld with one, %ld files written\n", dirs,
                both, one, filesWritten);
    return 0;
}
