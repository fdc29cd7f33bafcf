#include "places.h"

#include "temp_drive.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What a find gave, to be compared as a whole; with `hashed`, the hash of what follows the
// typed path's last separator given to it, as an import gives it.
std::string outcome(EntryFinder& finder, const std::string& typed, bool hashed = false) {
    EntryRef found;
    std::string error;
    std::string_view lastName = typed;
    lastName.remove_prefix(typed.find_last_of("/\\") + 1);
    if (!(hashed ? finder.find(typed, dos::foldedHash(lastName), found, error)
                 : finder.find(typed, found, error)))
        return "error: " + error;
    return found.parent.host + " | " + found.entry.name +
           (found.entry.isDirectory ? " (directory)" : "") + " | " +
           (found.listing ? found.listing->noteFileName : "no listing");
}

// An entry typed after what the last entry's path had before its name is looked up in the
// directory that path led to at once. Held to the way through the whole path, taken by a
// finder whose last entry was typed otherwise (with "." on its way) into the same directory,
// listed at the same moment: every name, plain or awkward, is found or refused alike, also
// after the directory changed behind the listing.
TEST(EntryFinder, AnEntryAfterTheLastOnesDirectoryIsFoundAsItsWholePathFindsIt) {
    TempDrive drive;
    const std::string euro = "\xE2\x82\xAC"; // begins as the blank's stand-in does
    const std::string shownBlank = "\xE2\x90\xA3";
    for (const std::string& file : std::vector<std::string>{
             "dir/first.txt", "dir/a.txt", "dir/a.txt.", "dir/b.txt.", "dir/Case.txt",
             "dir/case.txt", "dir/a b.txt", "dir/.hidden", "dir/" + euro + "uro.txt",
             "dir/caf\xC3\xA9.txt", "dir/" + std::string(200, 'L'), "dir/[bracket", "dir/tab\tname",
             "dir/c", "dir/QUILLMAR.DAT", "dir/lit" + shownBlank + "eral", "dir/sub/x.txt"})
        drive.writeFile(file, "");
    fs::create_symlink("a.txt", drive.path("dir/link"));
    fs::create_symlink("nowhere", drive.path("dir/broken"));
    // D's root is C:\dir\sub: a host path ending in "sub" is that root, no entry of dir.
    writeHostFile(drive.configHome() + "/quillmar/win.ini",
                  "[drives]\nC=" + drive.root() + "\nD=" + drive.path("dir/sub") + "\n");
    drive.restart();
    std::vector<std::string> names = {
        "a.txt",          "A.TXT",        "Case.txt",    "case.txt",  "CASE.TXT",
        "a b.txt",        ".hidden",      "[bracket",    "tab\tname", "c",
        "QUILLMAR.DAT",   "quillmar.dat", "lit eral",    "sub",       "SUB",
        "link",           "broken",       "missing.txt", "a.txt.",    "b.txt.",
        "b.txt",          "a.*",          "a?txt",       "x:y",       "~",
        "sub/x.txt",      "sub\\x.txt",   "new.txt",     "first.txt", "caf\xC3\xA9.txt",
        "CAF\xC3\xA9.TXT"};
    for (const std::string& awkward :
         {"a" + shownBlank + "b.txt", euro + "uro.txt", "lit" + shownBlank + "eral",
          std::string(200, 'L'), std::string(200, 'l')})
        names.push_back(awkward);
    struct Form {
        std::string head, roundabout; // before the name; the same directory with "." on the way
    } forms[] = {
        {drive.path("dir") + "/", drive.path("dir") + "/./"},
        {"C:\\dir\\", "C:\\dir\\.\\"},
        {"C:/dir/", "C:/dir/./"},
        {"dir\\", "dir\\.\\"},
    };
    auto afterFirst = [](EntryFinder& finder, const std::string& head) {
        EntryRef found;
        std::string error;
        ASSERT_TRUE(finder.find(head + "first.txt", found, error)) << head << ": " << error;
    };
    for (const Form& form : forms) {
        // One after another, as the rows of an input come.
        EntryFinder rows;
        afterFirst(rows, form.head);
        for (const std::string& name : names) {
            EntryFinder whole;
            afterFirst(whole, form.roundabout);
            EXPECT_EQ(outcome(rows, form.head + name, true), outcome(whole, form.head + name))
                << form.head << name;
        }
        // Each after the directory changed behind the listings.
        for (const std::string& name : names) {
            EntryFinder fast, whole;
            afterFirst(fast, form.head);
            afterFirst(whole, form.roundabout);
            drive.writeFile("dir/new.txt", "");
            fs::remove(drive.path("dir/a.txt"));
            EXPECT_EQ(outcome(fast, form.head + name), outcome(whole, form.head + name))
                << form.head << name << ", the directory changed";
            fs::remove(drive.path("dir/new.txt"));
            drive.writeFile("dir/a.txt", "");
        }
    }
}

} // namespace
