// A note file that is there but cannot be read is reported, shown as no notes, and never
// written over.

#include "quillmar_fixture.h"

#include "dosfs/host_io.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class UnreadableNotes : public QuillmarTest {
  protected:
    bool showing(const std::string& text) const {
        return screenDump().find(text) != std::string::npos;
    }
};

struct Unreadable {
    const char* what;
    // Makes WORK's QUILLMAR.DAT unreadable; false when this host cannot.
    std::function<bool(TempDrive&)> make;
    const char* reason; // as the box shows it
};

const std::string kNotes = notePair("a.txt", "alpha") + notePair("b.txt", "beta");

// WORK's QUILLMAR.DAT as it is, with a fault armed for its reading.
std::function<bool(TempDrive&)> failing(hostio::Fault fault) {
    return [fault](TempDrive& drive) {
        drive.writeFile("WORK/QUILLMAR.DAT", kNotes);
        hostio::armFault(fault);
        return true;
    };
}

const Unreadable kUnreadable[] = {
    {"a directory in its place",
     [](TempDrive& drive) {
         drive.makeDirectory("WORK/QUILLMAR.DAT");
         return true;
     },
     "directory"},
    {"a link to a file of another owner",
     [](TempDrive& drive) {
         drive.writeFile("notes.dat", kNotes);
         fs::create_symlink(drive.path("notes.dat"), drive.path("WORK/QUILLMAR.DAT"));
         return lchown(drive.path("WORK/QUILLMAR.DAT").c_str(), getuid() + 1, getgid()) == 0;
     },
     "owner"},
    {"the open fails", failing({hostio::Op::Open, 1, EACCES, false}), "Permission"},
    // The first fstat is the listing's.
    {"the open cannot examine it", failing({hostio::Op::Fstat, 2, EIO, false}), "Input/output"},
    {"its size cannot be had", failing({hostio::Op::Seek, 1, EIO, false}),
     "C:\\WORK\\QUILLMAR.DAT: Input/output"},
    {"the read fails", failing({hostio::Op::Read, 1, EIO, false}), "Input/output"},
};

TEST_F(UnreadableNotes, AreReportedAndNeverWrittenOver) {
    for (const Unreadable& c : kUnreadable) {
        fs::remove_all(drive.path("WORK"));
        fs::remove(drive.path("notes.dat"));
        drive.writeFile("WORK/a.txt", "x");
        drive.writeFile("WORK/b.txt", "x");
        if (!c.make(drive)) {
            std::printf("not tried here: %s\n", c.what);
            continue;
        }
        std::string before = fs::is_directory(drive.path("WORK/QUILLMAR.DAT"))
                                 ? std::string()
                                 : readHostFile(drive.path("WORK/QUILLMAR.DAT"));
        start("C:\\WORK");
        EXPECT_TRUE(showing("QUILLMAR.DAT could not be read:")) << c.what << screenDump();
        EXPECT_TRUE(showing(c.reason)) << c.what << screenDump();
        screen->key(VK_RETURN);
        idle();
        EXPECT_EQ(notes()[0], "") << c.what;
        EXPECT_EQ(notes()[1], "") << c.what;

        // A typed note cannot be saved over the file, and leaving asks first.
        screen->text("typed");
        screen->key(VK_F4, drv::ModAlt);
        idle();
        EXPECT_TRUE(showing("The notes were not saved: QUILLMAR.DAT")) << c.what << screenDump();
        screen->key(VK_RETURN);
        idle();
        EXPECT_TRUE(showing("Go on without them?")) << c.what << screenDump();
        screen->character(U'y');
        idle();
        EXPECT_TRUE(screen->programEnded()) << c.what;
        if (!before.empty()) {
            EXPECT_EQ(readHostFile(drive.path("WORK/QUILLMAR.DAT")), before) << c.what;
        }
        hostio::clearFaults();
    }
}

// A file's size is learnt in 32 bits: these would pass for a file of 5 bytes and for a
// failed seek, and a save would put a small file in the place of the first.
TEST_F(UnreadableNotes, AFileOfFourGibibytesOrMoreIsTooLargeAndKept) {
    for (std::uintmax_t size : {(std::uintmax_t{1} << 32) + 5, (std::uintmax_t{1} << 32) - 1}) {
        fs::remove_all(drive.path("WORK"));
        drive.writeFile("WORK/a.txt", "x");
        drive.writeFile("WORK/QUILLMAR.DAT", kNotes);
        std::error_code error;
        fs::resize_file(drive.path("WORK/QUILLMAR.DAT"), size, error); // sparse: no disk used
        if (error) {
            std::printf("not tried here: a file of %ju bytes\n", size);
            continue;
        }
        start("C:\\WORK");
        EXPECT_TRUE(showing("C:\\WORK\\QUILLMAR.DAT: it is too large")) << size << screenDump();
        screen->key(VK_RETURN);
        idle();
        screen->text("typed");
        hangUp();
        EXPECT_EQ(fs::file_size(drive.path("WORK/QUILLMAR.DAT")), size);
    }
}

TEST_F(UnreadableNotes, AreReadAgainWhenTheDirectoryIsListedAgain) {
    drive.writeFile("WORK/a.txt", "x");
    drive.writeFile("WORK/QUILLMAR.DAT", notePair("a.txt", "alpha"));
    hostio::armFault({hostio::Op::Read, 1, EIO, false});
    start("C:\\WORK");
    screen->key(VK_RETURN);
    idle();
    EXPECT_EQ(notes()[0], "");
    screen->key('O', drv::ModAlt);
    screen->key(VK_RETURN); // Size, Time: the directory is listed again
    idle();
    EXPECT_EQ(notes()[0], "alpha");
    screen->key(VK_HOME, drv::ModCtrl);
    screen->text("new ");
    hangUp();
    EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT"),
              notePair("a.txt", "new alpha") + notePair("QUILLMAR.DAT", "") + notePair("[..]", ""));
}

TEST_F(UnreadableNotes, AFolderlyFileThatCannotBeReadImportsNothing) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a directory in its place", [&] { drive.makeDirectory("PROJECTS/FOLD-PRO.DAT"); },
         "directory"},
        {"the read fails",
         [&] {
             drive.writeFile("PROJECTS/FOLD-PRO.DAT", std::string(81, ' '));
             hostio::armFault({hostio::Op::Read, 1, EIO, false});
         },
         "Input/output"},
    };
    for (const Case& c : cases) {
        fs::remove_all(drive.path("PROJECTS"));
        drive.writeFile("PROJECTS/README", "x");
        drive.writeFile("PROJECTS/QUILLMAR.DAT", notePair("README", "mine"));
        start("C:\\PROJECTS");
        c.make();
        screen->key('F', drv::ModAlt);
        screen->character(U'i');
        screen->character(U'y');
        idle();
        EXPECT_TRUE(showing("FOLD-PRO.DAT could not be read:")) << c.what << screenDump();
        EXPECT_TRUE(showing(c.reason)) << c.what << screenDump();
        EXPECT_TRUE(showing("Nothing was imported.")) << c.what << screenDump();
        screen->key(VK_RETURN);
        idle();
        std::vector<std::string> lines = listing();
        auto readme = std::find(lines.begin(), lines.end(), "README         ") - lines.begin();
        ASSERT_LT(readme, static_cast<long>(lines.size())) << c.what;
        EXPECT_EQ(notes()[readme], "mine") << c.what;
        EXPECT_FALSE(state.notesDirty) << c.what;
        EXPECT_FALSE(state.notesUnreadable) << c.what;
        hangUp();
        hostio::clearFaults();
    }
}

} // namespace
