#pragma once
// Fonts: the installed font families (fontconfig), and fonts chosen as GDI
// chooses them (family, height with GDI's sign rule, weight, italic, underline,
// strike-out, escapement) with their metrics, text extents and glyph outlines.
// "Arial", "Times New Roman" and "Courier New" are served by their metric twins
// (the Liberation families). FreeType faces are hidden behind a pointer.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace korvane {

constexpr int32_t FW_NORMAL = 400, FW_BOLD = 700;
constexpr uint8_t DEFAULT_QUALITY = 0, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4;

// What a caller asks for, as GDI's LOGFONT.
struct TlogFont {
  std::string faceName = "Arial"; // family name
  int32_t height = 0;             // pixels: < 0 character height, > 0 cell height, 0 a default size
  int32_t width = 0;              // average character width in pixels; 0 keeps the aspect
  int32_t escapement = 0;         // angle of the baseline, tenths of a degree anticlockwise
  int32_t orientation = 0;        // tenths of a degree
  int32_t weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t quality = DEFAULT_QUALITY; // NONANTIALIASED_QUALITY draws aliased glyphs
  friend bool operator==(const TlogFont&, const TlogFont&) = default;
};

// GDI's TEXTMETRIC in pixels, plus the underline and strike-out lines.
struct TtextMetric {
  int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0,
          tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0;
  bool tmItalic = false, tmUnderlined = false, tmStruckOut = false;
  int32_t underlinePosition = 0;  // pixels below the baseline to the line's top
  int32_t underlineThickness = 1; // pixels
  int32_t strikeoutPosition = 0;  // pixels above the baseline to the line's top
  int32_t strikeoutThickness = 1; // pixels
};

// Glyph outlines of a text in pixels, curves flattened: the origin is the left
// end of the baseline, x grows to the right and y downwards, no escapement
// applied. Underline and strike-out are included as rectangles. Fill with the
// non-zero winding rule.
struct TglyphOutline {
  std::vector<std::vector<TPointF>> contours;
  double advance = 0; // pen advance of the whole text, pixels
};

// One glyph of a text hinted for one colour at its size: `bits` holds a byte a pixel (1 painted),
// `width` by `height`, row 0 at the top; the bitmap's top-left pixel is `left` pixels right of the
// glyph's pen position and `top` pixels above the baseline.
struct ThintedGlyph {
  int32_t pen = 0; // pixels from the text's start to the glyph's pen position
  int32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> bits;
};

// Installed font families, sorted, without names beginning with '@'; includes
// "Arial", "Times New Roman" and "Courier New" when their twins are installed.
std::vector<std::string> installedFontFamilies();
// Registers a font file for this process only (never installed system-wide).
bool addProcessFont(const std::string& path);

class Tfont {
public:
  Tfont(); // the default font: Arial, 16 pixels cell height
  explicit Tfont(const TlogFont& lf);
  Tfont(const Tfont&);
  Tfont& operator=(const Tfont&);
  ~Tfont();

  const TlogFont& logFont() const;
  // The family actually used (a twin or fallback when the asked one is missing).
  std::string actualFamily() const;
  TtextMetric metrics() const;
  // GetTextExtentPoint32: advance width of a UTF-8 text and the cell height.
  TSize textExtent(const std::string& utf8) const;
  // The same with `charExtra` pixels added after every code point (SetTextCharacterExtra).
  TSize textExtent(const std::string& utf8, int32_t charExtra) const;
  // GetTextExtentExPoint: the advance from the text's start to the end of each code point.
  std::vector<int32_t> partialExtents(const std::string& utf8) const;
  std::vector<int32_t> partialExtents(const std::string& utf8, int32_t charExtra) const;
  // Outlines of a UTF-8 text (see TglyphOutline); false only when no face could be loaded.
  bool outline(const std::string& utf8, TglyphOutline& out, int32_t charExtra = 0) const;
  // The glyphs of a UTF-8 text hinted for one-colour pixels, at the pens
  // `outline` gives them, and the text's advance as `outline` gives it; no
  // underline or strike-out. False when no face could be loaded or a glyph
  // cannot be hinted. Small aliased text is drawn from these: shapes scaled
  // down unhinted lose strokes and run letters together.
  bool hintedGlyphs(const std::string& utf8, std::vector<ThintedGlyph>& out, int32_t charExtra,
                    int64_t& advance) const;
  // GetFontUnicodeRanges: the runs of consecutive code points up to U+FFFF
  // that this font's own face maps to glyphs (characters served by fallback
  // faces are not included), as (first code, count) pairs in rising order.
  std::vector<std::pair<uint32_t, uint32_t>> unicodeRanges() const;

  struct Impl;

private:
  std::shared_ptr<const Impl> fimpl; // shared FreeType face and size
};

} // namespace korvane
