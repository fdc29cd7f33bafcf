// The PDF printer driver's pages, drawn with cairo, their text set by Pango.

#include "win/detail/pdf_pages.h"

#include "common/text.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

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
    cairo_set_source_rgb(m_cr, 0, 0, 0);
    // Pango sets each character in the first face of the monospace family's fontconfig list
    // that has it, as the desktop does: Latin in the fixed-pitch face, CJK in one that has
    // those characters. Glyphs are placed in their cells here, to the fraction of a dot.
    m_pango = pango_cairo_create_context(m_cr);
    pango_context_set_round_glyph_positions(m_pango, FALSE);
    m_font = pango_font_description_from_string("monospace");
    pango_font_description_set_absolute_size(m_font, kPrinterFontDots * PANGO_SCALE);
    pango_context_set_font_description(m_pango, m_font);
    // A cell is as wide as the metrics tell the program, which lays out its lines by them.
    m_cellDots = printerFontMetrics().tmAveCharWidth;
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
    // mark none and is drawn over the character before it, the other zero-width ones are
    // left out. What Pango is given is UTF-8 only; column[b] is the cell where the character
    // that starts at byte b of it is drawn, a mark's that of its character.
    std::string shown;
    std::vector<int> column;
    int cells = 0, lastColumn = 0;
    for (size_t i = 0; i < bytes.size();) {
        TextChar c = readChar(bytes, i);
        i += c.length;
        int width = charCells(c.ch);
        if (width == 0 && (shown.empty() || !isCombiningMark(c.ch)))
            continue;
        if (width > 0)
            lastColumn = cells;
        appendUtf8(shown, isControlChar(c.ch) ? U' ' : c.ch);
        column.resize(shown.size(), lastColumn);
        cells += width;
    }
    column.push_back(cells);
    setLine(x, y + printerFontMetrics().tmAscent, shown, column);
}

// Shapes the line in the faces Pango picks and draws each cluster of glyphs centred in the
// cells of its characters, so that a face that sets a character wider or narrower than its
// cells (a fallback face, a mark with an advance of its own) never moves the rest of the
// line off the grid.
void PdfPages::setLine(int x, int baseline, const std::string& text,
                       const std::vector<int>& column) {
    PangoAttrList* attributes = pango_attr_list_new();
    GList* items =
        pango_itemize(m_pango, text.c_str(), 0, static_cast<int>(text.size()), attributes, nullptr);
    PangoGlyphString* glyphs = pango_glyph_string_new();
    for (GList* node = items; node; node = node->next) {
        auto* item = static_cast<PangoItem*>(node->data);
        pango_shape_full(text.c_str() + item->offset, item->length, text.c_str(),
                         static_cast<int>(text.size()), &item->analysis, glyphs);
        if (glyphs->num_glyphs == 0)
            continue;
        // The clusters' first bytes in the order of the text, each cluster's end the next
        // one's start.
        std::vector<int> starts;
        for (int g = 0; g < glyphs->num_glyphs; ++g)
            starts.push_back(item->offset + glyphs->log_clusters[g]);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        auto clusterEnd = [&](int start) {
            auto next = std::upper_bound(starts.begin(), starts.end(), start);
            return next == starts.end() ? item->offset + item->length : *next;
        };
        // Where each glyph's origin goes, in Pango units; the widths are set to reach them.
        std::vector<double> origin(static_cast<size_t>(glyphs->num_glyphs));
        for (int g = 0; g < glyphs->num_glyphs;) {
            int start = item->offset + glyphs->log_clusters[g];
            int end = g;
            double advance = 0;
            for (; end < glyphs->num_glyphs && item->offset + glyphs->log_clusters[end] == start;
                 ++end)
                advance += glyphs->glyphs[end].geometry.width;
            double room = (column[size_t(clusterEnd(start))] - column[size_t(start)]) * m_cellDots *
                          PANGO_SCALE;
            double pen = (x + column[size_t(start)] * m_cellDots) * PANGO_SCALE +
                         std::max(0.0, room - advance) / 2;
            for (; g < end; ++g) {
                origin[size_t(g)] = pen;
                pen += glyphs->glyphs[g].geometry.width;
            }
        }
        for (int g = 0; g + 1 < glyphs->num_glyphs; ++g)
            glyphs->glyphs[g].geometry.width =
                static_cast<int>(std::lround(origin[size_t(g) + 1] - origin[size_t(g)]));
        // With the text the glyphs stand for, so that the PDF's text is the note's even
        // where a cluster holds several characters.
        cairo_move_to(m_cr, origin[0] / PANGO_SCALE, baseline);
        PangoGlyphItem run{};
        run.item = item;
        run.glyphs = glyphs;
        pango_cairo_show_glyph_item(m_cr, text.c_str(), &run);
    }
    pango_glyph_string_free(glyphs);
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
    pango_attr_list_unref(attributes);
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
    release();
    return ok;
}

void PdfPages::abandon() {
    if (!m_surface)
        return;
    m_dropping = true;
    release();
}

void PdfPages::release() {
    g_object_unref(m_pango);
    pango_font_description_free(m_font);
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
    m_pango = nullptr;
    m_font = nullptr;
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
