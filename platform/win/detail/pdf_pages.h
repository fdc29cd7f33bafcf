#pragma once

// The pages of a print job drawn with cairo into a PDF, in printer dots: A4 at 300 dots per
// inch, text in a fixed-pitch font whose metrics follow from its size alone, so that a page
// holds the same lines on every machine. As on a real page printer only the page less a
// margin on each side can be printed: the device's coordinates are those of that printable
// area, its origin the margin's width from the page's corner.

#include "win/gdi.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace win::detail {

constexpr int kPrinterDpi = 300;
constexpr int kPageWidthDots = 2480;  // 210 mm
constexpr int kPageHeightDots = 3508; // 297 mm
constexpr int kPrinterFontDots = 42;  // 10 points
constexpr int kPageMarginDots = 71;   // 6 mm, about what a laser printer cannot reach
constexpr int kPrintableWidthDots = kPageWidthDots - 2 * kPageMarginDots;
constexpr int kPrintableHeightDots = kPageHeightDots - 2 * kPageMarginDots;

TEXTMETRIC printerFontMetrics();

class PdfPages {
  public:
    // Bytes of the document as cairo makes them; false stops the document with an error.
    using Sink = std::function<bool(std::string_view bytes)>;

    PdfPages() = default;
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;
    ~PdfPages() { abandon(); }

    bool begin(Sink sink);
    bool started() const { return m_surface != nullptr; }
    // Text drawn with its cells' top at y, a character to a cell of the font's average width
    // (a wide one to two), each in a face that has it; bytes that are not UTF-8 are
    // Windows-1252. x and y are in the printable area.
    void text(int x, int y, std::string_view bytes);
    bool endPage();
    // Writes what is left of the document; false when any of it failed.
    bool finish();
    // Drops the document without writing any more of it.
    void abandon();

  private:
    bool healthy() const;
    void setLine(int x, int baseline, const std::string& text, const std::vector<int>& column);
    void release();

    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    PangoContext* m_pango = nullptr;
    PangoFontDescription* m_font = nullptr;
    Sink m_sink;
    double m_cellDots = 0;
    bool m_sinkFailed = false;
    bool m_dropping = false;
};

} // namespace win::detail
