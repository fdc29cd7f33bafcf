/*
 * Runs the program inside the test's process: start() replaces the driver and the program's state
 * before it hands WinMain to the new driver, and hangUp() pumps until the program has ended.
 * notes() and listing() copy the shared state, one string per entry.
 */
#include "quillmar_fixture.h"

#include "notefiles/note_file.h"

std::string notePair(const std::string& name, const std::string& note) {
    std::string bytes;
    notefiles::appendNoteRecord(bytes, name, note);
    return bytes;
}

void QuillmarTest::start(const std::string& commandLine, drv::Size size) {
    screen.reset(); // the old driver resets the window system as it goes
    ResetProgramState();
    screen = std::make_unique<drv::HeadlessDriver>(size);
    // The lambda owns its copy of the line and is mutable, since WinMain takes a writable pointer.
    screen->run([line = commandLine]() mutable {
        return WinMain(reinterpret_cast<HINSTANCE>(1), nullptr, line.data(), SW_SHOWNORMAL);
    });
}

void QuillmarTest::hangUp() {
    screen->hangUp();
    while (!screen->programEnded())
        screen->runUntilIdle();
}

std::vector<std::string> QuillmarTest::notes() const {
    std::vector<std::string> result;
    // Without a table there is nothing to lock, whatever the entry count.
    if (!state.noteTable)
        return result;
    const char* table = static_cast<const char*>(GlobalLock(state.noteTable));
    for (DWORD i = 0; i < state.entryCount; ++i)
        result.emplace_back(NoteOfEntry(table, i));
    GlobalUnlock(state.noteTable);
    return result;
}

std::vector<std::string> QuillmarTest::listing() const {
    std::vector<std::string> lines;
    for (DWORD i = 0; i < state.entryCount; ++i)
        lines.emplace_back(ListingLine(static_cast<int>(i)).c_str());
    return lines;
}
