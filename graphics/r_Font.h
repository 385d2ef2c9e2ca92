#pragma once
// The font manager: the installed fonts with their stable 32-bit ids, the
// measured cap heights of fonts relative to Arial (which turn a cap height in
// millimetres into a point size), and the text routines that place text by
// its cap height: top, baseline and centred text with halos, per-character
// colours, bracketed remarks, ink boxes, text on arcs and at angles, captions
// beside controls and word wrap.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tbitmap;
class Tcanvas;
struct TcanvasFont;
class Tcontrol;

// The cached measurements of one font, per point of font size.
struct TfontRec {
  double top = 0;         // cell top to the top of "A", reference pixels per point
  double baseline = 0;    // cell top to the bottom of "A", reference pixels per point
  double pttomm = 0;      // cap height ("A"), millimetres per point
  double pttommLower = 0; // x-height ("m"), millimetres per point
  double height = 1;      // the font factor: Arial's cap height / this font's
};

// One-shot colour and style of one character of the next text output.
struct attRec {
  int32_t colour = 0; // colour value, red in the low byte
  uint32_t style = 0; // fsBold | fsItalic | fsUnderline | fsStrikeOut
};

class TfontMan {
public:
  // Reads the installed fonts (dropping names that begin with '@'), sorts
  // them ignoring case and gives each its id; chooses the sans-serif face
  // "Open Sans", else "Lato", else "Tahoma". Does not fail.
  TfontMan();
  ~TfontMan();
  TfontMan(const TfontMan&) = delete;
  TfontMan& operator=(const TfontMan&) = delete;

  // ---- Font list and ids ----
  const std::string& SansSerif() const { return fsans; }
  const std::vector<std::string>& fonts() const { return ffonts; }
  // True when `name` is in the list (letter case ignored).
  bool installed(const std::string& name) const;
  // `name` when listed, else name + " Regular", else name + " Rg", else the
  // first listed font beginning with `name` (case kept), else "Arial" when
  // listed, else the first font of the list (empty when none).
  std::string getFontName(const std::string& name) const;
  // The id of a name: byte 0 its first byte, byte 1 its last, bytes 2-3 the sum
  // of byte x ((7 x position) mod 37) modulo 65535 (positions from 1), over the
  // name in the single-byte Western code page, at most 255 bytes.
  static uint32_t fontId(const std::string& name);
  // `arialId` for "Arial" and for names not listed; else the listed font's id.
  uint32_t fontID(const std::string& fontname) const;
  // "Arial" for `arialId` or an id no listed font has; else the first listed
  // font (in list order) with the id.
  std::string fontnameFromId(uint32_t id) const;
  // Makes a font file usable by this program under `name` (process only: it
  // is never installed for other programs). True when `name` was already
  // listed; false when the file is missing or cannot be loaded.
  bool addTTF(const std::string& filename, const std::string& name);

  // ---- Measuring ----
  // The font factor of `fontname` (Arial's cap height / its cap height at the
  // same point size) with the four measurements of TfontRec. Listed fonts are
  // measured once and cached; other names are measured at every call. A font
  // whose "A" leaves no outline gets 1 and Arial's measurements.
  double fontfactor(const std::string& fontname, double& topgap, double& baseline, double& pttomm,
                    double& pttommLower);
  double fontfactor(const std::string& fontname, double& topgap);
  double fontfactor(const std::string& fontname);
  // Point size at which the capitals are `mms` millimetres high; 0 for a font
  // whose capitals have no height.
  double fontsize(const std::string& fontname, double mms);
  int32_t fontsizePx(const std::string& fontname, double mms);
  double fontsizemm(const std::string& fontname, double points);
  double MMtoPoints(const std::string& fontname);
  // Pixels per millimetre of a canvas (its vertical resolution / 25.4).
  double ppmm(const Tcanvas& canvas) const;
  // Font height in pixels (negative: character height) for a cap height of
  // `mms` millimetres on the canvas, or at `ppmm` pixels per millimetre.
  int32_t fontHeight(const Tcanvas& canvas, const std::string& fontname, double mms);
  int32_t fontHeight(const Tcanvas& canvas, const std::string& fontname, double ppmm, double mms);
  // Font height (negative) giving the canvas font a cap height of `visualHeight` pixels.
  int32_t fontHeight(Tcanvas& canvas, double visualHeight);
  // Cap height in pixels of the canvas's current font.
  double VisualFontHeight(const Tcanvas& canvas);
  // A font of character height `height` pixels turned clockwise by `angle10`
  // tenths of a degree; a name followed by " [remark]" loses the remark.
  // Empty when the name is empty.
  std::optional<TlogFont> anglefont(int32_t height, int32_t angle10, bool bold, bool italic,
                                    const std::string& font) const;
  // The font draws without anti-aliasing from now on.
  static void DisableAntiAliasing(TcanvasFont& font);
  // The reference canvas set to `fontname` at `fontsize` points.
  Tcanvas& refCanvas(const std::string& fontname, int32_t fontsize);
  // Width in pixels of `s` in that font and size.
  int32_t TextWidth(const std::string& fontname, int32_t fontsize, const std::string& s);
  // The printable characters (codes above 32, up to U+FFFF) of the canvas's
  // current font with a width above 0, in rising order, into charsInFont;
  // returns their number. Characters only fallback faces supply are left out.
  int32_t CharactersInFont(Tcanvas& canvas);

  // ---- Canvas text output ----
  // Text with the tops of its capitals at y; `highLightColour` >= 0 draws a
  // halo of width `highlightWidth` (0: h/6, negative: h/4, made even, at
  // least 2). Text with a cap height of 2 pixels or less is drawn as a line.
  void TopTextOut(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s,
                  int32_t highLightColour = -1, int32_t highlightWidth = 0);
  // Text with its baseline at y; nothing for a cap height of 2 pixels or less.
  void BaseTextOut(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s,
                   int32_t highLightColour = -1);
  // Text with its capitals centred on y; nothing for a cap height of 2 pixels or less.
  void VCentredText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& text,
                    int32_t highlightcolour = -1);
  void VCentredText(Tcanvas& canvas, int32_t x, int32_t y1, int32_t y2, const std::string& text);
  // Text whose ink box is centred on y; `hAlign` 0 puts its start at x, 2 its
  // ink width left of x, 6 its ink box centred on x; other values draw nothing.
  void drawVerticallyCentredText(Tcanvas& canvas, const std::string& text, int32_t x, int32_t y,
                                 int32_t hAlign);
  void drawCentredText(Tcanvas& canvas, const std::string& text, int32_t x, int32_t y);
  // Lines separated by "|", round(1.4 h) apart; returns the height used.
  int32_t TopMultiTextOut(Tcanvas& canvas, int32_t x, int32_t y, const std::string& bartext);
  // Top text over a 4-pixel black shadow of its outline.
  void ShadowTopTextOut(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s);
  // Top text spread to `width` pixels by extra character spacing.
  void StretchText(Tcanvas& canvas, int32_t x, int32_t y, int32_t width, const std::string& s);
  // Sets the text alignment (8 keeps the horizontal part); returns the previous one.
  uint32_t align(Tcanvas& canvas, uint32_t value);
  // The alignment as justification codes: 0, 2, 6 and 0, 8, 24.
  void getJustify(const Tcanvas& canvas, int32_t& hjustify, int32_t& vjustify) const;
  // Extra spacing after every character, `percent` of the font height.
  void fontSpace(Tcanvas& canvas, double percent);
  void spacing(Tcanvas& canvas, double percent) { fontSpace(canvas, percent); }
  // Width of `text` followed by " [bracketText]" (just `text` when that is empty).
  int32_t BracketTextWidth(Tcanvas& canvas, const std::string& text,
                           const std::string& bracketText);
  // `text` with a bracketed remark in blue (kept in white or grey fonts).
  void BracketText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& text,
                   const std::string& bracketText);
  void VcentredBracketText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& text,
                           const std::string& bracketText);
  // Width and rounded cap height of `s` in a font and size on the reference canvas.
  TSize TextExtent(const std::string& fontname, int32_t fontsize, const std::string& s);
  // Width and rounded cap height of `s` on the canvas.
  TSize TextExtent(Tcanvas& canvas, const std::string& s);
  // The ink box of `s` drawn at (x, y) with the canvas's alignment, turned by
  // `rotation` radians; `box` is left as it was when the text leaves no ink.
  void TextExtent(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s, TRect& box,
                  double rotation = 0);
  // The glyph of `ch` scaled and centred into `box`, turned by `degrees`.
  void drawCharInBox(Tcanvas& canvas, const std::string& ch, const std::string& fontname,
                     const TRect& box, double degrees = 0);

  // ---- Text on arcs and at angles (angles in radians, clockwise, 0 up) ----
  void ArcText(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle, double gap,
               const std::string& s);
  void ArcText(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle, double gap,
               const std::string& s, bool invert);
  void Arctext(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle, double gap,
               const std::string& s, const std::string& prefix, const std::string& prefixfont,
               bool invert = false);
  void Arctext(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle,
               const std::vector<double>& gaps, const std::string& s, bool invert);
  void Arctext2(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle, double gap,
                const std::string& s, bool invert);
  // Kerned letters; `maxAngularExtent` > 0 narrows the gap to fit that extent.
  void Arctext3(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle, double gap,
                double maxAngularExtent, const std::string& s, bool invert);
  // Straight text turned by `angle` (clockwise) anchored by `hjustify` (0 left,
  // 2 right, else centre) and `vjustify` (0 top, 6 middle, else baseline).
  void AngleText(Tcanvas& canvas, int32_t cx, int32_t cy, int32_t hjustify, int32_t vjustify,
                 double angle, double gapPercent, const std::string& s);

  // ---- Captions beside rectangles and controls, word wrap ----
  void CaptionL(Tcanvas& canvas, const TRect& box, const std::string& caption, int32_t colour = -1);
  void CaptionR(Tcanvas& canvas, const TRect& box, const std::string& caption);
  void CaptionT(Tcanvas& canvas, const TRect& box, const std::string& caption);
  void CaptionB(Tcanvas& canvas, const TRect& box, const std::string& caption);
  void CaptionL(Tcanvas& canvas, const Tcontrol* c, const std::string& caption);
  void CaptionL(Tcanvas& canvas, int32_t yoffset, const Tcontrol* c, const std::string& caption);
  void CaptionL(Tcanvas& canvas, const Tcontrol* c, const std::string& caption, int32_t colour);
  void CaptionR(Tcanvas& canvas, const Tcontrol* c, const std::string& caption);
  // Draws also beside a hidden control.
  void CaptionR(Tcanvas& canvas, const Tcontrol* c, const std::string& caption, int32_t colour);
  void CaptionT(Tcanvas& canvas, const Tcontrol* c, const std::string& caption);
  void CaptionT(Tcanvas& canvas, const Tcontrol* c, const std::string& caption, int32_t colour);
  void CaptionB(Tcanvas& canvas, const Tcontrol* c, const std::string& caption);
  // A caption beside the top of a tall control, with an optional second line.
  void CaptionLT(Tcanvas& canvas, const Tcontrol* c, const std::string& caption,
                 const std::string& caption2 = "", int32_t colour = 0);
  // Invalidate the strip left or right of a control (no erasing).
  static void refreshL(Tcontrol* win, const Tcontrol* c);
  static void refreshR(Tcontrol* win, const Tcontrol* c);
  static void InvalidateL(const Tcontrol* c);
  static void InvalidateR(const Tcontrol* c);
  // Lays `caption` out in a column `width` pixels wide from (x, y), drawing it
  // when `drawit`; paragraphs split at "|" (else at line breaks). Returns the
  // height used in pixels and sets `lastWordWrapWidth`.
  int32_t WordWrap(Tcanvas& canvas, int32_t x, int32_t y, int32_t width, const std::string& caption,
                   bool drawit = true, double lineSpacing = 1.5);

  int32_t dpi = 96;                 // vertical resolution of the reference canvas
  bool opaque = false;              // text routines fill the text cell with the brush colour
  bool antiAlias = true;            // false: top text is drawn as filled outlines
  std::vector<attRec> charAtt;      // per-character colours and styles of the next output
  uint32_t arialId = 0;             // id of "Arial"; 0 when Arial is not listed
  int32_t lastWordWrapWidth = 0;    // widest line of the last WordWrap, pixels
  int32_t measurements = 0;         // number of fonts measured so far (cached ones not counted)
  std::vector<int32_t> charsInFont; // codes found by CharactersInFont

private:
  void doText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s);
  // Shared part of the top, baseline and centred forms: `mode` 0 top, 1 baseline, 2 centred.
  void placedText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s, int32_t colour,
                  int32_t width, int mode);
  void arcLetters(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle,
                  const std::vector<double>& gaps, const std::string& s, const std::string& prefix,
                  const std::string& prefixfont, bool invert);
  int32_t wrapParagraph(Tcanvas& canvas, int32_t x, int32_t y, int32_t width,
                        const std::string& text, bool drawit, double lineSpacing, bool last,
                        int32_t& widest);
  Tbitmap& ref();
  // Index of a listed name (letter case ignored); the list's size when not listed.
  size_t slotOf(const std::string& name) const;
  void index();
  // Ink box of a text on the reference canvas, false when it leaves no outline.
  bool inkBox(const std::string& s, TRect& box);

  std::vector<std::string> ffonts;                // listed font names, sorted ignoring case
  std::vector<uint32_t> ffontId;                  // ids parallel to ffonts
  std::vector<std::unique_ptr<TfontRec>> frecs;   // measurements parallel to ffonts
  std::string fsans;                              // default sans-serif face
  std::unique_ptr<Tbitmap> refbm;                 // reference bitmap, made on first use
  std::unordered_map<std::string, size_t> fslots; // lower-case name to its first index
};

// The program's font manager. Reading the installed fonts and measuring the
// dialog font take tens of milliseconds that a command drawing no text need
// not pay, so the environment object only arms the holder, and the manager
// is made when it is first used. A holder neither armed nor given a manager
// is empty.
class TfontManHolder {
public:
  // Lets the manager be made on first use.
  void arm() { farmed = true; }
  // Frees the manager when it was made (through `free`, which frees and
  // clears the variable it is given) and disarms the holder.
  template <class F> void release(F&& free) {
    farmed = false;
    if (fp) free(fp);
  }
  // True when a manager exists or will be made on first use.
  explicit operator bool() const { return fp != nullptr || farmed; }
  // The manager, made now when armed and not yet made; none when empty.
  TfontMan* get() const;
  TfontMan* operator->() const { return get(); }
  TfontMan& operator*() const { return *get(); }
  // Installs a manager made by the caller (the holder owns it).
  TfontManHolder& operator=(std::unique_ptr<TfontMan> p) {
    fp = std::move(p);
    return *this;
  }
  // True once the manager has been made.
  bool made() const { return fp != nullptr; }

private:
  mutable std::unique_ptr<TfontMan> fp;
  mutable bool farmed = false;
};

extern TfontManHolder fontman;

// Makes a font file usable by this process only (never installed for other
// programs or users). False when the file cannot be added.
bool registerAppFont(const std::string& path);

} // namespace korvane
