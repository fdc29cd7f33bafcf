#pragma once

// Outside programs for tests: a stand-in that records the arguments it was started with, and
// the text of a PDF's pages as pdftotext reads it.

#include <string>
#include <vector>

// A directory holding stand-in programs, put first on PATH while it lives. Each program
// writes its arguments, each ending in a NUL, to "<name>.args" in the directory.
class StandIns {
  public:
    StandIns();
    ~StandIns();
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    const std::string& dir() const { return m_dir; }
    void add(const std::string& name) const;
    // The arguments a stand-in was started with, waiting a few seconds at most for it to
    // have run; empty when it did not.
    std::vector<std::string> arguments(const std::string& name) const;
    bool ran(const std::string& name) const;

  private:
    std::string m_dir, m_savedPath;
};

// The text of each page of a PDF (pdftotext -layout); empty when it cannot be read.
std::vector<std::string> pdfPages(const std::string& path);
// The lines of a page, trailing blanks dropped, the empty lines at its end left out.
std::vector<std::string> pageLines(const std::string& page);

// A word of a PDF as pdftotext -bbox places it: its box in points from the top left corner of
// its page (the first is 0), and its text as the XML has it.
struct PdfWord {
    int page;
    double xMin, yMin, xMax, yMax;
    std::string text;
};
std::vector<PdfWord> pdfWords(const std::string& path);
