// Text boxes, the word wrapper, the rich-text renderer and the rich-text
// record. Operations: TwordWrap::Draw, TwordWrap::height, Ttextdata
// (clear, assign, loadFromList, saveToList), TtextBox::Draw, TRtfRender
// (loadFromMem, loadFromString, loadFromFile, Draw, getHeight), TrtfData
// (setname, gettext, settext, assign, loadfromList, SaveToList), TrtfDraw
// (Draw, getHeight, DrawAtBottom).
#include "page/model/r_textBox.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

namespace {

bool textBoxSplit(const std::string& line, std::string& key, std::string& value) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = line.substr(0, eq);
  value = line.substr(eq + 1);
  return true;
}

// A whole decimal number; false when the text is not one.
bool textBoxInt(const std::string& s, int32_t& v) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  if (a < b && s[a] == '+') ++a;
  const auto r = std::from_chars(s.data() + a, s.data() + b, v);
  return r.ec == std::errc() && r.ptr == s.data() + b && a < b;
}

std::string textBoxFixed(double v, int places) {
  return fixedText(std::isfinite(v) ? v : 0.0, places);
}

// A number with '.'; 0 when not a number.
double textBoxDouble(const std::string& s) {
  double d = 0;
  if (!osNumbers().StrToDoubleUK(s, d) || !std::isfinite(d)) return 0;
  return d;
}

} // namespace

// ---------------------------------------------------------------- TwordWrap

int32_t TwordWrap::doLayout(Tcanvas& canvas, const TRect& box, const std::string& content,
                            bool draw) {
  fheight = 0;
  lines.clear();
  if (content.empty()) return 0;
  std::string text = content;
  if (onDetoken) text = onDetoken(text);
  text = osText().deBarText(text);
  TStrings paras;
  {
    size_t s = 0;
    while (true) {
      size_t e = text.find('\n', s);
      std::string p = text.substr(s, e == std::string::npos ? std::string::npos : e - s);
      if (!p.empty() && p.back() == '\r') p.pop_back();
      paras.push_back(p);
      if (e == std::string::npos) break;
      s = e + 1;
    }
  }
  TfontMan& fm = *fontman;
  fm.align(canvas, 0);
  fm.fontSpace(canvas, charspacing);
  const int32_t W = box.right - box.left;
  const double pts = std::fabs(double(canvas.Font.Height)) * 72.0 / 96.0;
  const int32_t lineH =
      int32_t(std::lround(pts * (std::isfinite(linespacing) ? linespacing : 1.4)));
  const int32_t G = canvas.TextWidth(" ");
  const int32_t visual = int32_t(std::lround(fm.VisualFontHeight(canvas)));
  int32_t total = 0;
  for (size_t pi = 0; pi < paras.size(); ++pi) {
    const std::string& para = paras[pi];
    std::vector<std::string> words;
    std::vector<int32_t> widths;
    {
      size_t s = 0;
      while (true) {
        size_t e = para.find(' ', s);
        words.push_back(para.substr(s, e == std::string::npos ? std::string::npos : e - s));
        if (e == std::string::npos) break;
        s = e + 1;
      }
      for (const std::string& w : words) widths.push_back(w.empty() ? 0 : canvas.TextWidth(w));
    }
    int32_t ph = 0;
    std::vector<size_t> line; // word indices
    int32_t w = -G;
    auto output = [&](bool last) {
      const int32_t y = box.top + total + ph;
      std::string s;
      for (size_t k = 0; k < line.size(); ++k) {
        if (k) s += ' ';
        s += words[line[k]];
      }
      if (hjustify == 32 && line.size() >= 2 && !last) {
        const int32_t n = int32_t(line.size());
        // Positions are rounded from the exact gap, so the rounding of the
        // gaps does not add up along the line: the last word ends at the edge.
        const double g = double(W - w + (n - 1) * G) / (n - 1);
        double x = box.left;
        int32_t xi = box.left;
        for (size_t k = 0; k < line.size(); ++k) {
          xi = int32_t(std::lround(x));
          if (draw) fm.TopTextOut(canvas, xi, y, words[line[k]]);
          x += widths[line[k]] + g;
        }
        lines.push_back({s, box.left, xi + widths[line.back()], y});
        return;
      }
      int32_t x = box.left;
      if (hjustify == 2)
        x = box.left + W - w;
      else if (hjustify == 6)
        x = box.left + (W - w) / 2;
      lines.push_back({s, x, x + std::max(0, w), y});
      if (draw && !s.empty()) fm.TopTextOut(canvas, x, y, s);
    };
    for (size_t k = 0; k < words.size(); ++k) {
      if (!line.empty() && w + G + widths[k] > W) {
        output(false);
        ph += lineH;
        line.clear();
        w = -G;
      }
      line.push_back(k);
      w += G + widths[k];
    }
    output(true);
    ph += pi + 1 == paras.size() ? visual : lineH;
    total += ph;
  }
  fheight = total;
  return total;
}

void TwordWrap::Draw(Tcanvas& canvas, const TRect& box, const std::string& content) {
  doLayout(canvas, box, content, true);
}

int32_t TwordWrap::height(Tcanvas& canvas, const TRect& box, const std::string& content) {
  return doLayout(canvas, box, content, false);
}

// ---------------------------------------------------------------- Ttextdata

Ttextdata::Ttextdata() {
  clear();
}

void Ttextdata::clear() {
  fontname = osScreen().defFontName();
  bold = italic = false;
  size = 2.5;
  linespacing = 1.4;
  charSpacing = 0;
  hjustify = 0;
  vjustify = 0;
}

void Ttextdata::assign(const Ttextdata& s) {
  fontname = s.fontname;
  bold = s.bold;
  italic = s.italic;
  size = s.size;
  hjustify = s.hjustify;
  vjustify = s.vjustify;
  colour = s.colour;
  text = s.text;
  linespacing = s.linespacing;
  charSpacing = s.charSpacing;
}

void Ttextdata::loadFromList(const TStrings& list) {
  clear();
  std::string key, value;
  for (const std::string& line : list) {
    if (!textBoxSplit(line, key, value)) continue;
    if (key == (version == 3 ? "font colour" : "colour")) {
      // A colour that is no whole number reads as black; the page loads on.
      int32_t v = 0;
      colour = textBoxInt(value, v) ? v : 0;
    } else if (key == "font") {
      fontname = value;
    } else if (key == "font size") {
      size = textBoxDouble(value);
    } else if (key == "bold") {
      bold = value == "yes";
    } else if (key == "italic") {
      italic = value == "yes";
    } else if (key == "line spacing") {
      linespacing = textBoxDouble(value);
    } else if (key == "char spacing") {
      int32_t v = 0;
      charSpacing = textBoxInt(value, v) ? v : 0;
    } else if (key == "horizontal justify") {
      if (value == "centre")
        hjustify = 6;
      else if (value == "right")
        hjustify = 2;
      else if (value == "full")
        hjustify = 32;
    } else if (key == "vertical justify") {
      if (value == "centre")
        vjustify = 6;
      else if (value == "top")
        vjustify = 0;
      else if (value == "bottom")
        vjustify = 8;
    } else if (key == "text" || key == "title") {
      text = value;
    }
  }
}

void Ttextdata::saveToList(TStrings& list) const {
  auto put = [&](const std::string& key, const std::string& value, const std::string& def) {
    if (value != def) list.push_back(key + "=" + value);
  };
  put("colour", std::to_string(colour), "0");
  put("font", fontname, osScreen().defFontName());
  put("font size", textBoxFixed(size, 6), "2.5");
  put("bold", bold ? "yes" : "no", "no");
  put("italic", italic ? "yes" : "no", "no");
  put("line spacing", textBoxFixed(linespacing, 2), "1.40");
  put("char spacing", std::to_string(charSpacing), "0");
  if (hjustify == 2)
    list.push_back("horizontal justify=right");
  else if (hjustify == 6)
    list.push_back("horizontal justify=centre");
  else if (hjustify == 32)
    list.push_back("horizontal justify=full");
  if (vjustify == 6)
    list.push_back("vertical justify=centre");
  else if (vjustify == 8)
    list.push_back("vertical justify=bottom");
  list.push_back("text=" + text);
}

// ---------------------------------------------------------------- TtextBox

TtextBox::TtextBox() : wordWrap(std::make_unique<TwordWrap>()) {}
TtextBox::~TtextBox() = default;

void TtextBox::Draw(Tcanvas& canvas, const TRect& box, double ppmm) {
  if (!std::isfinite(ppmm) || ppmm <= 0 || !std::isfinite(size) || size <= 0) return;
  // A text too tall to draw is left out before its font is measured.
  if (size * ppmm > 100000) return;
  TfontMan& fm = *fontman;
  canvas.Font.Style = 0;
  canvas.Font.Name = fontname;
  TfontStyles st = 0;
  if (bold) st |= fsBold;
  if (italic) st |= fsItalic;
  canvas.Font.Style = st;
  canvas.Font.Color = TColor(colour);
  canvas.Font.Height = fm.fontHeight(canvas, fontname, ppmm, size);
  canvas.Brush.Style = bsClear;
  wordWrap->hjustify = hjustify;
  wordWrap->linespacing = linespacing;
  wordWrap->charspacing = charSpacing;
  TRect b = box;
  if (vjustify != 0) {
    const int32_t h = wordWrap->height(canvas, box, text);
    if (vjustify == 6)
      b.top += (box.bottom - box.top - h) / 2;
    else if (vjustify == 8)
      b.top = box.bottom - h;
  }
  wordWrap->Draw(canvas, b, text);
  fm.fontSpace(canvas, 0);
}

// ---------------------------------------------------------------- TRtfRender

TRtfRender::TRtfRender() = default;
TRtfRender::~TRtfRender() = default;

void TRtfRender::loadFromString(const std::string& text) {
  hasTokens = false;
  std::string why;
  if (!rtfRead(text, doc, why)) doc = rtfFromPlainText(text, std::string(), 24);
  if (onTokens) {
    // Token values become text of the run that holds the token: never RTF.
    for (TrtfPara& p : doc.paras)
      for (TrtfRun& r : p.runs) {
        if (r.text.find('<') == std::string::npos) continue;
        std::string v = onTokens(r.text);
        if (v != r.text) {
          r.text = std::move(v);
          hasTokens = true;
        }
      }
  }
  lay = TrtfLayout();
}

void TRtfRender::loadFromMem(const std::vector<uint8_t>& bytes) {
  fname.clear();
  loadFromString(std::string(bytes.begin(), bytes.end()));
}

bool TRtfRender::loadFromFile(const std::string& filename) {
  setproc("loadFromFile");
  ProcGuard guard(*this);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filename, ec)) {
    seterr("the rich-text file " + filename + " is missing or not a regular file");
    return guard.fail();
  }
  const auto size = std::filesystem::file_size(filename, ec);
  if (ec || int64_t(size) > kMaxRtfFileBytes) {
    seterr("the rich-text file " + filename + " cannot be read or is too large");
    return guard.fail();
  }
  std::ifstream in(filename, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  loadFromString(bytes);
  fname = filename;
  return true;
}

double TRtfRender::pxPerTwip() const {
  const double res = ppmm > 0 ? std::round(ppmm * 25.4) : osScreen().getppmm() * 25.4;
  const double z = std::isfinite(zoom) && zoom > 0 ? zoom : 1.0;
  return z * res / 1440.0;
}

void TRtfRender::layoutFor(int32_t widthPx) {
  const double s = pxPerTwip();
  const double tw = std::clamp(widthPx / s, 1.0, 1e9);
  if (lay.doc == &doc && std::fabs(lay.width - tw) < 1e-6) return;
  lay.layout(doc, tw, defaultFont.empty() ? osScreen().defFontName() : defaultFont);
}

void TRtfRender::Draw(Tcanvas& canvas, const TRect& box) {
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0) return;
  layoutFor(w);
  const double s = pxPerTwip();
  lay.draw(canvas, box.left, box.top, s, h / s);
}

int32_t TRtfRender::getHeight(int32_t width, int32_t maxheight) {
  if (width <= 0 || maxheight <= 0) return 0;
  layoutFor(width);
  const double px = std::ceil(lay.height * pxPerTwip() - 1e-6);
  if (!std::isfinite(px)) return maxheight;
  return int32_t(std::clamp(px, 0.0, double(maxheight)));
}

int32_t TRtfRender::getHeight(const std::vector<uint8_t>& bytes, int32_t width, int32_t maxheight) {
  loadFromMem(bytes);
  return getHeight(width, maxheight);
}

// ---------------------------------------------------------------- TrtfData

TrtfData::TrtfData() : rtf(std::make_unique<TRtfRender>()) {}
TrtfData::~TrtfData() = default;

void TrtfData::setname(const std::string& name) {
  const std::string path = dir.empty() ? name : osFiles().detoken(dir, name);
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || int64_t(size) > kMaxRtfFileBytes) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  data = std::move(bytes);
  fname = path;
  embed = false;
}

std::string TrtfData::gettext() const {
  return std::string(data.begin(), data.end());
}

void TrtfData::settext(const std::string& text) {
  fname.clear();
  embed = true;
  data.assign(text.begin(), text.end());
}

void TrtfData::assign(const TrtfData& s) {
  data = s.data;
  embed = !data.empty();
  fname = s.fname;
}

void TrtfData::loadfromList(const TStrings& list, bool asCaption) {
  embed = false;
  if (list.empty()) return;
  std::string key, value;
  for (const std::string& line : list) {
    if (!textBoxSplit(line, key, value)) continue;
    if (!asCaption && key == "data") {
      data.clear();
      osText().memFromHex(data, value);
      embed = true;
    } else if (!asCaption && key == "filename") {
      setname(value);
    } else if (key == "caption") {
      data.clear();
      osText().memFromHex(data, value);
      embed = true;
    }
  }
}

void TrtfData::SaveToList(TStrings& list, bool asCaption) const {
  if (asCaption) {
    list.push_back("caption=" + osText().hexFromMem(data));
    return;
  }
  if (embed) {
    list.push_back("data=" + osText().hexFromMem(data));
    list.push_back("embed=yes");
  }
  if (!fname.empty())
    list.push_back("filename=" + (dir.empty() ? fname : osFiles().enToken(dir, fname)));
}

// ---------------------------------------------------------------- TrtfDraw

void TrtfDraw::prepare(double ppmm) {
  const double screen = osScreen().getppmm();
  rtf->zoom = screen > 0 && std::isfinite(ppmm) && ppmm > 0 ? ppmm / screen : 1.0;
  rtf->transparent = true;
  rtf->onTokens = onTokens;
}

void TrtfDraw::Draw(Tcanvas& canvas, const TRect& box, double ppmm) {
  if (box.bottom - box.top <= 0) return;
  prepare(ppmm);
  rtf->loadFromMem(data);
  hasTokens = rtf->hasTokens;
  rtf->Draw(canvas, box);
}

int32_t TrtfDraw::getHeight(Tcanvas& canvas, int32_t width, int32_t maxheight, double ppmm) {
  (void)canvas;
  prepare(ppmm);
  return rtf->getHeight(data, width, maxheight);
}

int32_t TrtfDraw::DrawAtBottom(Tcanvas& canvas, const TRect& box, double ppmm) {
  const int32_t h = getHeight(canvas, box.right - box.left, box.bottom - box.top, ppmm);
  TRect band = box;
  band.top = box.bottom - h;
  if (h > 0) rtf->Draw(canvas, band);
  return band.top;
}

} // namespace korvane
