// The built quillmar in the scripted mode, driven by scripts as a user drives it: the keys
// of the note field, the list's mark for a name too long for it, the scroll bar's shaft, the
// Help box and the message that says where a print job went; and every box it shows, told
// on standard error.

#include "outside_programs.h"
#include "run_program.h"
#include "temp_drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string notePair(const std::string& name, const std::string& note) {
    return name + '\0' + note + '\0';
}

// The last snapshot of the screen file, each row without the scroll bar's column and
// ending at its last character that is not a blank.
std::string lastScreen(const std::string& file) {
    size_t at = file.rfind("--- screen");
    at = at == std::string::npos ? 0 : file.find('\n', at) + 1;
    std::string out;
    for (size_t end; at < file.size(); at = end + 1) {
        end = std::min(file.find('\n', at), file.size());
        std::string row = file.substr(at, end - at);
        for (std::string_view bar : {"░", "▲", "▼", "█"})
            if (row.ends_with(bar)) {
                row.resize(row.size() - bar.size());
                break;
            }
        row.erase(row.find_last_not_of(' ') + 1);
        out += row + "\n";
    }
    return out;
}

struct Scenario {
    const char* what;
    std::string script;
    std::vector<std::string> shown = {}; // each somewhere on the last screen
    std::string saved = "";              // a name and note pair in QUILLMAR.DAT, or empty
    std::vector<std::string> files = {};
    std::string device = "";  // the printer of the [windows] Device line
    std::string spooler = ""; // what the lp stand-in prints
};

// C:\WORK holds alpha.txt, beta.txt, gamma.txt and SUB; alpha.txt has the note "old note".
const std::vector<Scenario> kScenarios = {
    {"Alt+Backspace takes back what was typed in a row",
     "key End\ntext  and more\nkey Alt+Backspace\nscreen\n",
     {"alpha.txt       old note\n"},
     notePair("alpha.txt", "old note")},
    {"an undo of the undo types it again",
     "key End\ntext !\nkey Alt+Backspace\nkey Alt+Backspace\nscreen\n",
     {"alpha.txt       old note!\n"},
     notePair("alpha.txt", "old note!")},
    {"Backspaces come back with an undo",
     "key End\nkey Backspace\nkey Backspace\nkey Backspace\nkey Alt+Backspace\nkey End\ntext "
     "s\nscreen\n",
     {"alpha.txt       old notes\n"},
     notePair("alpha.txt", "old notes")},
    {"a note set on another entry is no change to take back",
     "key Down\nkey Alt+Backspace\ntext typed\nscreen\n",
     {"alpha.txt       old note\n", "beta.txt        typed\n"},
     notePair("beta.txt", "typed")},
    {"Ctrl+A selects the whole note, typing replaces it",
     "key Ctrl+A\ntext new\nscreen\n",
     {"alpha.txt       new\n"},
     notePair("alpha.txt", "new")},
    {"Ctrl+X cuts the note and Ctrl+V pastes it into another",
     "key Ctrl+A\nkey Ctrl+X\nkey Down\nkey Ctrl+V\nkey Ctrl+V\nscreen\n",
     {"alpha.txt\n", "beta.txt        old noteold note\n"},
     notePair("beta.txt", "old noteold note")},
    {"a name longer than the column is cut in its middle, its end shown",
     "screen\n",
     {"a_nam…rs_1.txt\n"},
     "",
     {"a_name_of_exactly_forty_characters_1.txt"}},
    {"a click on the shaft below the thumb pages down",
     "click 79 15\ntext paged\nscreen\n",
     {"\nfile119.txt     paged\n"},
     notePair("file119.txt", "paged"),
     {"file100.txt", "file101.txt", "file102.txt", "file103.txt", "file104.txt", "file105.txt",
      "file106.txt", "file107.txt", "file108.txt", "file109.txt", "file110.txt", "file111.txt",
      "file112.txt", "file113.txt", "file114.txt", "file115.txt", "file116.txt", "file117.txt",
      "file118.txt", "file119.txt", "file120.txt", "file121.txt", "file122.txt", "file123.txt",
      "file124.txt", "file125.txt", "file126.txt", "file127.txt", "file128.txt", "file129.txt"}},
    {"the Help box keeps the blanks its texts start with",
     "key F1\nscreen\n",
     {"│ Mouse: click filename to enter comment.     │",
      "│    Double click on directory name to switch.│"},
     ""},
    {"a job printed to a file names it",
     "key Alt+P\nscreen\n",
     {"Printed to C:\\OUT.PDF"},
     "",
     {},
     "PDF,PDF,FILE:C:\\OUT.PDF"},
    {"a job handed to the spooler names the printer and the job",
     "key Alt+P\nscreen\n",
     {"Sent to printer Office: request id is Office-12"},
     "",
     {},
     "Office,PDF,LPT1:",
     "request id is Office-12 (1 file(s))"},
};

// The lines of standard error that the program wrote, without what the sanitizers add when
// the process ends.
std::string programLines(const std::string& err) {
    std::string lines;
    for (size_t at = 0, end; at < err.size(); at = end + 1) {
        end = std::min(err.find('\n', at), err.size());
        if (err.compare(at, 10, "quillmar: ") == 0)
            lines += err.substr(at, end - at) + "\n";
    }
    return lines;
}

// Runs the scenario's script in the built quillmar on C:\WORK, with QUILLMAR_FAULTS when
// `faults` is not empty; the screen file is screen.txt of the drive.
ProgramResult runScenario(const TempDrive& drive, const Scenario& s,
                          const std::string& faults = "") {
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"})
        drive.writeFile(std::string("WORK/") + name, "x");
    drive.makeDirectory("WORK/SUB");
    for (const std::string& name : s.files)
        drive.writeFile("WORK/" + name, "x");
    drive.writeFile("WORK/QUILLMAR.DAT", notePair("alpha.txt", "old note"));
    std::string winIni = drive.configHome() + "/quillmar/win.ini";
    if (!s.device.empty())
        writeHostFile(winIni, readHostFile(winIni) + "[windows]\nDevice=" + s.device + "\n");
    StandIns programs;
    writeHostFile(programs.dir() + "/lp", "#!/bin/sh\necho '" + s.spooler + "'\n");
    std::filesystem::permissions(programs.dir() + "/lp", std::filesystem::perms::owner_all);
    writeHostFile(drive.path("input.txt"), s.script);
    std::vector<std::string> environment = {"QUILLMAR_DRIVER=headless",
                                            "QUILLMAR_INPUT=" + drive.path("input.txt"),
                                            "QUILLMAR_SCREEN=" + drive.path("screen.txt")};
    if (!faults.empty())
        environment.push_back("QUILLMAR_FAULTS=" + faults);
    return runProgram(QUILLMAR_PROGRAM, {"C:\\WORK"}, drive.root(), environment);
}

TEST(QuillmarScripted, KeysAndClicksDoWhatTheUserExpects) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.what);
        TempDrive drive;
        ProgramResult result = runScenario(drive, s);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::string screen = lastScreen(readHostFile(drive.path("screen.txt")));
        for (const std::string& text : s.shown)
            EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
        if (!s.saved.empty()) {
            EXPECT_NE(drive.readFile("WORK/QUILLMAR.DAT").find(s.saved), std::string::npos)
                << screen;
        }
    }
}

// A script sees every box on standard error, and a run that showed an error fails.
TEST(QuillmarScripted, BoxesAreToldOnStandardErrorAndAnErrorFailsTheRun) {
    struct Case {
        Scenario run;
        std::string faults;
        std::string err; // the program's lines on standard error; {C} is C:'s host directory
        int exitCode;
    } cases[] = {
        {{.what = "QUILLMAR.DAT cannot be read", .script = "key Enter\n"},
         "read:1:EIO",
         "quillmar: Error: QUILLMAR.DAT could not be read: C:\\WORK\\QUILLMAR.DAT: "
         "Input/output error Its notes are not shown, and no note of this directory will be "
         "saved.\n",
         1},
        {{.what = "an import finds no FOLDERLY file", .script = "key Alt+F\nchar i\nchar y\n"},
         "",
         "quillmar: Import: OK to lose current comments?\n"
         "quillmar: Error: file FOLD-WOR.DAT not found\n",
         1},
        {{.what = "a print fails at its end",
          .script = "key Alt+P\nscreen\nkey Enter\n",
          .device = "PDF,PDF,FILE:C:\\OUT.PDF"},
         "write:1:ENOSPC",
         "quillmar: Error: The document could not be printed {C}/OUT.PDF: No space left on "
         "device\n",
         1},
        {{.what = "a question is no error", .script = "key Alt+F\nchar e\nkey N\n"},
         "",
         "quillmar: Delete File: Delete the file: alpha.txt ?\n",
         0},
        {{.what = "a job printed",
          .script = "key Alt+P\nscreen\nkey Enter\n",
          .device = "PDF,PDF,FILE:C:\\OUT.PDF"},
         "",
         "quillmar: Print: Printed to C:\\OUT.PDF\n",
         0},
        {{.what = "the Help and About boxes are dialogs",
          .script = "key F1\nkey Enter\nkey Alt+F\nchar a\nkey Enter\n"},
         "",
         "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run.what);
        TempDrive drive;
        ProgramResult result = runScenario(drive, c.run, c.faults);
        std::string err = c.err;
        if (size_t at = err.find("{C}"); at != std::string::npos)
            err.replace(at, 3, drive.root());
        EXPECT_EQ(programLines(result.err), err);
        EXPECT_EQ(result.exitCode, c.exitCode);
    }
}

} // namespace
