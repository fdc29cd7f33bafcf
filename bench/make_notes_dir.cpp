// Generates a deterministic directory of files that all have notes, for the quillmar
// benchmark.
//
//   make_notes_dir DIR FILES
//
// DIR (created; it must not exist or be empty) gets FILES empty files, named in mixed
// case with and without extensions, and a QUILLMAR.DAT holding one record (name, NUL,
// note, NUL) for every line quillmar lists there: the files, QUILLMAR.DAT itself, and
// "[..]" last, as DIR is never a drive's root. The files' records stand in the
// listing's order, sorted with ASCII a-z folded to A-Z and bytes compared unsigned.
// Notes are 20 to 60 bytes, and empty for one file in seven; the records of
// QUILLMAR.DAT and "[..]" have empty notes, as quillmar saves them. The same arguments
// always give the same directory, byte for byte.
//
// It prints the number of records written.

#include "dosfs/names.h"
#include "generator_support.h"
#include "notefiles/note_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool lessFolded(std::string_view a, std::string_view b) {
    return dos::compareFolded(a, b) < 0;
}

const char* const kStems[] = {"File",  "NOTE", "rpt",  "Data", "img",  "Ltr",
                              "SHEET", "x",    "Work", "mail", "Proj", "TEXT"};
const char* const kExtensions[] = {".txt", ".DOC", ".c",   ".H",   ".exe",
                                   ".Bat", "",     ".wk1", ".PCX", ".bak"};
const char* const kWords[] = {"draft",  "final",   "ask",    "Bob",   "about",  "the",
                              "budget", "report",  "backup", "of",    "old",    "disk",
                              "keep",   "until",   "March",  "notes", "for",    "meeting",
                              "v2",     "printed", "sent",   "to",    "office", "review"};

// The name of file I: a stem, a number that makes it unique, an extension.
std::string fileName(unsigned long i) {
    unsigned long h = mix(i + 1);
    std::string name = kStems[h % std::size(kStems)];
    name += std::to_string(i);
    name += kExtensions[(h / 16) % std::size(kExtensions)];
    return name;
}

// The note of file I: empty one time in seven, else 20 to 60 bytes of words.
std::string noteText(unsigned long i) {
    unsigned long h = mix(i * 2654435761UL + 7);
    if (h % 7 == 0)
        return "";
    std::size_t length = 20 + (h / 7) % 41;
    std::string note;
    unsigned long w = h;
    while (note.size() < length) {
        w = mix(w + 1);
        if (!note.empty())
            note += ' ';
        note += kWords[w % std::size(kWords)];
    }
    note.resize(length);
    while (!note.empty() && note.back() == ' ')
        note.back() = '.';
    return note;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_notes_dir DIR FILES\n");
        return 2;
    }
    fs::path dir = argv[1];
    auto files = static_cast<unsigned long>(countArgument("make_notes_dir", "FILES", argv[2]));
    std::error_code error;
    if (fs::exists(dir, error) && !fs::is_empty(dir, error)) {
        std::fprintf(stderr, "make_notes_dir: %s exists and is not empty\n", dir.c_str());
        return 2;
    }
    fs::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "make_notes_dir: cannot create %s: %s\n", dir.c_str(),
                     error.message().c_str());
        return 2;
    }

    struct Record {
        std::string name, note;
    };
    std::vector<Record> records;
    records.reserve(files + 2);
    for (unsigned long i = 0; i < files; ++i) {
        Record record{fileName(i), noteText(i)};
        fs::path path = dir / record.name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "make_notes_dir: cannot create %s: %s\n", path.c_str(),
                         std::strerror(errno));
            return 1;
        }
        ::close(fd);
        records.push_back(std::move(record));
    }
    records.push_back({"QUILLMAR.DAT", ""});
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return lessFolded(a.name, b.name); });
    records.push_back({"[..]", ""});

    std::string image;
    for (const Record& record : records)
        notefiles::appendNoteRecord(image, record.name, record.note);
    fs::path notes = dir / "QUILLMAR.DAT";
    std::FILE* out = std::fopen(notes.c_str(), "wb");
    if (!out || std::fwrite(image.data(), 1, image.size(), out) != image.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "make_notes_dir: cannot write %s\n", notes.c_str());
        return 1;
    }
    std::printf("%zu\n", records.size());
    return 0;
}
