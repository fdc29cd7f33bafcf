// Printer device contexts: a job's life from STARTDOC to ENDDOC, the abort procedure run at
// every NEWFRAME, and the delivery of the finished document to a file or the spooler.

#include "win/print.h"

#include "common/text.h"
#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "dosfs/replace.h"
#include "process/process.h"
#include "win/detail/pdf_pages.h"
#include "win/detail/printer.h"
#include "win/detail/reset.h"
#include "win/kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace win::detail {
namespace {

// Printer contexts have handles of their own, above those of display contexts.
constexpr std::uintptr_t kFirstPrinterHandle = 0x10000;

struct Printer {
    std::string device, port;
    AbortProcedure abort = nullptr;
    std::string jobName;
    bool aborted = false;
    PdfPages pages;
    // Where the document goes: a file, replaced only when the job is complete, or the
    // spooler. Either way the bytes are collected in spooled until ENDDOC.
    bool toFile = false;
    std::string filePath, fileDosPath, fileHostPath;
    std::string spooled;
};

std::vector<std::unique_ptr<Printer>> printers;

Printer* printerOf(HDC hdc) {
    auto handle = reinterpret_cast<std::uintptr_t>(hdc);
    if (handle < kFirstPrinterHandle || handle - kFirstPrinterHandle >= printers.size())
        return nullptr;
    return printers[handle - kFirstPrinterHandle].get();
}

bool equalsIgnoringCase(const char* a, const char* b) {
    return lstrcmpi(a, b) == 0;
}

// The file a port names: "FILE:path", or a port that is a path itself (a DOS path or a
// host path). False for a port of the spooler, such as "LPT1:".
bool fileOfPort(const std::string& port, std::string& path) {
    if (port.size() >= 5 && lstrcmpi(port.substr(0, 5).c_str(), "FILE:") == 0) {
        path = port.substr(5);
        return true;
    }
    if (port.find_first_of("/\\") != std::string::npos || port[0] == '~') {
        path = port;
        return true;
    }
    return false;
}

// Why the last job failed to start or to be delivered: the file or printer and the reason.
std::string lastError;
// Where the last job delivered went.
PrintDestination lastDestination;

bool failJob(const std::string& what, const std::string& reason) {
    lastError = what + ": " + reason;
    return false;
}

// A file port names a DOS path or any host path the user can write, on a drive or not.
// The document is written at ENDDOC, whole; a file that has no directory to go to fails
// the job at its start.
bool startJob(Printer& printer) {
    lastError.clear();
    lastDestination = {};
    if (printer.toFile) {
        const std::string& path = printer.filePath;
        if (path.empty())
            return failJob("FILE:", "the port names no file");
        printer.fileHostPath.clear();
        printer.fileDosPath.clear();
        if (path[0] == '/' || path[0] == '~') {
            std::string host = dos::absoluteHostPath(path);
            std::string dir = host.substr(0, host.rfind('/'));
            struct stat status;
            if (hostio::stat(dir.empty() ? "/" : dir, &status) != 0)
                return failJob(host, std::strerror(errno));
            if (!S_ISDIR(status.st_mode))
                return failJob(host, std::strerror(ENOTDIR));
            if (hostio::stat(host, &status) == 0 && S_ISDIR(status.st_mode))
                return failJob(host, std::strerror(EISDIR));
            printer.fileHostPath = host;
        } else {
            dos::ResolvedPath resolved;
            if (!dos::resolve(path, resolved) || resolved.error != 0)
                return failJob(path, std::strerror(resolved.error ? resolved.error : ENOENT));
            if (resolved.isDirectory)
                return failJob(path, std::strerror(EISDIR));
            printer.fileDosPath = path;
        }
    }
    printer.spooled.clear();
    return printer.pages.begin([&printer](std::string_view bytes) {
        printer.spooled.append(bytes);
        return true;
    });
}

void dropJob(Printer& printer) {
    printer.pages.abandon();
    printer.spooled.clear();
}

// What lp printed, on one line and not too long for a message.
std::string spoolerSaid(std::string_view printed) {
    constexpr size_t kMostBytes = 200;
    std::string said;
    for (char c : printed)
        if (c == '\n' || c == '\r' || c == '\t')
            said += said.empty() || said.back() == ' ' ? "" : " ";
        else
            said += c;
    while (!said.empty() && said.back() == ' ')
        said.pop_back();
    std::string_view shown = cutText(said, kMostBytes);
    return shown.size() < said.size() ? std::string(shown) + "..." : said;
}

// Why lp did not take the job: it could not be started, hung, or refused and said why.
std::string spoolerFailure(const proc::Outcome& outcome) {
    if (!outcome.ran())
        return "the spooler (lp) could not be started: " +
               std::string(std::strerror(outcome.error));
    if (outcome.timedOut)
        return "the spooler (lp) did not answer within a minute";
    std::string failure = "the spooler (lp) did not take the job (";
    failure += outcome.exited ? "exit status " + std::to_string(outcome.status)
                              : "signal " + std::to_string(outcome.signal);
    failure += ")";
    std::string said = spoolerSaid(outcome.errors + outcome.output);
    return said.empty() ? failure : failure + ": " + said;
}

// The job's id as lp announces it, "request id is Office-12 (1 file(s))", without the count
// of files, which is always one here; empty when it said nothing.
std::string spoolerJob(const proc::Outcome& outcome) {
    std::string said = spoolerSaid(outcome.output);
    size_t count = said.rfind(" (");
    if (count != std::string::npos && said.ends_with(" file(s))"))
        said.erase(count);
    return said;
}

// Hands the document to the spooler: `lp -d device -t jobname -- file`, no shell, what it
// prints kept off the screen. lp only hands the file to the scheduler; one that does not
// answer within a minute is given up, so printing never hangs the program. True when lp
// took the job.
bool spool(Printer& printer) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path;
    int fd = -1;
    std::random_device random;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillmar-print-" + suffix;
        fd = hostio::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        lastError = path + ": " + std::strerror(errno);
        return false;
    }
    bool written = hostio::write(fd, printer.spooled.data(), printer.spooled.size()) ==
                   ssize_t(printer.spooled.size());
    int writeError = written ? 0 : errno;
    if (hostio::close(fd) != 0 && written) {
        written = false;
        writeError = errno;
    }
    std::string printerName =
        "printer " + (printer.device.empty() ? std::string("(default)") : printer.device);
    bool taken = false;
    if (written) {
        proc::Command lp;
        lp.argv = {"lp"};
        lp.searchPath = true;
        if (!printer.device.empty())
            lp.argv.insert(lp.argv.end(), {"-d", printer.device});
        lp.argv.insert(lp.argv.end(), {"-t", printer.jobName, "--", path});
        lp.output = lp.errors = proc::Stream::Pipe;
        lp.timeLimit = std::chrono::minutes(1);
        proc::Outcome outcome = proc::run(lp);
        taken = outcome.succeeded();
        if (!taken) {
            lastError = printerName + ": " + spoolerFailure(outcome);
        } else {
            std::string job = spoolerJob(outcome);
            lastDestination = {true, job.empty() ? printerName : printerName + ": " + job};
        }
    } else {
        lastError = path + ": " + std::strerror(writeError ? writeError : EIO);
    }
    hostio::unlink(path);
    printer.spooled.clear();
    return taken;
}

int newFrame(HDC hdc, Printer& printer) {
    if (!printer.pages.endPage()) {
        dropJob(printer);
        printer.aborted = true;
        return SP_OUTOFDISK;
    }
    // The program's abort procedure runs its message loop here, while the page is sent.
    if (printer.abort && !printer.abort(hdc, 0)) {
        dropJob(printer);
        printer.aborted = true;
        return SP_APPABORT;
    }
    return 1;
}

int endDoc(Printer& printer) {
    bool ok = printer.pages.finish();
    std::string error;
    if (printer.toFile && ok) {
        bool onDrive = printer.fileHostPath.empty();
        ok = onDrive ? dos::replaceFile(printer.fileDosPath, printer.spooled, &error)
                     : dos::replaceHostFile(printer.fileHostPath, printer.spooled, &error);
        if (ok)
            lastDestination = {false, onDrive ? printer.fileDosPath : printer.fileHostPath};
        else
            lastError = error;
    } else if (!printer.toFile)
        ok = ok && spool(printer);
    return ok ? 1 : SP_ERROR;
}

} // namespace

bool isPrinter(HDC hdc) {
    return reinterpret_cast<std::uintptr_t>(hdc) >= kFirstPrinterHandle;
}

BOOL printerTextOut(HDC hdc, int x, int y, std::string_view text) {
    Printer* printer = printerOf(hdc);
    if (!printer || !printer->pages.started())
        return FALSE;
    printer->pages.text(x, y, text);
    return TRUE;
}

BOOL printerTextMetrics(HDC hdc, LPTEXTMETRIC metrics) {
    if (!printerOf(hdc) || !metrics)
        return FALSE;
    *metrics = printerFontMetrics();
    return TRUE;
}

int printerDeviceCaps(HDC hdc, int index) {
    if (!printerOf(hdc))
        return 0;
    switch (index) {
    case HORZRES:
        return kPrintableWidthDots;
    case VERTRES:
        return kPrintableHeightDots;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kPrinterDpi;
    }
    return 0;
}

void resetPrinters() {
    printers.clear();
}

} // namespace win::detail

const std::string& LastPrintError() {
    return win::detail::lastError;
}

const PrintDestination& LastPrintDestination() {
    return win::detail::lastDestination;
}

using namespace win::detail;

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void*) {
    if (!driver || !equalsIgnoringCase(driver, "PDF") || !port || !*port)
        return nullptr;
    auto printer = std::make_unique<Printer>();
    printer->device = device ? device : "";
    printer->port = port;
    printer->toFile = fileOfPort(printer->port, printer->filePath);
    size_t slot = 0;
    while (slot < printers.size() && printers[slot])
        ++slot;
    if (slot == printers.size())
        printers.emplace_back();
    printers[slot] = std::move(printer);
    return reinterpret_cast<HDC>(kFirstPrinterHandle + slot);
}

BOOL DeleteDC(HDC hdc) {
    Printer* printer = printerOf(hdc);
    if (!printer)
        return FALSE;
    dropJob(*printer);
    printers[reinterpret_cast<std::uintptr_t>(hdc) - kFirstPrinterHandle].reset();
    return TRUE;
}

int Escape(HDC hdc, int escape, int, LPCSTR inData, LPVOID outData) {
    Printer* printer = printerOf(hdc);
    if (!printer)
        return SP_ERROR;
    switch (escape) {
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET:
        if (!outData)
            return SP_ERROR;
        *static_cast<POINT*>(outData) = escape == GETPHYSPAGESIZE
                                            ? POINT{kPageWidthDots, kPageHeightDots}
                                            : POINT{kPageMarginDots, kPageMarginDots};
        return 1;
    case SETABORTPROC:
        // The procedure comes as the data pointer, as Win16 passed it; the const belongs to
        // the parameter's type, not to the procedure.
        printer->abort = reinterpret_cast<AbortProcedure>(const_cast<LPSTR>(inData));
        return 1;
    case STARTDOC:
        if (printer->pages.started() || printer->aborted)
            return SP_ERROR;
        // The name is read to its NUL; programs have always passed a count that does not
        // match it.
        printer->jobName = inData ? inData : "";
        if (!startJob(*printer)) {
            dropJob(*printer);
            return SP_ERROR;
        }
        return 1;
    case NEWFRAME:
        if (!printer->pages.started() || printer->aborted)
            return SP_ERROR;
        return newFrame(hdc, *printer);
    case ENDDOC:
        if (!printer->pages.started() || printer->aborted)
            return SP_ERROR;
        return endDoc(*printer);
    }
    return SP_ERROR;
}
