#include "quillnotes_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A tree of names and notes in several scripts and cases, with a link to a directory of
// its own and one to a directory outside it (drive D), neither of which a search enters.
class Find : public QuillnotesTest {
  protected:
    void SetUp() override {
        touch({"readme.txt", "Letters/straße.txt", "Letters/old.doc", "Letters/My Note.txt",
               "Letters/Résumé.txt", "Letters/Москва.txt"});
        drive.writeFile("QUILLMAR.DAT", noteFile({{"README.TXT", "Read ME first"},
                                                  {"[Letters]", "Briefe an Ämter"}}));
        drive.writeFile("Letters/QUILLMAR.DAT",
                        noteFile({{"straße.txt", "ΣΟΦΊΑ and ΔΟΚΙΜΉ"},
                                  {"old.doc", "caf\xE9 au lait"}, // a DOS-era note, Windows-1252
                                  {"My\xE2\x90\xA3Note.txt", "a name with a blank"},
                                  {"Москва.txt", "Кремль"},
                                  {"[..]", ""}}));
        fs::create_directory_symlink("Letters", drive.path("Linked"));
        writeHostFile(drive.rootD() + "/secret.txt", "");
        writeHostFile(drive.rootD() + "/QUILLMAR.DAT", noteFile({{"secret.txt", "Read ME too"}}));
        fs::create_directory_symlink(drive.rootD(), drive.path("Outside"));
    }
    std::string at(const std::string& relative) { return drive.path(relative); }
};

TEST_F(Find, FindsNotesAndNamesInAnyCase) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        {{"find", "read me"}, {at("readme.txt") + "\tRead ME first"}},
        {{"find", "ämter"}, {at("Letters") + "\tBriefe an Ämter"}},
        {{"find", "σοφία"}, {at("Letters/straße.txt") + "\tΣΟΦΊΑ and ΔΟΚΙΜΉ"}},
        {{"find", "CAFÉ"}, {at("Letters/old.doc") + "\tcafé au lait"}},
        {{"find", "кремль"}, {at("Letters/Москва.txt") + "\tКремль"}},
        // Names, as the host spells them, with their notes or none.
        {{"find", "МОСКВА"}, {at("Letters/Москва.txt") + "\tКремль"}},
        {{"find", "y n"}, {at("Letters/My Note.txt") + "\ta name with a blank"}},
        {{"find", "RÉSUMÉ"}, {at("Letters/Résumé.txt") + "\t"}},
        {{"find", "STRASSE"}, {}},
        // Below a directory given, as a DOS path or a host path.
        {{"find", "É", "C:\\LETTERS\\..\\Letters"},
         {at("Letters/Résumé.txt") + "\t", at("Letters/old.doc") + "\tcafé au lait"}},
        {{"find", "lait", at("Letters")}, {at("Letters/old.doc") + "\tcafé au lait"}},
        {{"find", "--dos", "read me"}, {"C:\\readme.txt\tRead ME first"}},
        {{"find", "-l", "blank"}, {at("Letters/My Note.txt")}},
        {{"find", "--dos", "blank"}, {"C:\\Letters\\My\xE2\x90\xA3Note.txt\ta name with a blank"}},
    };
    for (const Case& c : cases) {
        ProgramResult result = run(c.args);
        EXPECT_EQ(result.exitCode, c.lines.empty() ? 1 : 0) << c.args[1] << ": " << result.err;
        EXPECT_EQ(linesOf(result.out), c.lines) << c.args[1];
    }
}

TEST_F(Find, EndsEachResultWithANulForXargs) {
    ProgramResult result = run({"find", "-0", "a", "Letters"});
    EXPECT_EQ(linesOf(result.out, '\0').size(), 4u) << result.out;
    EXPECT_EQ(result.out.find('\n'), std::string::npos);
    result = run({"find", "-0l", "read me"});
    EXPECT_EQ(result.out, at("readme.txt") + '\0');
}

TEST_F(Find, NeverEntersALinkedDirectory) {
    // Linked and Outside are entries of C:\ and found by their names, but what lies behind
    // them is not searched: Letters once, drive D never.
    ProgramResult result = run({"find", "Read ME"});
    EXPECT_EQ(linesOf(result.out), std::vector<std::string>{at("readme.txt") + "\tRead ME first"});
    result = run({"find", "кремль"});
    EXPECT_EQ(linesOf(result.out).size(), 1u) << result.out;
    result = run({"find", "outside"});
    EXPECT_EQ(linesOf(result.out), std::vector<std::string>{at("Outside") + "\t"});
}

TEST_F(Find, SearchesNamesWhereTheNotesCannotBeReadAndSaysSo) {
    fs::remove(drive.path("Letters/QUILLMAR.DAT"));
    fs::create_directory(drive.path("Letters/QUILLMAR.DAT"));
    ProgramResult result = run({"find", "москва"});
    EXPECT_EQ(result.exitCode, 2); // an error, as grep tells it, though something was found
    EXPECT_NE(result.err.find("cannot read " + at("Letters/QUILLMAR.DAT")), std::string::npos)
        << result.err;
    EXPECT_EQ(linesOf(result.out), std::vector<std::string>{at("Letters/Москва.txt") + "\t"});
}

// As grep answers: a script tells "found" from "not found" from "could not look".
TEST_F(Find, ExitsAsGrepDoes) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"find", "read me"}, 0},
        {{"find", "no such text anywhere"}, 1},
        {{"find", "read me", "C:\\NOWHERE"}, 2},
        {{"find", "read me", "/proc"}, 2},
        {{"find"}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.args).exitCode, c.exitCode) << c.args.back();
}

} // namespace
