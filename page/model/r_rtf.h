#pragma once
// The program's own rich text: a document of paragraphs made of runs of
// one font, size, style and colour, read from and written to RTF, laid out
// in twips (1/1440 inch) with greedy breaks at blanks and drawn at any
// resolution. A document laid out at one width breaks its lines at the
// same words whatever resolution it is drawn at: words are measured once,
// at a reference size of one pixel per twip.
//
// The reader takes what word processors and the rich-text editor write:
// groups, the font and colour tables, paragraph and character formatting,
// `\'hh` in the Windows Western code page and `\uN` with `\ucN`. Unknown
// `\*` destinations and known non-text destinations are skipped. Text is
// UTF-8 inside.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

class Tcanvas;

struct TrtfRun {
  std::string text;        // UTF-8; '\n' a line break inside the paragraph, '\t' a tab
  std::string font;        // face name; empty: the document's default face
  int32_t halfPoints = 24; // size in half points, 2..3276
  bool bold = false, italic = false, underline = false;
  int32_t colour = -1; // 0x00BBGGRR; -1 the default text colour
};

struct TrtfPara {
  std::vector<TrtfRun> runs;
  int32_t align = 0; // 0 left, 1 centre, 2 right, 3 justified
  int32_t sl = 0; // \sl: 0 single; > 0 at least (or a multiple with slmult); < 0 exactly -sl twips
  bool slmult = false;    // \slmult1: sl is a multiple of single spacing, 240 = 1
  int32_t sb = 0, sa = 0; // space before and after, twips
};

struct TrtfDoc {
  std::vector<TrtfPara> paras;
  std::string defaultFont; // the face of \deff; empty: the caller's choice
  // The document's plain text: paragraphs joined by '\n'.
  std::string plainText() const;
  bool empty() const;
};

// Reads RTF bytes into `doc` (emptied first). False with `why` set when the
// bytes do not begin with "{\rtf"; damaged or unterminated documents read as
// far as they go. Bounded in time and memory by the input's size.
bool rtfRead(const std::string& bytes, TrtfDoc& doc, std::string& why);
// The document as RTF: \ansicpg1252, \'hh for the code page's letters and
// \uN for the rest; readable by rtfRead, word processors and unrtf.
std::string rtfWrite(const TrtfDoc& doc);
// UTF-8 text as RTF text: '\', '{' and '}' escaped, other characters beyond
// ASCII as \'hh or \uN, tabs and line breaks as \tab and \line.
std::string rtfEscape(const std::string& utf8);
// A document of one paragraph per line of `utf8`, in one font and size.
TrtfDoc rtfFromPlainText(const std::string& utf8, const std::string& font, int32_t halfPoints);

// ---------------------------------------------------------------- layout

// One piece of a laid-out line: text of one run at a position in twips from
// the layout's left edge.
struct TrtfPiece {
  int32_t run = 0;  // index into the paragraph's runs
  std::string text; // UTF-8, no blanks at its ends unless the run's text holds them
  double x = 0;     // twips from the left edge
  double width = 0; // twips
  int32_t at = 0;   // its first byte in the paragraph's text (all runs' texts joined)
};

struct TrtfLine {
  int32_t para = 0;
  double top = 0;      // twips from the layout's top
  double height = 0;   // twips
  double baseline = 0; // twips from the line's top
  // The bytes of the paragraph's text the line holds: from `first` to before
  // `end` (blanks where it wraps, and its line break, end a line).
  int32_t first = 0, end = 0;
  std::vector<TrtfPiece> pieces;
  std::string text() const; // the pieces' texts joined by blanks
};

// Measures a run's text in twips at its size (the reference measurer takes
// the fonts of the platform at one pixel per twip).
struct TrtfMetrics {
  double width = 0;   // advance, twips
  double ascent = 0;  // twips
  double descent = 0; // twips
};
using TrtfMeasure = std::function<TrtfMetrics(const TrtfRun& run, const std::string& text,
                                              const std::string& font)>;
// The reference measurer: the platform's fonts at one pixel per twip, with
// what it has measured kept for as long as the returned function lives. A
// layout given no measure makes one of its own.
TrtfMeasure rtfPlatformMeasure();

class TrtfLayout {
public:
  // Lays `doc` out `widthTw` twips wide. `measure` empty: the platform's fonts.
  void layout(const TrtfDoc& doc, double widthTw, const std::string& defaultFont,
              const TrtfMeasure& measure = nullptr);
  // Draws the lines that end within `heightTw` (0: all) into the canvas with
  // the layout's top-left corner at (left, top) pixels, `pxPerTw` pixels per
  // twip. The canvas brush becomes clear.
  void draw(Tcanvas& canvas, int32_t left, int32_t top, double pxPerTw, double heightTw) const;

  std::vector<TrtfLine> lines;
  double height = 0; // twips
  double width = 0;  // twips, the layout width
  const TrtfDoc* doc = nullptr;
  std::string defaultFont;
};

} // namespace korvane
