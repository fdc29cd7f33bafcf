/*
 * Puts recording shell scripts ahead of the real programs on PATH, and turns pdftotext's output
 * into pages, lines and placed words. A script's record gets its final name only once complete, so
 * a test polling for that file can read it as soon as it exists. pdfPages and pdfWords each run
 * pdftotext anew; pageLines then splits one page of the former.
 */
#include "outside_programs.h"

#include "run_program.h"
#include "temp_drive.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

StandIns::StandIns() {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/qm-bin-XXXXXX";
    m_dir = mkdtemp(pattern);
    const char* path = std::getenv("PATH");
    m_savedPath = path ? path : "";
    setenv("PATH", (m_dir + ":" + m_savedPath).c_str(), 1);
}

StandIns::~StandIns() {
    setenv("PATH", m_savedPath.c_str(), 1);
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the test process.
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
}

void StandIns::add(const std::string& name) const {
    std::string script = m_dir + "/" + name;
    // Written whole to a temporary name first, so a reader never sees half of it.
    writeHostFile(script, "#!/bin/sh\nout=\"$(dirname \"$0\")/$(basename \"$0\").args\"\n"
                          "printf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

bool StandIns::ran(const std::string& name) const {
    return fs::exists(m_dir + "/" + name + ".args");
}

std::vector<std::string> StandIns::arguments(const std::string& name) const {
    std::string record = m_dir + "/" + name + ".args";
    // 500 rounds of 10 ms: about 5 seconds at most, and no wait when the record is already there.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> args;
    std::string bytes = readHostFile(record);
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\0', start);
        args.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

std::vector<std::string> pdfPages(const std::string& path) {
    ProgramResult result = runProgram("/usr/bin/pdftotext", {"-layout", path, "-"}, "/");
    std::vector<std::string> pages;
    if (result.exitCode != 0)
        return pages;
    std::string& text = result.out;
    // A form feed ends each page, so "a\fb\f" gives two pages and anything after the last one is
    // dropped.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\f', start);
        if (end == std::string::npos)
            break;
        pages.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pages;
}

std::vector<std::string> pageLines(const std::string& page) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);) {
        // On a blank line the search gives npos, and npos + 1 wraps to 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::vector<PdfWord> pdfWords(const std::string& path) {
    ProgramResult result = runProgram("/usr/bin/pdftotext", {"-bbox", path, "-"}, "/");
    std::vector<PdfWord> words;
    // The first alternative captures nothing: an unmatched group 1 therefore means a new page, and
    // counting from -1 makes the first page 0.
    std::regex pattern("<page |<word xMin=\"([^\"]*)\" yMin=\"([^\"]*)\" xMax=\"([^\"]*)\" "
                       "yMax=\"([^\"]*)\">([^<]*)</word>");
    int page = -1;
    for (std::sregex_iterator at(result.out.begin(), result.out.end(), pattern), end; at != end;
         ++at) {
        const std::smatch& m = *at;
        if (!m[1].matched)
            ++page;
        else
            words.push_back(
                {page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return words;
}
