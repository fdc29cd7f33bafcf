/*
 * Builds both files' records as strings, which tests write before running mergator and compare
 * with afterwards.
 */
#include "mergator_fixture.h"

#include <cstdio>

std::string folderlyLine(const std::string& name, const std::string& extension,
                         const std::string& note, const std::string& field) {
    char line[128];
    // The precisions cut longer values, so a line is always 81 bytes and fits the buffer.
    std::snprintf(line, sizeof line, "%-8.8s %-3.3s %-26.26s  %-38.38s\r\n", name.c_str(),
                  extension.c_str(), field.c_str(), note.c_str());
    return line;
}

std::string folderlyName(const std::string& directory) {
    // "W" gives "fold-W---", cut below to "fold-W--".
    std::string base = "fold-" + directory.substr(0, 3) + "---";
    return base.substr(0, 8) + ".dat";
}

std::string notePair(const std::string& name, const std::string& note) {
    // Appended as a char: the string literal "\0" would add nothing.
    return name + '\0' + note + '\0';
}

ProgramResult MergatorTest::run(const std::vector<std::string>& args, const std::string& where,
                                const std::vector<std::string>& environment) {
    return runProgram(MERGATOR_PROGRAM, args, drive.path(where), environment);
}
