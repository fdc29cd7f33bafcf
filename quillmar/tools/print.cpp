// Print: the listing with its notes on the default printer, a header on every page, and a
// small modeless dialog that lets the user cancel the job while its pages are sent.

#include "quillmar.h"

#include "common/letter_case.h"
#include "common/text.h"
#include "dosfs/drives.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Each printed line is built here: a whole Listing line, two blanks and a note always fit.
using PrintLine = FixedText<kLineBytes + 2 + kSlotBytes>;
// The header keeps to a line of 127 characters and to the width of the page: a directory
// too long for it loses its start behind an ellipsis, so that the innermost names, the
// count and the date are still printed.
constexpr std::size_t kHeaderChars = 127;
constexpr std::size_t kWrapColumn = 75;
constexpr int kNameColumn = 14;
constexpr int kIndent = 16;

// The pages of the job being printed, as its printer measures them.
struct Page {
    HDC printer;
    int lineHeight;
    std::size_t headerChars;
    std::size_t lineChars; // what the printable width holds, never less than the wrap column
};

void DrawLine(const Page& page, int line, std::string_view text) {
    TextOut(page.printer, 0, line * page.lineHeight, text.data(), static_cast<int>(text.size()));
}

// "Www Mmm dd hh:mm:ss yyyy": the day with its leading zero, as the header always had it.
FixedText<28> DateText() {
    time_t now = printClock(nullptr);
    FixedText<28> date;
    date.write([&](char* bytes, std::size_t size) {
        if (std::strftime(bytes, size, "%a %b %d %H:%M:%S %Y", std::localtime(&now)) == 0)
            bytes[0] = '\0';
    });
    date.cut(24);
    return date;
}

void PrintHeader(const Page& page) {
    state.currentDir = dos::getcwd();
    FixedText<28> date = DateText();
    char count[16];
    wsprintf(count, "%lu", static_cast<DWORD>(state.entryCount));
    std::size_t fixed = std::strlen("Directory    ") + std::strlen(count) +
                        std::strlen(" files      ") + date.size();
    std::string dir =
        shortenLeft(state.currentDir, page.headerChars > fixed ? page.headerChars - fixed : 0);
    std::string header =
        std::string("Directory ") + dir.c_str() + "   " + count + " files      " + date.c_str();
    DrawLine(page, 1, cutCells(header, page.headerChars));
}

// Bytes of the first `cells` cells of a text (a wide character takes two).
std::size_t CellsToBytes(const char* text, int cells) {
    return cutCells(text, static_cast<std::size_t>(cells)).size();
}

PrintLine EntryLine(int index, const char* notes) {
    PrintLine line = ListingLine(index).view();
    LineText name = EntryName(index);
    if (line[0] == '[') {
        line.append("                 ");
        line.cut(CellsToBytes(line.c_str(), kNameColumn));
    }
    // The name column alone, also when the Listing still holds sizes from an earlier build.
    // A name longer than the column is printed whole.
    if (!state.showSizeTime)
        line.cut(std::max(CellsToBytes(line.c_str(), kNameColumn), name.size()));
    // Every letter in capitals, not only those AnsiUpper folds, which are ASCII's alone so
    // that names keep the one collation of the system.
    std::string upper = upperText(line.view());
    std::replace(upper.begin(), upper.end(), '\t', ' ');
    line = upper;
    line.append("  ");
    line.append(NoteOfEntry(notes, static_cast<DWORD>(index)));
    return line;
}

// A line longer than the wrap column (in cells) goes on two: up to the last blank before
// the column, then the rest from that blank on behind an indent. A rest wider than the page
// goes on over more lines, each broken so at the page's width, so that nothing is printed
// past the printable area and nothing is lost.
std::vector<PrintLine> EntryLines(const Page& page, const PrintLine& text) {
    std::vector<PrintLine> lines;
    std::string_view rest = text.view();
    std::string_view indent = "";
    std::size_t room = kWrapColumn;
    while (textCells(rest) > room) {
        std::string_view fits = cutCells(rest, room);
        std::size_t cut = fits.rfind(' ');
        // Only a name longer than the column, or a word as wide as the page, has no blank
        // there; it is broken at the column.
        if (cut == std::string_view::npos || cut == 0)
            cut = fits.size();
        lines.emplace_back(indent).append(rest.substr(0, cut));
        rest.remove_prefix(cut);
        indent = std::string_view("                ", kIndent);
        room = page.lineChars - kIndent;
    }
    lines.emplace_back(indent).append(rest);
    return lines;
}

// The message, and on a line of its own what the printing layer said went wrong (the file
// or printer and the reason), when it said anything.
void ReportPrintError(const char* text) {
    std::string message = text;
    if (!LastPrintError().empty())
        message += "\n" + LastPrintError();
    MessageBox(state.mainWindow, message.c_str(), nullptr, MB_ICONHAND);
}

// Where a finished job went, so the user knows where to look for it: the file written, or
// the printer and the job's id the spooler gave.
void ReportPrintDestination() {
    const PrintDestination& sent = LastPrintDestination();
    if (sent.where.empty())
        return;
    std::string message = (sent.spooled ? "Sent to " : "Printed to ") + sent.where;
    MessageBox(state.mainWindow, message.c_str(), "Print", MB_OK);
}

} // namespace

HDC OpenPrinterContext() {
    char setting[80];
    if (GetProfileString("windows", "Device", "", setting, sizeof setting) == 0)
        return nullptr;
    char* device = setting;
    char* driver = nullptr;
    char* port = nullptr;
    char* p = setting;
    while (*p && !port) {
        if (*p != ',') {
            p = AnsiNext(p);
            continue;
        }
        // A comma ends a name; the blanks after it are skipped, those before it kept.
        *p++ = '\0';
        while (*p == ' ')
            ++p;
        (driver ? port : driver) = p;
    }
    return CreateDC(driver, device, port, nullptr);
}

void PrintListing() {
    HCURSOR previousCursor = SetCursor(state.waitCursor);
    HDC printer = OpenPrinterContext();
    if (!printer) {
        SetCursor(previousCursor);
        ReportPrintError("cannot print");
        return;
    }
    DLGPROC dialogProc = MakeProcInstance(ABORTDLG, state.appInstance);
    AbortProcedure abortProc = MakeProcInstance(ABORTPROC, state.appInstance);
    Escape(printer, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(abortProc), nullptr);
    if (Escape(printer, STARTDOC, 4, "Quillmar", nullptr) < 0) {
        ReportPrintError("Unable to start print job");
        FreeProcInstance(dialogProc);
        FreeProcInstance(abortProc);
        DeleteDC(printer);
        SetCursor(previousCursor);
        return;
    }
    state.printAborted = FALSE;
    state.abortDialog = CreateDialog(state.appInstance, "AbortDlg", state.mainWindow, dialogProc);
    if (!state.abortDialog) {
        SetCursor(previousCursor);
        ReportPrintError("NULL Abort window handle");
        FreeProcInstance(dialogProc);
        FreeProcInstance(abortProc);
        DeleteDC(printer);
        return;
    }
    ShowWindow(state.abortDialog, SW_SHOWNORMAL);
    EnableWindow(state.mainWindow, FALSE);
    SetCursor(previousCursor);

    TEXTMETRIC metrics;
    GetTextMetrics(printer, &metrics);
    int pageChars = GetDeviceCaps(printer, HORZRES) / std::max(metrics.tmAveCharWidth, 1);
    const Page page{
        printer, metrics.tmHeight + metrics.tmExternalLeading,
        std::min<std::size_t>(kHeaderChars, static_cast<std::size_t>(std::max(pageChars, 40))),
        std::max(kWrapColumn, static_cast<std::size_t>(pageChars))};
    int linesPerPage = GetDeviceCaps(printer, VERTRES) / page.lineHeight - 1;

    static const char kNoNotes[kSlotBytes] = "";
    const char* notes =
        state.noteTable ? static_cast<const char*>(GlobalLock(state.noteTable)) : nullptr;
    PrintHeader(page);
    int line = 3;
    int result = 0;
    auto nextPage = [&] {
        result = Escape(printer, NEWFRAME, 0, nullptr, nullptr);
        if (result < 0 || state.printAborted)
            return false;
        PrintHeader(page);
        line = 3;
        return true;
    };
    for (DWORD i = 0; i < state.entryCount; ++i) {
        std::vector<PrintLine> lines =
            EntryLines(page, EntryLine(static_cast<int>(i), notes ? notes : kNoNotes));
        // The page keeps room for an entry of two lines below its last; one of more lines
        // that would pass the printable area starts the next page.
        int bottom = line + static_cast<int>(lines.size()) - 1;
        if (line > 3 && bottom > linesPerPage && !nextPage())
            break;
        for (const PrintLine& text : lines)
            DrawLine(page, line++, text.view());
        if (line >= linesPerPage && !nextPage())
            break;
    }
    const char* failure = nullptr;
    if (result < 0 && !state.printAborted)
        failure = "The print job failed";
    else if (!state.printAborted && (Escape(printer, NEWFRAME, 0, nullptr, nullptr) < 0 ||
                                     Escape(printer, ENDDOC, 0, nullptr, nullptr) < 0))
        failure = "The document could not be printed";

    SetCursor(previousCursor);
    EnableWindow(state.mainWindow, TRUE);
    DestroyWindow(state.abortDialog);
    state.abortDialog = nullptr;
    FreeProcInstance(dialogProc);
    FreeProcInstance(abortProc);
    if (notes)
        GlobalUnlock(state.noteTable);
    DeleteDC(printer);
    // A job that went wrong at its end is no less lost than one that could not start.
    if (failure)
        ReportPrintError(failure);
    else if (!state.printAborted)
        ReportPrintDestination();
}

BOOL CALLBACK ABORTPROC(HDC, int) {
    MSG msg;
    while (!state.printAborted && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessage(state.abortDialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return !state.printAborted;
}

BOOL CALLBACK ABORTDLG(HWND dialog, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        return TRUE;
    case WM_COMMAND:
        state.printAborted = TRUE;
        return TRUE;
    default:
        return FALSE;
    }
}

void RegisterPrintResources() {
    constexpr DWORD kCentred = SS_CENTER;
    RegisterDialogResource(
        "ABORTDLG",
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
         20,
         20,
         90,
         64,
         "Print Notes",
         "Helv",
         8,
         {
             {"static", "Sending", -1, kCentred, 0, 8, 90, 8},
             {"static", "notes", -1, kCentred, 0, 18, 90, 8},
             {"static", "to print manager.", -1, kCentred, 0, 28, 90, 8},
             {"button", "Cancel", IDCANCEL, WS_TABSTOP | BS_DEFPUSHBUTTON, 29, 44, 32, 14},
         }});
}
