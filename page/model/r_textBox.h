#pragma once
// Text on pages: the word wrapper of plain text, the text box's record and
// drawer, the rich-text renderer, and the rich-text record that rich-text
// boxes and image captions share, with their page-file keys.
//
// A text box wraps one font's text into its box with '|' paragraphs and
// left, right, centred or full justification. A rich-text box holds an RTF
// document, embedded in the page file as hexadecimal text of its bytes or
// read from a file; it is laid out at the screen's resolution and drawn
// scaled to the output's, so it breaks its lines at the same words on
// screen and on paper. Tokens are filled in the document's text in memory.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "page/model/r_rtf.h"

namespace korvane {

class Tcanvas;
struct TRect;
class Tpageitem;

using TtextDetoken = std::function<std::string(const std::string&)>;

// ---------------------------------------------------------------- word wrap
class TwordWrap : public TzqObject {
public:
  const char* moduleName() const override { return "r_textBox"; }
  // Lays `content` out in `box` with the canvas's current font and draws it.
  void Draw(Tcanvas& canvas, const TRect& box, const std::string& content);
  // The same layout without drawing: its height in pixels (0 for no text).
  int32_t height(Tcanvas& canvas, const TRect& box, const std::string& content);

  int32_t fheight = 0;      // pixels, the last layout's height
  TtextDetoken onDetoken;   // fills tokens; empty: none
  int32_t hjustify = 0;     // 0 left, 2 right, 6 centre, 32 full
  double linespacing = 1.4; // factor on the font size in points
  int32_t charspacing = 0;  // extra spacing, percent of the font height
  // The lines of the last layout: text, left and right pixel of its ink
  // advance (full justification: of its last word) and the top of its letters.
  struct Tline {
    std::string text;
    int32_t x = 0, right = 0, y = 0;
  };
  std::vector<Tline> lines;

private:
  int32_t doLayout(Tcanvas& canvas, const TRect& box, const std::string& content, bool draw);
};

// ---------------------------------------------------------------- text box
class Ttextdata {
public:
  Ttextdata();
  virtual ~Ttextdata() = default;
  void clear();
  void assign(const Ttextdata& source);
  void loadFromList(const TStrings& list);
  void saveToList(TStrings& list) const;

  Tpageitem* item = nullptr; // set by the older-layout import only
  std::string fontname;
  std::string text; // '|' a line break
  bool bold = false, italic = false;
  double size = 2.5;        // mm, visual height
  double linespacing = 1.4; // factor
  int32_t hjustify = 0;     // 0 left, 2 right, 6 centre, 32 full
  int32_t vjustify = 0;     // 0 top, 6 centre, 8 bottom
  int32_t colour = 0;       // 0x00BBGGRR
  int32_t charSpacing = 0;  // percent of the font height
  int32_t version = 5;
};

class TtextBox : public Ttextdata {
public:
  TtextBox();
  ~TtextBox() override;
  // Draws the text into `box` (pixels) at `ppmm` output pixels per mm.
  void Draw(Tcanvas& canvas, const TRect& box, double ppmm);

  std::unique_ptr<TwordWrap> wordWrap; // its onDetoken fills the text's tokens
};

// ---------------------------------------------------------------- rich text
// Lays out and draws an RTF document. The layout is made `zoom` times
// narrower than the box in output pixels at the layout resolution (ppmm ×
// 25.4 dots per inch, or the screen's when ppmm is 0) and drawn `zoom` times
// larger, so a caller passing output pixels per mm / screen pixels per mm
// gets the screen's line breaks at any output.
class TRtfRender : public TzqObject {
public:
  TRtfRender();
  ~TRtfRender() override;
  const char* moduleName() const override { return "r_textBox"; }

  // Loads a document (RTF; other text reads as plain text, one paragraph a
  // line). With onTokens set, the text of every run passes through it.
  void loadFromMem(const std::vector<uint8_t>& bytes);
  void loadFromString(const std::string& text);
  // False, err() saying why, when the file cannot be read.
  bool loadFromFile(const std::string& filename);
  std::string savetostring() const { return rtfWrite(doc); }
  // Draws into `box` of `canvas`; lines that do not end within the box are left out.
  void Draw(Tcanvas& canvas, const TRect& box);
  // The document's height in pixels laid out `width` pixels wide, at most `maxheight`.
  int32_t getHeight(int32_t width, int32_t maxheight);
  int32_t getHeight(const std::vector<uint8_t>& bytes, int32_t width, int32_t maxheight);

  double zoom = 1.0;
  bool transparent = true;
  double ppmm = 0; // layout resolution / 25.4 when positive
  bool wordWrap = false;
  TtextDetoken onTokens;  // fills tokens in the text; empty: none
  bool hasTokens = false; // a token pass changed the text of the last load
  std::string fname;      // the file last loaded; empty for memory
  TrtfDoc doc;
  TrtfLayout lay;
  std::string defaultFont; // face of runs that name none

private:
  double pxPerTwip() const;
  void layoutFor(int32_t widthPx);
};

class TrtfData {
public:
  TrtfData();
  virtual ~TrtfData();
  // Reads the file's bytes into data when it is a readable regular file.
  void setname(const std::string& name);
  bool getEmpty() const { return data.empty(); }
  std::string gettext() const;
  void settext(const std::string& text);
  void assign(const TrtfData& source);
  void loadfromList(const TStrings& list, bool asCaption);
  void SaveToList(TStrings& list, bool asCaption) const;

  std::string fname;
  TtextDetoken onTokens;
  bool hasTokens = false;
  std::string dir, parentdir;
  int32_t itemtype = 4;
  bool embed = false;
  std::unique_ptr<TRtfRender> rtf;
  std::vector<uint8_t> data; // the RTF bytes
};

class TrtfDraw : public TrtfData {
public:
  void Draw(Tcanvas& canvas, const TRect& box, double ppmm);
  int32_t getHeight(Tcanvas& canvas, int32_t width, int32_t maxheight, double ppmm);
  // Draws the content at the bottom of the box; answers the top of the text.
  int32_t DrawAtBottom(Tcanvas& canvas, const TRect& box, double ppmm);

private:
  void prepare(double ppmm);
};

// Largest rich-text file a box reads.
constexpr int64_t kMaxRtfFileBytes = 64LL * 1024 * 1024;

} // namespace korvane
