// The FOLDERLY file's reader: any bytes as the file. Every record it reads has a name, lies
// within its line, and written back as a line it reads again as the same entry with the
// same name, and compared in place it is that line and no other; no line it writes holds a byte
// that would break a DOS text file.

#include "dosfs/dos_text.h"
#include "notefiles/folderly_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

bool equalUpper(std::string_view written, std::string_view read) {
    if (written.size() != read.size())
        return false;
    for (std::size_t i = 0; i < read.size(); ++i) {
        char c = read[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (written[i] != c)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text =
        dos::fromDosText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const notefiles::FolderlyRecord& record : notefiles::parseFolderlyText(text)) {
        check(!record.name.empty() && record.name.find(' ') == std::string_view::npos);
        check(record.note.size() <= notefiles::kFolderlyLineLimit - notefiles::kFolderlyNoteColumn);
        check(record.field.size() <= notefiles::kFolderlyFieldWidth);

        std::string line;
        notefiles::appendFolderlyLine(line, record.name, record.extension, record.field,
                                      record.note);
        check(line.size() == notefiles::kFolderlyLineWidth + 1);
        // The line compared in place is the line written, and no other.
        check(notefiles::isFolderlyLine(line, record.name, record.extension, record.field,
                                        record.note));
        for (std::size_t i = 0; i < line.size(); ++i) {
            std::string other = line;
            other[i] ^= 0x01;
            check(!notefiles::isFolderlyLine(other, record.name, record.extension, record.field,
                                             record.note));
        }
        // The program's field is carried through as it came; the note never brings a byte
        // that ends or splits a DOS text line.
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            check(line[i] != '\r' && line[i] != '\n' && line[i] != 0x1A);
        for (char c : std::string_view(line).substr(notefiles::kFolderlyNoteColumn))
            check(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F));

        std::vector<notefiles::FolderlyRecord> again = notefiles::parseFolderlyText(line);
        check(again.size() == 1);
        if (notefiles::fitsFolderlyColumns(record.name, record.extension)) {
            check(equalUpper(again[0].name, record.name));
            check(equalUpper(again[0].extension, record.extension));
        }
    }
    return 0;
}
