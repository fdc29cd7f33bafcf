// Printer device contexts: the PDF driver's pages, a file port, and jobs that end early.

#include "outside_programs.h"
#include "run_program.h"
#include "temp_drive.h"

#include "win/windows.h"

#include "dosfs/host_io.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

class Printer : public ::testing::Test {
  protected:
    HDC open(const std::string& port) { return CreateDC("PDF", "PDF", port.c_str(), nullptr); }
    TempDrive drive;
};

// The driver name is matched without regard to case, while an unknown driver, a null driver and a
// null port each give no context.
TEST_F(Printer, OnlyThePdfDriverWithAPortMakesAContext) {
    EXPECT_EQ(CreateDC("EPSON9", "Epson", "LPT1:", nullptr), nullptr);
    EXPECT_EQ(CreateDC(nullptr, "PDF", "FILE:C:\\x.pdf", nullptr), nullptr);
    EXPECT_EQ(CreateDC("pdf", "PDF", nullptr, nullptr), nullptr);
    HDC printer = CreateDC("pdf", "PDF", "LPT1:", nullptr);
    ASSERT_NE(printer, nullptr);
    TEXTMETRIC metrics;
    ASSERT_TRUE(GetTextMetrics(printer, &metrics));
    // 50 dots at 300 per inch are 12 points, or six lines to the inch.
    EXPECT_EQ(metrics.tmHeight + metrics.tmExternalLeading, 50);
    EXPECT_TRUE(DeleteDC(printer));
    // A deleted handle has to be recognized as dead: both a second DeleteDC and an Escape on it
    // report failure.
    EXPECT_FALSE(DeleteDC(printer));
    EXPECT_EQ(Escape(printer, STARTDOC, 4, "Job", nullptr), SP_ERROR);
}

TEST_F(Printer, AFilePortGetsTheDocumentAtEndDoc) {
    // Three spellings of one file: a DOS path after FILE:, the bare DOS path, and the host path
    // behind it.
    for (std::string port : {std::string("FILE:C:\\OUT\\JOB.PDF"), std::string("C:\\OUT\\JOB.PDF"),
                             "FILE:" + drive.path("OUT/JOB.PDF")}) {
        // Made anew in each round because the end of the loop removes it, so no round can find the
        // file of the one before.
        drive.makeDirectory("OUT");
        HDC printer = open(port);
        ASSERT_NE(printer, nullptr) << port;
        ASSERT_GT(Escape(printer, STARTDOC, 3, "Job", nullptr), 0) << port;
        TextOut(printer, 0, 50, "first page", 10);
        EXPECT_GT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0);
        TextOut(printer, 0, 100, "second \xe9t\xe9 page", 16); // Windows-1252 bytes
        EXPECT_GT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0);
        EXPECT_FALSE(drive.exists("OUT/JOB.PDF")) << "only a finished job is delivered";
        EXPECT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
        DeleteDC(printer);
        std::vector<std::string> pages = pdfPages(drive.path("OUT/JOB.PDF"));
        // The second NEWFRAME has already closed page two, so ENDDOC must not add an empty third
        // page.
        ASSERT_EQ(pages.size(), 2u) << port;
        EXPECT_NE(pages[0].find("first page"), std::string::npos);
        EXPECT_NE(pages[1].find("second été page"), std::string::npos) << pages[1];
        std::filesystem::remove_all(drive.path("OUT"));
    }
}

// Global because the callback gets nothing but the context and a code, so it has no other place to
// count.
int abortCalls = 0;
// Returning FALSE is how an abort procedure asks for the job to be cancelled.
BOOL CALLBACK stopAtOnce(HDC, int) {
    ++abortCalls;
    return FALSE;
}

// Where pdftotext finds the last word of each line ending, in points. Faces of one line
// may reach to different heights; lines are 100 dots (24 points) apart.
std::vector<double> lineEnds(const std::string& path) {
    std::vector<double> ends;
    // Far enough above the page that the first word always opens a line; ends.back() below would
    // otherwise be called on an empty vector.
    double yMin = -100;
    for (const PdfWord& word : pdfWords(path)) {
        // Half of the 24 points between lines. A word 5 points higher or lower than the first of
        // its line still belongs to it, while one 24 points down starts a new entry. The words
        // have to arrive line by line for this to work.
        if (std::abs(word.yMin - yMin) > 12) {
            ends.emplace_back();
            yMin = word.yMin;
        }
        ends.back() = std::max(ends.back(), word.xMax);
    }
    return ends;
}

// The expected numbers follow from the paper: 210 mm is 2480 dots at 300 per inch, 297 mm is 3508,
// and a 6 mm margin is 71.
TEST_F(Printer, ItsDotsAreThoseOfThePrintableAreaOfAnA4Page) {
    HDC printer = open("FILE:C:\\AREA.PDF");
    POINT page{}, offset{};
    EXPECT_GT(Escape(printer, GETPHYSPAGESIZE, 0, nullptr, &page), 0);
    EXPECT_GT(Escape(printer, GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
    EXPECT_EQ(page.x, 2480); // A4 at 300 dots per inch
    EXPECT_EQ(page.y, 3508);
    EXPECT_EQ(offset.x, 71); // 6 mm
    EXPECT_EQ(offset.y, 71);
    int width = GetDeviceCaps(printer, HORZRES), height = GetDeviceCaps(printer, VERTRES);
    // Margins on both sides leave 2338 dots across and 3366 down.
    EXPECT_EQ(width, 2480 - 2 * 71);
    EXPECT_EQ(height, 3508 - 2 * 71);
    // A line as wide as the metrics say the area holds, at its top and at its bottom.
    TEXTMETRIC metrics;
    ASSERT_TRUE(GetTextMetrics(printer, &metrics));
    int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    EXPECT_EQ(lineHeight, 50);
    // With cells 25 dots wide this is 2338 / 25 = 93 letters, or 2325 dots. The division rounds
    // down, so the line cannot be wider than the area. Having no blanks, it is read back as a
    // single word.
    std::string line(size_t(width / metrics.tmAveCharWidth), 'M');
    ASSERT_GT(Escape(printer, STARTDOC, 4, "Area", nullptr), 0);
    TextOut(printer, 0, 0, line.c_str(), int(line.size()));
    // Text is placed by its top edge, so the last line that fits starts one line height above the
    // bottom, at 3366 - 50 = 3316.
    TextOut(printer, 0, height - lineHeight, line.c_str(), int(line.size()));
    // No NEWFRAME came before, so ENDDOC has to finish the open page itself; both lines are
    // expected in the file.
    EXPECT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(printer);
    // Points per dot, 0.24. Drawing starts at the printable area's corner, but the PDF tools
    // measure from the paper's edge, which is why 71 is added below: the left edge is 71 * 0.24 =
    // 17.04 points.
    constexpr double kPoint = 72.0 / 300;
    std::vector<PdfWord> words = pdfWords(drive.path("AREA.PDF"));
    ASSERT_EQ(words.size(), 2u);
    for (const PdfWord& word : words) {
        EXPECT_NEAR(word.xMin, 71 * kPoint, 0.5) << word.text;
        EXPECT_LE(word.xMax, (71 + width) * kPoint) << word.text;
    }
    // The face's box, as pdftotext reckons it, reaches a little above its cell; never below.
    EXPECT_NEAR(words[0].yMin, 71 * kPoint, 15 * kPoint);
    // The lower edge of the area is (71 + 3366) * 0.24 = 824.88 points. With the next check, the
    // last line's bottom must lie between 812.88 and that.
    EXPECT_LE(words[1].yMax, (71 + height) * kPoint);
    EXPECT_GT(words[1].yMax, (71 + height - lineHeight) * kPoint);
}

TEST_F(Printer, AWideCharacterTakesTwoCellsOnThePage) {
    HDC printer = open("FILE:C:\\WIDE.PDF");
    ASSERT_GT(Escape(printer, STARTDOC, 4, "Wide", nullptr), 0);
    // Eight cells each: a mark takes none.
    const char* lines[] = {"abcdefgx", "日本語.x", "ab日本cx", "e\xCC\x81日cdefx"};
    for (int i = 0; i < 4; ++i)
        TextOut(printer, 0, 100 * (i + 1), lines[i], int(strlen(lines[i])));
    EXPECT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(printer);
    std::vector<double> ends = lineEnds(drive.path("WIDE.PDF"));
    ASSERT_EQ(ends.size(), 4u);
    // The first line is plain ASCII and serves as the ruler. All four end in x, so their right
    // edges match if the cells before it add up to the same width; one cell too many would show as
    // a 6 point difference.
    for (size_t line = 1; line < ends.size(); ++line)
        EXPECT_NEAR(ends[line], ends[0], 0.05) << lines[line]; // a cell is 6 points
}

// The fonts a PDF embeds, as pdffonts names them ("ABCDEF+DejaVuSansMono").
std::vector<std::string> embeddedFonts(const std::string& path) {
    ProgramResult result = runProgram("/usr/bin/pdffonts", {path}, "/");
    std::vector<std::string> fonts;
    std::istringstream lines(result.out);
    std::string line;
    // pdffonts prints the column titles and a row of dashes before the first font.
    for (int header = 0; header < 2 && std::getline(lines, line); ++header) {
    }
    while (std::getline(lines, line))
        if (line.find(" yes ") != std::string::npos) // embedded
            fonts.push_back(line.substr(0, line.find(' ')));
    return fonts;
}

TEST_F(Printer, EveryCharacterIsSetInAFaceThatHasIt) {
    HDC printer = open("FILE:C:\\CJK.PDF");
    ASSERT_GT(Escape(printer, STARTDOC, 3, "CJK", nullptr), 0);
    const char* line = "Notes 日本語の文字 and 中文 side by side";
    TextOut(printer, 0, 0, line, int(strlen(line)));
    EXPECT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(printer);
    // pdftotext may see the blank between two wide characters' glyphs in their cells.
    std::vector<std::string> pages = pdfPages(drive.path("CJK.PDF"));
    ASSERT_EQ(pages.size(), 1u);
    // Blanks are dropped from the extracted text, and the expected string is written without any,
    // so only the characters and their order count.
    std::string text = std::regex_replace(pages[0], std::regex(" +"), "");
    EXPECT_NE(text.find("Notes日本語の文字and中文sidebyside"), std::string::npos) << pages[0];
    // Whatever the faces' widths, the words after the wide characters stay in their cells:
    // "Notes " is 6 cells, the six Japanese characters 12, " and " 5, the Chinese two 4.
    constexpr double kPoint = 72.0 / 300;
    for (const PdfWord& word : pdfWords(drive.path("CJK.PDF"))) {
        // "and" follows 6 + 12 cells and a blank, so it starts in column 19. It ends at 22, then
        // come a blank, the Chinese pair in 24 to 27 less the blank already counted in " and ",
        // and " side ", which puts "by" in column 33. Words marked -1 are not measured.
        int column = word.text == "and" ? 19 : word.text == "by" ? 33 : -1;
        if (column >= 0) {
            EXPECT_NEAR(word.xMin, (71 + column * 25) * kPoint, 0.5) << word.text;
        }
    }
    // The fixed-pitch face for the Latin letters, and one that has the CJK characters.
    ProgramResult cjk =
        runProgram("/usr/bin/fc-list", {"-f", "%{postscriptname}\n", ":charset=65e5 6587"}, "/");
    // The fc-list query above asks for the faces that have both 日 (65e5) and 文 (6587), so the
    // check follows the fonts installed on the machine instead of a fixed name.
    std::vector<std::string> fonts = embeddedFonts(drive.path("CJK.PDF"));
    ASSERT_GE(fonts.size(), 2u) << testing::PrintToString(fonts);
    // Relies on the Latin face being listed first; the printed line also begins with Latin
    // letters.
    EXPECT_NE(fonts[0].find("Mono"), std::string::npos) << fonts[0];
    // cairo may embed a face in more than one subset.
    for (size_t i = 1; i < fonts.size(); ++i) {
        // Cuts off the subset tag, as in "ABCDEF+". Without a plus sign find gives npos, and npos
        // + 1 wraps to 0, which keeps the whole name.
        std::string cjkFont = fonts[i].substr(fonts[i].find('+') + 1);
        // The newlines around both strings make this a match of a whole line, so a name that is
        // merely part of a longer one does not count.
        EXPECT_NE(("\n" + cjk.out).find("\n" + cjkFont + "\n"), std::string::npos)
            << cjkFont << " is none of\n"
            << cjk.out;
    }
}

// Three ways for a job to die, all aimed at the same existing file. Its content and the directory
// listing are compared once at the end, so a leftover from any of them is noticed.
TEST_F(Printer, AJobEndedEarlyLeavesTheOldFileAndNothingElse) {
    drive.writeFile("JOB.PDF", "old");
    // Deleted without ENDDOC.
    HDC printer = open("FILE:C:\\JOB.PDF");
    ASSERT_GT(Escape(printer, STARTDOC, 3, "Job", nullptr), 0);
    TextOut(printer, 0, 50, "text", 4);
    EXPECT_GT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0);
    DeleteDC(printer);
    // Aborted by its abort procedure during the first page.
    printer = open("FILE:C:\\JOB.PDF");
    // Escape has no parameter for a function, so the procedure travels in the data pointer. It is
    // installed before STARTDOC.
    Escape(printer, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(stopAtOnce), nullptr);
    ASSERT_GT(Escape(printer, STARTDOC, 3, "Job", nullptr), 0);
    // Ending the page is where the procedure gets called; its FALSE turns the result negative, and
    // the ENDDOC that follows must fail as well.
    EXPECT_LT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_EQ(abortCalls, 1);
    EXPECT_LT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(printer);
    // The disk fills while the document is written.
    printer = open("FILE:C:\\JOB.PDF");
    ASSERT_GT(Escape(printer, STARTDOC, 3, "Job", nullptr), 0);
    // Armed after STARTDOC has succeeded, so that the full disk is met while ENDDOC writes the
    // document.
    hostio::armFault({hostio::Op::Write, 1, ENOSPC, false});
    EXPECT_LT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(printer);
    EXPECT_EQ(drive.readFile("JOB.PDF"), "old");
    // Also proves that no partial or temporary file stays beside the old one.
    EXPECT_EQ(namesIn(drive.root()), (std::vector<std::string>{"JOB.PDF"}));
}

TEST_F(Printer, AFilePortMayNameAnyHostPathOffTheDrives) {
    // The path climbs out of the drive's root, so no drive letter of the test covers it.
    std::string elsewhere = drive.root() + "/../off-drive";
    std::filesystem::create_directories(elsewhere);
    HDC printer = open("FILE:" + elsewhere + "/job.pdf");
    ASSERT_GT(Escape(printer, STARTDOC, 3, "Job", nullptr), 0) << LastPrintError();
    TextOut(printer, 0, 50, "off the drives", 14);
    EXPECT_GT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0) << LastPrintError();
    DeleteDC(printer);
    std::vector<std::string> pages = pdfPages(elsewhere + "/job.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("off the drives"), std::string::npos);
    // Lies outside the drive's root, so the test removes it itself.
    std::filesystem::remove_all(elsewhere);
}

// The message has to repeat the path as the port spelled it, without FILE:, so a DOS path is
// reported as a DOS path and a host path as a host path. All three cases fail as early as
// STARTDOC.
TEST_F(Printer, AFileThatCannotBeWrittenIsNamedWithTheReason) {
    struct Case {
        std::string port, named, reason;
    } cases[] = {
        {"FILE:/proc/none/x.pdf", "/proc/none/x.pdf", "No such file or directory"},
        {"FILE:C:\\NO\\DIR\\JOB.PDF", "C:\\NO\\DIR\\JOB.PDF", "No such file or directory"},
        {"FILE:" + drive.root(), drive.root(), "Is a directory"},
    };
    for (const Case& c : cases) {
        HDC printer = open(c.port);
        EXPECT_LT(Escape(printer, STARTDOC, 3, "Job", nullptr), 0) << c.port;
        EXPECT_EQ(LastPrintError(), c.named + ": " + c.reason);
        DeleteDC(printer);
    }
    // A disk that fails at the end says so too.
    HDC printer = open("FILE:C:\\JOB.PDF");
    ASSERT_GT(Escape(printer, STARTDOC, 3, "Job", nullptr), 0);
    hostio::armFault({hostio::Op::Write, 1, ENOSPC, false});
    EXPECT_LT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    // Disarmed so that the fault cannot reach writes made after this job.
    hostio::clearFaults();
    EXPECT_NE(LastPrintError().find("No space left on device"), std::string::npos)
        << LastPrintError();
    DeleteDC(printer);
}

// A bad file name does not stop CreateDC; it shows at STARTDOC, and a NEWFRAME without a started
// document then fails too. "FILE:" stands for a port with an empty name.
TEST_F(Printer, StartDocFailsWhereTheFileCannotBeWritten) {
    for (const char* port : {"FILE:C:\\NO\\DIR\\JOB.PDF", "FILE:", "FILE:/proc/none/x.pdf"}) {
        HDC printer = open(port);
        ASSERT_NE(printer, nullptr) << port;
        EXPECT_LT(Escape(printer, STARTDOC, 3, "Job", nullptr), 0) << port;
        EXPECT_LT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0) << port;
        DeleteDC(printer);
    }
}

TEST_F(Printer, AnyOtherPortHandsTheFinishedDocumentToTheSpooler) {
    StandIns programs;
    programs.add("lp");
    // The semicolon and blank in the name would split the command if it went through a shell. They
    // have to reach lp inside one argument.
    HDC printer = CreateDC("PDF", "Office; rm", "LPT1:", nullptr);
    ASSERT_GT(Escape(printer, STARTDOC, 4, "Quillmar", nullptr), 0);
    TextOut(printer, 0, 50, "text", 4);
    EXPECT_GT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0);
    // A finished page is not enough; lp is started by ENDDOC.
    EXPECT_FALSE(programs.ran("lp"));
    EXPECT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(printer);
    std::vector<std::string> args = programs.arguments("lp");
    ASSERT_EQ(args.size(), 6u);
    // The last argument is the path of the spooled copy, which the test cannot know beforehand, so
    // it is left out here and looked at on its own below.
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.end() - 1),
              (std::vector<std::string>{"-d", "Office; rm", "-t", "Quillmar", "--"}));
    EXPECT_FALSE(std::filesystem::exists(args[5])) << "the spooled copy is removed";
}

TEST_F(Printer, ADeliveredJobSaysWhereItWent) {
    struct Case {
        std::string device, port;
        std::string lp; // the spooler stand-in's script
        bool spooled;
        std::string where;
    } cases[] = {
        {"PDF", "FILE:C:\\JOB.PDF", "", false, "C:\\JOB.PDF"},
        {"PDF", "C:\\JOB.PDF", "", false, "C:\\JOB.PDF"},
        {"PDF", "FILE:" + drive.path("JOB.PDF"), "", false, drive.path("JOB.PDF")},
        {"PDF", "FILE:~/JOB.PDF", "", false, drive.path("JOB.PDF")}, // HOME is C: here
        {"Office", "LPT1:", "echo 'request id is Office-12 (1 file(s))'\n", true,
         "printer Office: request id is Office-12"},
        {"Office", "LPT1:", "exit 0\n", true, "printer Office"},
    };
    const char* home = std::getenv("HOME");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    std::string savedHome = home ? home : "";
    setenv("HOME", drive.root().c_str(), 1);
    for (const Case& c : cases) {
        StandIns programs;
        // Written by hand because these cases depend on what lp prints. The owner's execute
        // permission set next is needed for it to run.
        writeHostFile(programs.dir() + "/lp", "#!/bin/sh\n" + c.lp);
        std::filesystem::permissions(programs.dir() + "/lp", std::filesystem::perms::owner_all);
        HDC printer = CreateDC("PDF", c.device.c_str(), c.port.c_str(), nullptr);
        ASSERT_GT(Escape(printer, STARTDOC, 3, "Job", nullptr), 0) << c.port;
        // From the second case on this also shows that STARTDOC wipes the destination of the job
        // before.
        EXPECT_EQ(LastPrintDestination().where, "") << c.port;
        EXPECT_GT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0) << c.port;
        EXPECT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0) << LastPrintError();
        EXPECT_EQ(LastPrintDestination().spooled, c.spooled) << c.port;
        // For a spooled job the printer's name is followed by what lp printed, or stands alone
        // when lp was silent. A file job gives the path without FILE:.
        EXPECT_EQ(LastPrintDestination().where, c.where) << c.port;
        DeleteDC(printer);
    }
    setenv("HOME", savedHome.c_str(), 1);
    // A job that fails says nowhere.
    HDC printer = CreateDC("PDF", "PDF", "FILE:C:\\JOB.PDF", nullptr);
    ASSERT_GT(Escape(printer, STARTDOC, 3, "Job", nullptr), 0);
    hostio::armFault({hostio::Op::Write, 1, ENOSPC, false});
    EXPECT_LT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    hostio::clearFaults();
    // The jobs above did set a destination, so an empty one here means that the failed job did not
    // inherit it.
    EXPECT_EQ(LastPrintDestination().where, "");
    DeleteDC(printer);
}

// Covers an lp that exits with an error, one that is killed by a signal and one that cannot be
// started. What lp wrote to its error output is appended to the message when there is any.
TEST_F(Printer, ASpoolerThatDoesNotTakeTheJobIsNamedWithWhatItSaid) {
    struct Case {
        std::string lp; // the stand-in's script, or empty for no lp on PATH
        std::string error;
    } cases[] = {
        {"echo 'lp: The printer or class does not exist.' >&2\nexit 1\n",
         "printer Nowhere: the spooler (lp) did not take the job (exit status 1): lp: The printer "
         "or class does not exist."},
        {"kill -9 $$\n", "printer Nowhere: the spooler (lp) did not take the job (signal 9)"},
        {"", "printer Nowhere: the spooler (lp) could not be started: No such file or directory"},
    };
    for (const Case& c : cases) {
        StandIns programs;
        const char* path = std::getenv("PATH");
        std::string savedPath = path ? path : "";
        if (c.lp.empty()) {
            setenv("PATH", programs.dir().c_str(), 1);
        } else {
            writeHostFile(programs.dir() + "/lp", "#!/bin/sh\n" + c.lp);
            std::filesystem::permissions(programs.dir() + "/lp", std::filesystem::perms::owner_all);
        }
        HDC printer = CreateDC("PDF", "Nowhere", "LPT1:", nullptr);
        ASSERT_GT(Escape(printer, STARTDOC, 3, "Job", nullptr), 0);
        EXPECT_GT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0);
        // Starting the job and ending its page succeed even here, since the spooler comes into
        // play at ENDDOC.
        EXPECT_EQ(Escape(printer, ENDDOC, 0, nullptr, nullptr), SP_ERROR) << c.lp;
        EXPECT_EQ(LastPrintError(), c.error);
        DeleteDC(printer);
        // Put back within the loop, while programs still exists, so the narrowed PATH does not
        // carry over into the next case.
        setenv("PATH", savedPath.c_str(), 1);
    }
}

} // namespace
