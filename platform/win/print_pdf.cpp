// The PDF printer driver's pages, drawn with cairo.

#include "win/detail/pdf_pages.h"

#include "common/text.h"

#include <cairo-pdf.h>
#include <cairo.h>

namespace win::detail {
namespace {

constexpr double kPointsPerDot = 72.0 / kPrinterDpi;

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<std::function<bool(std::string_view)>*>(closure);
    return (*sink)(std::string_view(reinterpret_cast<const char*>(data), length))
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

TEXTMETRIC printerFontMetrics() {
    // A fixed-pitch face is 0.6 of its size wide; 2 points between lines.
    constexpr int kAscent = kPrinterFontDots * 4 / 5;
    return TEXTMETRIC{kPrinterFontDots,           kAscent,
                      kPrinterFontDots - kAscent, 0,
                      kPrinterFontDots / 5,       kPrinterFontDots * 3 / 5,
                      kPrinterFontDots * 3 / 5,   FW_NORMAL,
                      FIXED_PITCH | FF_MODERN};
}

bool PdfPages::begin(Sink sink) {
    abandon();
    m_sink = [this, sink = std::move(sink)](std::string_view bytes) {
        if (m_dropping)
            return true;
        if (!m_sinkFailed && !sink(bytes))
            m_sinkFailed = true;
        return !m_sinkFailed;
    };
    m_sinkFailed = m_dropping = false;
    m_surface = cairo_pdf_surface_create_for_stream(
        writeToSink, &m_sink, kPageWidthDots * kPointsPerDot, kPageHeightDots * kPointsPerDot);
    m_cr = cairo_create(m_surface);
    cairo_scale(m_cr, kPointsPerDot, kPointsPerDot);
    cairo_translate(m_cr, kPageMarginDots, kPageMarginDots);
    // FIXME: cairo's simple text interface draws every character in this one face and
    // falls back to no other, so where the face has no CJK glyphs those print as boxes (in
    // their two cells).
    cairo_select_font_face(m_cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(m_cr, 0, 0, 0);
    // A cell is as wide as the metrics tell the program, which lays out its lines by them;
    // the face is narrowed or widened to it (a fraction of a percent), so that a line the
    // face sets ends where the program expects it and never past the printable area.
    m_cellDots = printerFontMetrics().tmAveCharWidth;
    cairo_set_font_size(m_cr, kPrinterFontDots);
    cairo_text_extents_t extents{};
    cairo_text_extents(m_cr, "0", &extents);
    cairo_matrix_t font;
    double widthScale = extents.x_advance > 0 ? m_cellDots / extents.x_advance : 1;
    cairo_matrix_init_scale(&font, kPrinterFontDots * widthScale, kPrinterFontDots);
    cairo_set_font_matrix(m_cr, &font);
    if (!healthy()) {
        abandon();
        return false;
    }
    return true;
}

bool PdfPages::healthy() const {
    return m_surface && cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS &&
           cairo_status(m_cr) == CAIRO_STATUS_SUCCESS && !m_sinkFailed;
}

void PdfPages::text(int x, int y, std::string_view bytes) {
    if (!healthy())
        return;
    // Characters are counted in cells as on the screen: a wide one takes two, a combining
    // mark none. Narrow ones are set by the face in runs; each run after a wide character or
    // a mark starts at its own column, so that a character the face sets otherwise (one it
    // lacks, a mark with an advance of its own) never moves the rest of the line. What cairo
    // is given is UTF-8 only, as one invalid text would end the whole document.
    double baseline = y + printerFontMetrics().tmAscent;
    std::string run;
    int column = 0, runColumn = 0;
    bool runClosed = false; // its last character is wide or has marks: nothing may follow
    auto draw = [&] {
        if (!run.empty()) {
            cairo_move_to(m_cr, x + runColumn * m_cellDots, baseline);
            cairo_show_text(m_cr, run.c_str());
            run.clear();
        }
        runClosed = false;
    };
    for (size_t i = 0; i < bytes.size();) {
        TextChar c = readChar(bytes, i);
        i += c.length;
        int cells = charCells(c.ch);
        if (cells == 0) {
            if (!run.empty() && isCombiningMark(c.ch)) {
                appendUtf8(run, c.ch);
                runClosed = true;
            }
            continue;
        }
        if (runClosed || cells == 2)
            draw();
        if (run.empty())
            runColumn = column;
        appendUtf8(run, isControlChar(c.ch) ? U' ' : c.ch);
        column += cells;
        runClosed = cells == 2;
    }
    draw();
}

bool PdfPages::endPage() {
    if (!healthy())
        return false;
    cairo_show_page(m_cr);
    return healthy();
}

bool PdfPages::finish() {
    if (!m_surface)
        return false;
    cairo_surface_finish(m_surface);
    bool ok = healthy();
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
    m_cr = nullptr;
    m_surface = nullptr;
    return ok;
}

void PdfPages::abandon() {
    if (!m_surface)
        return;
    m_dropping = true;
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
    m_cr = nullptr;
    m_surface = nullptr;
}

} // namespace win::detail

#if defined(__SANITIZE_ADDRESS__)
// fontconfig, through which cairo finds its fonts, keeps its caches until the process ends
// by design; the leak checker of a sanitized build is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
