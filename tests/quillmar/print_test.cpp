// Print: the pages of the listing read back from the PDF the printer wrote.

#include "quillmar_fixture.h"

#include "common/text.h"
#include "dosfs/host_io.h"

#include "outside_programs.h"

#include <algorithm>
#include <cmath>
#include <regex>

namespace {

time_t fixedClock(time_t* out) {
    time_t t = 1767225600; // a Thursday
    if (out)
        *out = t;
    return t;
}

class Print : public QuillmarTest {
  protected:
    void SetUp() override {
        printClock = fixedClock;
        writeHostFile(drive.configHome() + "/quillmar/win.ini",
                      "[drives]\nC=" + drive.root() +
                          "\n[windows]\nDevice=PDF, PDF, FILE:C:\\OUT.PDF\n");
        drive.restart();
    }
    void TearDown() override { printClock = time; }
    void print() {
        screen->key('P', drv::ModAlt);
        idle();
        // A job that was delivered says where it went; that box is answered.
        if (showing("Printed to C:\\OUT.PDF")) {
            screen->key(VK_RETURN);
            idle();
        }
    }
    std::vector<std::vector<std::string>> printed() const {
        std::vector<std::vector<std::string>> pages;
        for (const std::string& page : pdfPages(drive.path("OUT.PDF")))
            pages.push_back(pageLines(page));
        return pages;
    }
    // The lines of the first page as pdftotext's word boxes place them: the first word at
    // the column of its cell, the others a blank apart. pdftotext's own layout guesses
    // columns from the faces' widths and may miss an indent by one.
    std::vector<std::string> placedLines() const {
        constexpr double kPoint = 72.0 / 300, kMargin = 71 * kPoint, kCell = 25 * kPoint;
        std::vector<PdfWord> words = pdfWords(drive.path("OUT.PDF"));
        std::erase_if(words, [](const PdfWord& word) { return word.page > 0; });
        // pdftotext reads a page in blocks; the lines are 12 points apart.
        std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
            return std::lround(a.yMin / 4) != std::lround(b.yMin / 4) ? a.yMin < b.yMin
                                                                      : a.xMin < b.xMin;
        });
        std::vector<std::string> lines;
        double yMin = -100;
        for (const PdfWord& word : words) {
            if (std::abs(word.yMin - yMin) > 4) {
                yMin = word.yMin;
                lines.emplace_back(size_t(std::lround((word.xMin - kMargin) / kCell)), ' ');
            } else {
                lines.back() += ' ';
            }
            lines.back() += word.text;
        }
        return lines;
    }
    bool showing(const std::string& text) const {
        return screenDump().find(text) != std::string::npos;
    }
    static std::string header(const std::string& dir, int count) {
        char date[32];
        time_t t = fixedClock(nullptr);
        std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", std::localtime(&t));
        return "Directory " + dir + "   " + std::to_string(count) + " files      " + date;
    }
};

// pdftotext places words by where they were drawn, give or take a blank between them.
std::string squeezed(const std::string& line) {
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos)
        return "";
    return line.substr(0, indent) + std::regex_replace(line.substr(indent), std::regex(" +"), " ");
}

std::vector<std::string> squeezed(std::vector<std::string> lines) {
    for (std::string& line : lines)
        line = squeezed(line);
    return lines;
}

// Lines 1 and 3 on: pdftotext keeps the blank line between the header and the entries.
std::vector<std::string> entriesOf(const std::vector<std::string>& page) {
    std::vector<std::string> entries;
    for (size_t i = 1; i < page.size(); ++i)
        if (!page[i].empty())
            entries.push_back(page[i]);
    return entries;
}

TEST_F(Print, NamesInUpperCaseNotesAsTypedAndLongLinesWrapped) {
    std::string note80 = std::string(60, 'n') + " and the rest";
    note80.resize(80, 'z');
    drive.writeFile("WORK/short.txt", "x");
    drive.writeFile("WORK/wrapme.txt", "x");
    drive.writeFile("WORK/exact.txt", "x");
    drive.writeFile("WORK/over.txt", "x");
    drive.writeFile("WORK/cyr.txt", "x");
    drive.writeFile("WORK/Ünïcode.txt", "x");
    drive.makeDirectory("WORK/subdir");
    // exact: 14 + 2 + 59 = 75 characters; over: 76. The wrap counts characters, not bytes:
    // 59 Cyrillic letters are 118 bytes and still fit.
    std::string cyrillic;
    for (int i = 0; i < 59; ++i)
        cyrillic += "\xD0\x96";
    drive.writeFile("WORK/QUILLMAR.DAT",
                    notePair("cyr.txt", cyrillic) + notePair("exact.txt", std::string(59, 'e')) +
                        notePair("over.txt", std::string(57, 'o') + " xy") +
                        notePair("short.txt", "Mixed Case note") + notePair("wrapme.txt", note80) +
                        notePair("[subdir]", "a directory") +
                        notePair("Ünïcode.txt", "ünï as typed"));
    start("C:\\WORK");
    print();
    EXPECT_FALSE(IsWindow(state.abortDialog));
    EXPECT_TRUE(IsWindowEnabled(state.mainWindow));
    ASSERT_EQ(printed().size(), 1u);
    std::vector<std::string> lines = placedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], squeezed(header("C:\\WORK", 9)));
    std::vector<std::string> expected = {
        "CYR.TXT         " + cyrillic,
        "EXACT.TXT       " + std::string(59, 'e'),
        "OVER.TXT        " + std::string(57, 'o'),
        "                 xy",
        "QUILLMAR.DAT",
        "SHORT.TXT       Mixed Case note",
        "WRAPME.TXT",
        "                 " + std::string(60, 'n') + " and the",
        "                 restzzzzzzz",
        "ÜNÏCODE.TXT     ünï as typed", // every letter in capitals, not only ASCII ones
        "[..]",
        "[SUBDIR]        a directory",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), squeezed(expected));
}

TEST_F(Print, EveryPageHasItsHeaderAndAFullLastPageIsEndedOnItsLastLine) {
    // 66 lines a page: the header, a blank line, then lines 3 to 65 for 63 entries.
    struct Case {
        int entries;
        std::vector<size_t> perPage;
    } cases[] = {{63, {63, 0}}, {64, {63, 1}}};
    for (const Case& c : cases) {
        std::string dir = "MANY" + std::to_string(c.entries);
        for (int i = 0; i < c.entries - 1; ++i) // and [..]
            drive.writeFile(dir + "/F" + std::to_string(1000 + i), "");
        start("C:\\" + dir);
        print();
        auto pages = printed();
        ASSERT_EQ(pages.size(), c.perPage.size()) << c.entries;
        for (size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(squeezed(pages[p][0]), squeezed(header("C:\\" + dir, c.entries)))
                << c.entries;
            EXPECT_EQ(entriesOf(pages[p]).size(), c.perPage[p]) << c.entries << " page " << p;
        }
        hangUp();
    }
}

TEST_F(Print, WithSizesFilesKeepTheirColumnsAndDirectoriesTheirName) {
    drive.writeFile("WORK/a.txt", "12345");
    drive.writeFile("WORK/a_rather_long_file_name.txt", "x");
    drive.makeDirectory("WORK/subdirectory_with_a_long_name");
    drive.writeFile("WORK/QUILLMAR.DAT",
                    notePair("a.txt", "sized") + notePair("a_rather_long_file_name.txt", "long"));
    start("C:\\WORK");
    print();
    auto names = entriesOf(printed().at(0));
    // Without sizes, a name longer than the column is printed whole; a directory is not.
    EXPECT_EQ(squeezed(names.at(1)), "A_RATHER_LONG_FILE_NAME.TXT long");
    EXPECT_EQ(names.at(4), "[SUBDIRECTORY_"); // cut to 14 characters, its note empty
    screen->key('O', drv::ModAlt);
    screen->key(VK_RETURN); // Size, Time
    idle();
    ASSERT_TRUE(state.listingHasSizeTime);
    print();
    auto sized = entriesOf(printed().at(0));
    std::string line = listing()[0];
    std::replace(line.begin(), line.end(), '\t', ' ');
    std::transform(line.begin(), line.end(), line.begin(), ::toupper);
    EXPECT_EQ(squeezed(sized.at(0)), squeezed(line + "  sized"));
    EXPECT_EQ(sized.at(4), "[SUBDIRECTORY_");
}

TEST_F(Print, EverythingIsPrintedInsideThePrintableArea) {
    std::string dir = "WORK";
    for (int i = 0; i < 6; ++i)
        dir += "/" + std::string(20, char('a' + i));
    std::string note = "every word of this note is printed on the page, none past its edges";
    std::string longName = std::string(100, 'l') + ".txt"; // longer than a line of the page
    std::string files[] = {"wrapme.txt", longName, "short.txt"};
    std::string notes;
    for (const std::string& file : files) {
        drive.writeFile(dir + "/" + file, "x");
        notes += notePair(file, note);
    }
    drive.writeFile(dir + "/QUILLMAR.DAT", notes);
    // Enough entries for a second page, where the long one is pushed off the first.
    for (int i = 0; i < 60; ++i)
        drive.writeFile(dir + "/F" + std::to_string(1000 + i), "");
    start("C:\\" + std::regex_replace(dir, std::regex("/"), "\\"));
    for (bool sizes : {false, true}) {
        if (sizes) {
            screen->key('O', drv::ModAlt);
            screen->key(VK_RETURN); // Size, Time
            idle();
        }
        print();
        constexpr double kPoint = 72.0 / 300, kMargin = 71 * kPoint;
        std::string all;
        for (const PdfWord& word : pdfWords(drive.path("OUT.PDF"))) {
            EXPECT_GE(word.xMin, kMargin - 0.5) << word.text;
            EXPECT_LE(word.xMax, (2480 - 71) * kPoint) << word.text;
            EXPECT_LE(word.yMax, (3508 - 71) * kPoint) << word.text;
            all += word.text;
        }
        // Each entry's note whole, wherever its lines were broken.
        std::string name = longName;
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        EXPECT_NE(all.find(name), std::string::npos) << sizes << "\n" << all;
        std::string unbroken = std::regex_replace(note, std::regex(" "), "");
        size_t found = 0;
        for (size_t at = all.find(unbroken); at != std::string::npos;
             at = all.find(unbroken, at + 1))
            ++found;
        EXPECT_EQ(found, 3u) << sizes << "\n" << all;
    }
}

TEST_F(Print, AnEmptyListingPrintsTheHeaderAlone) {
    drive.makeDirectory("EMPTY");
    start("C:\\EMPTY");
    // The root of a drive has no [..]; an empty directory below it has one.
    ResolveListedDirectory();
    print();
    auto pages = printed();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][0].rfind("Directory C:\\EMPTY   1 files", 0), 0u) << pages[0][0];
}

TEST_F(Print, ALongDirectoryLosesItsStartInTheHeader) {
    std::string dir = "WORK";
    for (int i = 0; i < 6; ++i)
        dir += "/" + std::string(20, char('a' + i));
    drive.makeDirectory(dir);
    std::string dos = "C:\\" + std::regex_replace(dir, std::regex("/"), "\\");
    start(dos);
    print();
    auto pages = printed();
    ASSERT_EQ(pages.size(), 1u);
    const std::string& line = pages[0][0];
    // The whole header fits the printable width, 93 characters; the directory loses its
    // start behind an ellipsis.
    EXPECT_LE(textCells(line), 93u) << line;
    EXPECT_EQ(line.rfind("Directory \xE2\x80\xA6", 0), 0u) << line;
    EXPECT_NE(squeezed(line).find(std::string(20, 'f') + " 1 files Thu Jan 01 "), std::string::npos)
        << line;
}

TEST_F(Print, CancelDuringTheFirstPageLeavesNoFile) {
    drive.makeDirectory("MANY");
    for (int i = 0; i < 100; ++i)
        drive.writeFile("MANY/F" + std::to_string(1000 + i), "");
    start("C:\\MANY");
    // Queued before printing: handled while the first page is ended.
    screen->key('P', drv::ModAlt);
    screen->key(VK_RETURN);
    idle();
    EXPECT_FALSE(drive.exists("OUT.PDF"));
    EXPECT_TRUE(state.printAborted);
    EXPECT_FALSE(IsWindow(state.abortDialog));
    EXPECT_TRUE(IsWindowEnabled(state.mainWindow));
    EXPECT_EQ(namesIn(drive.root()), (std::vector<std::string>{"MANY"}));
}

TEST_F(Print, FailuresAreReportedAndNothingIsPrinted) {
    struct Case {
        const char* device;
        const char* message;
    } cases[] = {
        {"", "cannot print"},
        {"PDF,PDF", "cannot print"},
        {"Laser,HPPCL,LPT1:", "cannot print"},
        {"PDF,PDF,FILE:C:\\NO\\OUT.PDF",
         "Unable to start print job\nC:\\NO\\OUT.PDF: No such file or directory"},
        // A disk that is full when the document is written at the end.
        {"PDF,PDF,FILE:C:\\OUT.PDF", "The document could not be printed"},
    };
    for (const Case& c : cases) {
        writeHostFile(drive.configHome() + "/quillmar/win.ini",
                      "[drives]\nC=" + drive.root() + "\n[windows]\nDevice=" + c.device + "\n");
        drive.restart();
        start();
        if (std::string(c.message).find("could not be printed") != std::string::npos)
            hostio::armFault({hostio::Op::Write, 1, ENOSPC, false});
        print();
        hostio::clearFaults();
        // Each line of the message, as the box shows them.
        std::string message = c.message;
        for (std::size_t at = 0, end; at < message.size(); at = end + 1) {
            end = std::min(message.find('\n', at), message.size());
            EXPECT_TRUE(showing(message.substr(at, end - at))) << c.device << "\n" << screenDump();
        }
        if (std::string(c.message).find("could not be printed") != std::string::npos) {
            EXPECT_TRUE(showing("No space left on")) << screenDump();
        }
        screen->key(VK_RETURN);
        idle();
        EXPECT_TRUE(IsWindowEnabled(state.mainWindow)) << c.device;
        EXPECT_FALSE(screen->busy()) << c.device;
        hangUp();
    }
}

TEST_F(Print, TheDeviceSettingSplitsAtItsFirstTwoCommas) {
    writeHostFile(drive.configHome() + "/quillmar/win.ini",
                  "[drives]\nC=" + drive.root() +
                      "\n[windows]\nDevice=My Printer ,PDF,   FILE:C:\\A,B.PDF\n");
    drive.restart();
    start();
    HDC printer = OpenPrinterContext();
    ASSERT_NE(printer, nullptr);
    ASSERT_GT(Escape(printer, STARTDOC, 4, "Quillmar", nullptr), 0);
    EXPECT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(printer);
    EXPECT_TRUE(drive.exists("A,B.PDF"));
}

} // namespace
