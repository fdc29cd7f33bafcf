#include "notestore/entry_text.h"

#include "common/text.h"

#include "notefiles/folderly_file.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

FixedText<15> DateTimeText(std::time_t lastWrite) {
    // DOS's strftime gave "%c" as MM/DD/YY HH:MM:SS, of which the listing shows the
    // first 14 characters; a C library of today needs the fields spelled out.
    char text[27] = "";
    std::tm local{};
    if (localtime_r(&lastWrite, &local))
        std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local);
    FixedText<15> dateTime = text;
    dateTime.cut(14);
    return dateTime;
}

// The name padded to 15 cells, not bytes: an accented or wide name keeps the columns after
// it where the others have them.
LineText NameOnlyLine(std::string_view name) {
    LineText line = name;
    for (std::size_t cells = textCells(name); cells < 15; ++cells)
        line.append(' ');
    return line;
}

LineText SizeTimeLine(std::string_view name, std::uint64_t size, std::string_view dateTime) {
    char number[32];
    std::snprintf(number, sizeof number, "\t%7" PRIu64 "\t", size);
    LineText line = NameOnlyLine(name);
    line.append(number);
    line.append(dateTime);
    return line;
}

std::string FolderlyFileName(std::string_view directory) {
    return notefiles::folderlyFileName(directory, true);
}
