/*
 * Helpers shared by the quillnotes tests: they build note files as raw bytes, run the program on
 * the temporary drive and collect what it left there.
 */
#include "quillnotes_fixture.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

std::string noteFile(const std::vector<std::pair<std::string, std::string>>& records) {
    std::string bytes;
    for (const auto& [name, note] : records)
        bytes += name + '\0' + note + '\0';
    return bytes;
}

// An end after the last line adds no empty line, but empty lines between others are kept: "a\n\nb"
// gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text, char end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find(end, start);
        if (stop == std::string::npos)
            stop = text.size();
        lines.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return lines;
}

ProgramResult QuillnotesTest::run(const std::vector<std::string>& args, const std::string& where,
                                  const std::vector<std::string>& environment) {
    return runProgram(QUILLNOTES_PROGRAM, args, drive.path(where), environment);
}

void QuillnotesTest::touch(const std::vector<std::string>& files) {
    for (const std::string& file : files)
        drive.writeFile(file, "");
}

std::vector<std::pair<std::string, std::string>> QuillnotesTest::snapshot() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
        // is_regular_file follows links, so links are ruled out first.
        if (entry.is_symlink() || !entry.is_regular_file())
            continue;
        files.emplace_back(entry.path().string(), readHostFile(entry.path().string()));
    }
    // Directory iteration has no fixed order; sorting makes two snapshots comparable.
    std::sort(files.begin(), files.end());
    return files;
}
