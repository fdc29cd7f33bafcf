// The note file's reader: any bytes as a QUILLMAR.DAT. Whatever it holds, writing back the
// records it reads, then its tail, gives the same bytes but for the records with an empty
// name (which hold a note for nothing): no byte of a file is lost by reading and writing it.

#include "notefiles/note_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    notefiles::NoteFileImage image = notefiles::parseNoteFile(bytes);

    std::string written;
    for (const notefiles::NoteRecord& record : image.records) {
        if (record.name.empty() || record.name.find('\0') != std::string_view::npos ||
            record.note.find('\0') != std::string_view::npos)
            std::abort();
        notefiles::appendNoteRecord(written, record.name, record.note);
    }
    written.append(image.tail);

    std::string expected;
    std::string_view rest = bytes;
    while (rest.size() > image.tail.size()) {
        std::size_t nameEnd = rest.find('\0');
        std::size_t noteEnd = rest.find('\0', nameEnd + 1);
        if (nameEnd > 0)
            expected.append(rest.substr(0, noteEnd + 1));
        rest.remove_prefix(noteEnd + 1);
    }
    expected.append(image.tail);
    if (written != expected ||
        image.tail.find('\0', image.tail.find('\0') + 1) != std::string_view::npos)
        std::abort();

    notefiles::NoteRecord partial = notefiles::partialRecord(image.tail);
    if (!partial.name.empty() && partial.name.size() + 1 + partial.note.size() != image.tail.size())
        std::abort();
    return 0;
}
