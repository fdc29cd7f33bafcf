#pragma once

// Printer device contexts and the printing escapes. The only printer driver is "PDF": it
// draws the pages of a job into a PDF, A4 at 300 dots per inch, and delivers the finished
// document to its port: "FILE:path" (or a port that is a path) writes the file there, any
// other port hands it to the print spooler as `lp -d device -t jobname -- file`.

#include "win/types.h"

#include <string>

#define NEWFRAME 1
#define SETABORTPROC 9
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define STARTDOC 10
#define ENDDOC 11

// Negative results of the escapes.
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_OUTOFDISK (-4)

// Called by NEWFRAME while a page is ended; FALSE aborts the job.
using AbortProcedure = BOOL(CALLBACK*)(HDC printer, int code);

// NULL when the driver is not one the platform has, or the port is missing.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData);
// A job still open is thrown away: nothing is delivered and no partial file is left.
BOOL DeleteDC(HDC hdc);
// SETABORTPROC takes the procedure as inData; STARTDOC the job name (count bytes of it);
// NEWFRAME and ENDDOC nothing. GETPHYSPAGESIZE and GETPRINTINGOFFSET fill the POINT at
// outData with the whole page's size and where the printable area (HORZRES by VERTRES)
// starts on it, in dots. Negative on failure and once the job was aborted.
int Escape(HDC hdc, int escape, int count, LPCSTR inData, LPVOID outData);

// Not in Win16: why the last STARTDOC or ENDDOC failed, "file or printer: reason", for a
// message that says what went wrong; for a spooler that did not take the job, its exit
// status and what it printed. Empty after a job that was cancelled.
const std::string& LastPrintError();

// Not in Win16: where the last job that ENDDOC delivered went, for a message that tells the
// user where to find it. `where` is empty from STARTDOC until a job has been delivered.
struct PrintDestination {
    bool spooled = false; // handed to the print spooler rather than written to a file
    // The file written: its host path, or the DOS path the port named. For the spooler, the
    // printer and the job's id as lp gave it: "printer Office: request id is Office-12".
    std::string where;
};
const PrintDestination& LastPrintDestination();
