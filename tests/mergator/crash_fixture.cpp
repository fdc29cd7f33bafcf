/*
 * Prepares directories whose contents before and after a merge are known, and runs mergator under
 * strace. filesFor builds the contents in memory and writeBefore puts the starting state on disk;
 * readIfThere reads a file back, keeping a missing one apart from an empty one. runTraced relies
 * on straceProgram, which is empty when strace is not found.
 */
#include "crash_fixture.h"

#include "mergator_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

DirectoryFiles filesFor(const std::string& dir, int entries, Holder holder) {
    DirectoryFiles files;
    files.dir = dir;
    files.folderly = folderlyName(fs::path(dir).filename());
    std::string note, folderly, mergedNote, mergedFolderly;
    for (int k = 0; k < entries; ++k) {
        char name[16];
        // Entry 7 is F007 in FOLDERLY and f007.txt in the note file.
        std::snprintf(name, sizeof name, "F%03d", k);
        std::string lowerName = "f" + std::string(name + 1) + ".txt";
        std::string text = dir + " " + std::to_string(k);
        // With both files the entries take turns: in the note file only, in FOLDERLY only,
        // in both with the note in the note file, in both with the note in FOLDERLY.
        int place = holder == Holder::NoteFile ? 0 : holder == Holder::Folderly ? 1 : k % 4;
        // For k = 2 FOLDERLY lists the entry with an empty note, for k = 3 the note file does; the
        // merged files carry the text in both cases.
        if (place != 1)
            note += notePair(lowerName, place == 3 ? "" : text);
        if (place != 0)
            folderly += folderlyLine(name, "TXT", place == 2 ? "" : text);
        mergedNote += notePair(lowerName, text);
        mergedFolderly += folderlyLine(name, "TXT", text);
    }
    // An unset value means that the file does not exist beforehand. With no entries the value is
    // set but empty, and writeBefore still creates the file.
    if (holder != Holder::Folderly)
        files.noteBefore = note;
    if (holder != Holder::NoteFile)
        files.folderlyBefore = folderly;
    // A note file made from FOLDERLY alone ends in the parent's entry.
    files.noteAfter = holder == Holder::Folderly ? mergedNote + notePair("[..]", "") : mergedNote;
    files.folderlyAfter = mergedFolderly;
    return files;
}

void writeBefore(const TempDrive& drive, const DirectoryFiles& files) {
    drive.makeDirectory(files.dir);
    // Files left by an earlier run are cleared, whatever their names; subdirectories stay.
    for (const auto& entry : fs::directory_iterator(drive.path(files.dir)))
        if (!entry.is_directory())
            fs::remove(entry.path());
    if (files.noteBefore)
        drive.writeFile(files.dir + "/quillmar.dat", *files.noteBefore);
    if (files.folderlyBefore)
        drive.writeFile(files.dir + "/" + files.folderly, *files.folderlyBefore);
}

Bytes readIfThere(const std::string& path) {
    return fs::exists(path) ? Bytes(readHostFile(path)) : std::nullopt;
}

std::string describe(const Bytes& bytes) {
    return bytes ? std::to_string(bytes->size()) + " bytes" : "missing";
}

std::string straceProgram() {
    // Looked up once per process; the output is cut at its newline to leave the bare path.
    static const std::string program = [] {
        ProgramResult where = runProgram("/bin/sh", {"-c", "command -v strace"}, "/");
        return where.exitCode == 0 ? where.out.substr(0, where.out.find('\n')) : "";
    }();
    return program;
}

ProgramResult runTraced(const TempDrive& drive, const std::vector<std::string>& straceArgs,
                        const std::vector<std::string>& args) {
    // strace's own arguments come first, as it takes the first word that is not an option as the
    // program to run.
    std::vector<std::string> command = straceArgs;
    command.push_back(MERGATOR_PROGRAM);
    command.insert(command.end(), args.begin(), args.end());
    // LeakSanitizer cannot work under a tracer and would fail every run.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Existing settings are kept in front, so verbosity=1 becomes verbosity=1:detect_leaks=0, and
    // the last setting wins over an earlier detect_leaks.
    std::string options = std::string("ASAN_OPTIONS=") +
                          (sanitizer ? sanitizer + std::string(":") : "") + "detect_leaks=0";
    return runProgram(straceProgram(), command, drive.root(), {options});
}
