// View: the selected file opened in an outside program, chosen by the file's kind through
// the association table of WIN.INI, or an archive lister.

#include "quillmar.h"

#include "dosfs/drives.h"

#include <cstring>

namespace {

struct ViewKind {
    const char* found;   // looked for anywhere in the name, case and all
    const char* key;     // the [extensions] key, or null for an archive lister
    const char* program; // the default program, or the lister's fixed text
};

// In this order; the first kind found decides. A name matching none is text.
constexpr ViewKind kKinds[] = {
    {".bmp", "bmp", "PBRUSH"},       {".pcx", "pcx", "PBRUSH"},   {".wri", "wri", "WRITE"},
    {".zip", nullptr, "PKZIP -vb "}, {".arj", nullptr, "ARJ l "}, {".lzh", nullptr, "LHA l "},
};
constexpr ViewKind kText = {"", "txt", "NOTEPAD"};

const ViewKind& KindOf(const char* name) {
    for (const ViewKind& kind : kKinds)
        if (std::strstr(name, kind.found))
            return kind;
    return kText;
}

// The program part of the command line: an association keeps only its first word, as
// "program ^.ext" associations name the program first.
PathText ProgramPart(const ViewKind& kind) {
    if (!kind.key)
        return kind.program;
    FixedText<80> association;
    association.write([&](char* bytes, std::size_t) {
        GetProfileString("extensions", kind.key, kind.program, bytes, 79);
    });
    std::string_view value = association.view();
    PathText part;
    std::size_t start = value.find_first_not_of(' ');
    if (start != std::string_view::npos) {
        std::size_t end = value.find(' ', start);
        part = value.substr(start, end == std::string_view::npos ? end : end - start);
    }
    part.append(' ');
    return part;
}

} // namespace

// The file's name is one the DOS view shows, which never holds a blank or a double quote;
// the directory can, when the program was started in one whose name the view does not show
// (quillmar "~/My Documents"). A path with a blank is quoted, so it stays one word of the
// command line, and WinExec turns it into one host argument whatever the host path holds.
PathText ViewCommandLine(std::string_view directory, LineText name) {
    PathText program = ProgramPart(KindOf(name.c_str()));
    if (std::strchr(name.c_str(), '.') == nullptr)
        name.append('.');
    PathText path = AppendBackslash(directory);
    bool quoted = path.view().find(' ') != std::string_view::npos;
    if (path.view().find('"') != std::string_view::npos) {
        MessageBox(state.mainWindow, "The file's path holds a quote and cannot be passed on.",
                   nullptr, MB_ICONHAND);
        return {};
    }
    // A command line cut short could name another file: one that does not fit whole is
    // not started at all.
    std::size_t needed = program.size() + path.size() + name.size() + (quoted ? 2 : 0);
    if (needed > PathText::capacity) {
        MessageBox(state.mainWindow, "Command line too long.", nullptr, MB_ICONHAND);
        return {};
    }
    path.append(name);
    PathText line = program;
    if (quoted)
        line.append('"');
    line.append(path);
    if (quoted)
        line.append('"');
    return line;
}

void ViewEntry() {
    state.currentDir = dos::getcwd();
    // An empty listing has no entry to view.
    if (state.entryCount == 0)
        return;
    LineText name = EntryName(state.currentIndex);
    if (name.empty())
        return;
    if (name[0] == '[') {
        MessageBox(state.mainWindow, "Not a file.", nullptr, MB_ICONHAND);
        return;
    }
    PathText line = ViewCommandLine(state.currentDir, name);
    if (!line.empty())
        WinExec(line.c_str(), SW_SHOWNORMAL);
}
