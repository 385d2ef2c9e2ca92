// Laying out and drawing the program's rich text.
// Operations: TrtfLayout::layout, TrtfLayout::draw, TrtfLine::text.
//
// Lines break greedily at blanks: a word joins the line when the line's
// width with the blanks before it and the word stays within the layout
// width; a word wider than the width stands alone on its line. Words are
// measured at one pixel per twip, so the breaks do not depend on the
// resolution the document is later drawn at. Line heights are the largest
// ascent plus descent of the line's runs, or the paragraph's exact, least
// or multiple spacing.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "page/model/r_rtf.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

namespace {

TfontStyles rtfLayStyle(const TrtfRun& r) {
  TfontStyles st = 0;
  if (r.bold) st |= fsBold;
  if (r.italic) st |= fsItalic;
  return st;
}

// The platform's fonts at one pixel per twip, with the widths of words
// kept for the rest of the layout.
class TrtfLayMeasurer {
public:
  TrtfLayMeasurer() : dib(4, 4, 24), canvas(&dib) {}
  TrtfMetrics measure(const TrtfRun& r, const std::string& text, const std::string& font) {
    const bool newFace = !lastFace || font != lastFont;
    if (newFace || r.halfPoints != lastHp || r.bold != lastBold || r.italic != lastItalic) {
      if (newFace) {
        auto at = cache.find(font); // looked up without copying the name
        if (at == cache.end()) at = cache.emplace(font, Tface()).first;
        lastFace = &at->second;
        lastFont = font;
      }
      lastHp = r.halfPoints;
      lastBold = r.bold;
      lastItalic = r.italic;
      last = &(*lastFace)[int64_t(r.halfPoints) * 4 + (r.bold ? 2 : 0) + (r.italic ? 1 : 0)];
      if (!last->measured) {
        select(r, font);
        TtextMetric tm;
        if (canvas.Handle() && canvas.Handle()->GetTextMetrics(tm)) {
          last->ascent = tm.tmAscent;
          last->descent = tm.tmDescent;
        } else {
          last->ascent = r.halfPoints * 10 * 0.9;
          last->descent = r.halfPoints * 10 * 0.25;
        }
        last->measured = true;
      }
    }
    TrtfMetrics m;
    m.ascent = last->ascent;
    m.descent = last->descent;
    if (!text.empty()) m.width = widthOf(r, font, text);
    return m;
  }

private:
  struct Tentry {
    bool measured = false;
    double ascent = 0, descent = 0;
    std::array<int32_t, 128> ascii; // advance of each ASCII character; INT32_MIN not yet measured
    std::unordered_map<std::string, int32_t> widths; // words holding other characters
    Tentry() { ascii.fill(INT32_MIN); }
  };
  // A text's width is the sum of its characters' advances (the platform
  // does not kern), so ASCII words are summed from the advances of their
  // characters, each measured once; other words are measured whole, once.
  int32_t widthOf(const TrtfRun& r, const std::string& font, const std::string& text) {
    int64_t x = 0;
    for (const char ch : text) {
      const uint8_t c = uint8_t(ch);
      if (c >= 0x80) {
        auto it = last->widths.find(text);
        if (it == last->widths.end()) {
          select(r, font);
          it = last->widths.emplace(text, canvas.TextWidth(text)).first;
        }
        return it->second;
      }
      int32_t& a = last->ascii[c];
      if (a == INT32_MIN) {
        select(r, font);
        a = canvas.TextWidth(std::string(1, ch));
      }
      x = std::clamp<int64_t>(x + a, INT32_MIN, INT32_MAX);
    }
    return int32_t(x);
  }
  using Tkey = std::tuple<std::string, int32_t, bool, bool>;
  // The canvas font becomes the run's (only when it is not already).
  void select(const TrtfRun& r, const std::string& font) {
    if (std::tie(font, r.halfPoints, r.bold, r.italic) == fselected) return;
    fselected = std::make_tuple(font, r.halfPoints, r.bold, r.italic);
    canvas.Font.Name = font;
    canvas.Font.Height = -std::max(1, r.halfPoints * 10);
    canvas.Font.Style = rtfLayStyle(r);
    canvas.applyFont();
  }
  TdibSection dib;
  Tcanvas canvas;
  Tkey fselected{"", -1, false, false};
  // Entries by face, then by size and style (nodes stay where they are).
  using Tface = std::unordered_map<int64_t, Tentry>;
  std::map<std::string, Tface, std::less<>> cache;
  Tface* lastFace = nullptr;
  Tentry* last = nullptr;
  std::string lastFont;
  int32_t lastHp = -1;
  bool lastBold = false, lastItalic = false;
};

struct TrtfLayToken {
  int32_t kind = 0; // 0 word, 1 blank, 2 line break
  // A word's parts, x from the word's start: [first, last) of the
  // paragraph's piece store.
  size_t first = 0, last = 0;
  double width = 0;
  int32_t at = 0; // first byte in the paragraph's text
};

} // namespace

TrtfMeasure rtfPlatformMeasure() {
  auto m = std::make_shared<TrtfLayMeasurer>();
  return [m](const TrtfRun& r, const std::string& t, const std::string& f) {
    return m->measure(r, t, f);
  };
}

std::string TrtfLine::text() const {
  std::string s;
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (k && pieces[k].x > pieces[k - 1].x + pieces[k - 1].width + 0.5) s += ' ';
    s += pieces[k].text;
  }
  return s;
}

namespace {

// A run's measures within one paragraph's layout: its line metrics and the
// width of its blank, each taken once.
struct TrtfRunMeasures {
  bool metrics = false, blank = false;
  double ascent = 0, descent = 0, blankWidth = 0;
};

// The layout's body, over any measure: the platform's measurer is called
// directly, a given measure through its function.
template <class M> void rtfLayOut(TrtfLayout& lay, const TrtfDoc& d, M&& measure) {
  const double width = lay.width;
  const std::string& defaultFont = lay.defaultFont;
  auto fontOf = [&](const TrtfRun& r) -> const std::string& {
    return r.font.empty() ? defaultFont : r.font;
  };
  static const std::string blank(" "), none;
  std::vector<TrtfLayToken> toks;
  std::vector<TrtfPiece> store; // the pieces of the paragraph's words
  std::vector<TrtfRunMeasures> runm;
  auto metricsOf = [&](size_t ri, const TrtfRun& r) -> const TrtfRunMeasures& {
    TrtfRunMeasures& m = runm[ri];
    if (!m.metrics) {
      const TrtfMetrics t = measure(r, none, fontOf(r));
      m.ascent = t.ascent;
      m.descent = t.descent;
      m.metrics = true;
    }
    return m;
  };
  double y = 0;
  for (size_t pi = 0; pi < d.paras.size(); ++pi) {
    const TrtfPara& p = d.paras[pi];
    // Tokens of the paragraph.
    toks.clear();
    store.clear();
    runm.assign(p.runs.size(), TrtfRunMeasures());
    bool inWord = false;
    int32_t runAt = 0; // the run's first byte in the paragraph's text
    for (size_t ri = 0; ri < p.runs.size(); runAt += int32_t(p.runs[ri].text.size()), ++ri) {
      const TrtfRun& r = p.runs[ri];
      size_t k = 0;
      while (k < r.text.size()) {
        const char c = r.text[k];
        if (c == ' ' || c == '\t' || c == '\n') {
          TrtfLayToken t;
          t.kind = c == '\n' ? 2 : 1;
          t.at = runAt + int32_t(k);
          if (t.kind == 1) {
            TrtfRunMeasures& m = runm[ri];
            if (!m.blank) {
              m.blankWidth = measure(r, blank, fontOf(r)).width;
              m.blank = true;
            }
            t.width = m.blankWidth * (c == '\t' ? 4 : 1);
          }
          toks.push_back(t);
          inWord = false;
          ++k;
          continue;
        }
        size_t e = k;
        while (e < r.text.size() && r.text[e] != ' ' && r.text[e] != '\t' && r.text[e] != '\n') ++e;
        std::string part = r.text.substr(k, e - k);
        const double w = measure(r, part, fontOf(r)).width;
        if (!inWord) {
          TrtfLayToken t;
          t.at = runAt + int32_t(k);
          t.first = t.last = store.size();
          toks.push_back(t);
          inWord = true;
        }
        TrtfLayToken& t = toks.back();
        store.push_back(TrtfPiece{int32_t(ri), std::move(part), t.width, w, runAt + int32_t(k)});
        t.last = store.size();
        t.width += w;
        k = e;
      }
    }
    y += p.sb;
    // Lines.
    struct Pending {
      TrtfLine line;
      double used = 0; // width up to the end of the last word
      int32_t words = 0;
      bool hardEnd = false; // ended by a line break
      size_t from = 0;      // the line's pieces in the store: from the first word's
    };
    std::vector<Pending> plines;
    Pending cur;
    double blanks = 0;
    bool wrapped = false;
    size_t stored = 0; // the store's pieces placed on lines so far
    // `next`: the first byte of the line that follows.
    auto finish = [&](bool hard, int32_t next) {
      cur.hardEnd = hard;
      // A line's words are consecutive, and so are their pieces in the store.
      cur.line.pieces.assign(std::make_move_iterator(store.begin() + ptrdiff_t(cur.from)),
                             std::make_move_iterator(store.begin() + ptrdiff_t(stored)));
      plines.push_back(std::move(cur));
      cur = Pending();
      cur.line.first = next;
      cur.from = stored;
      blanks = 0;
    };
    for (TrtfLayToken& t : toks) {
      if (t.kind == 2) {
        finish(true, t.at + 1);
        wrapped = false;
      } else if (t.kind == 1) {
        if (!(wrapped && cur.words == 0)) blanks += t.width;
      } else {
        if (cur.words > 0 && cur.used + blanks + t.width > width) {
          finish(false, t.at);
          wrapped = true;
        }
        const double x0 = cur.used + (cur.words > 0 || !wrapped ? blanks : 0);
        for (size_t q = t.first; q < t.last; ++q) store[q].x += x0;
        stored = t.last;
        cur.used = x0 + t.width;
        ++cur.words;
        blanks = 0;
      }
    }
    finish(true, runAt);
    for (size_t li = 0; li < plines.size(); ++li)
      plines[li].line.end = li + 1 < plines.size() ? plines[li + 1].line.first : runAt;
    const TrtfRun dummy;
    for (size_t li = 0; li < plines.size(); ++li) {
      Pending& pl = plines[li];
      TrtfLine& line = pl.line;
      line.para = int32_t(pi);
      double asc = 0, desc = 0;
      if (line.pieces.empty()) {
        if (p.runs.empty()) {
          const TrtfMetrics m = measure(dummy, none, fontOf(dummy));
          asc = m.ascent;
          desc = m.descent;
        } else {
          const TrtfRunMeasures& m = metricsOf(0, p.runs.front());
          asc = m.ascent;
          desc = m.descent;
        }
      }
      for (const TrtfPiece& pc : line.pieces) {
        const TrtfRunMeasures& m = metricsOf(size_t(pc.run), p.runs[size_t(pc.run)]);
        asc = std::max(asc, m.ascent);
        desc = std::max(desc, m.descent);
      }
      const double nat = std::max(1.0, asc + desc);
      double h = nat;
      if (p.sl < 0)
        h = -p.sl;
      else if (p.sl > 0 && p.slmult)
        h = nat * p.sl / 240.0;
      else if (p.sl > 0)
        h = std::max(nat, double(p.sl));
      line.height = h;
      line.baseline = h >= nat ? asc : asc * h / nat;
      line.top = y;
      y += h;
      // Alignment.
      const double extra = width - pl.used;
      if (p.align == 1 || p.align == 2) {
        const double dx = p.align == 1 ? extra / 2 : extra;
        for (TrtfPiece& pc : line.pieces) pc.x += dx;
      } else if (p.align == 3 && !pl.hardEnd && pl.words > 1 && extra > 0) {
        // Spread the room over the gaps between words; the pieces of one
        // word keep together.
        int32_t word = 0;
        for (size_t k = 0; k < line.pieces.size(); ++k) {
          if (k > 0 && line.pieces[k].x > line.pieces[k - 1].x + line.pieces[k - 1].width + 1e-9)
            ++word;
          line.pieces[k].x += extra * word / (pl.words - 1);
        }
      }
      lay.lines.push_back(std::move(line));
    }
    y += p.sa;
  }
  lay.height = y;
}

} // namespace

void TrtfLayout::layout(const TrtfDoc& d, double widthTw, const std::string& defFont,
                        const TrtfMeasure& given) {
  doc = &d;
  defaultFont = d.defaultFont.empty() ? defFont : d.defaultFont;
  lines.clear();
  width = std::max(1.0, widthTw);
  height = 0;
  if (given) {
    rtfLayOut(*this, d, given);
  } else {
    TrtfLayMeasurer m;
    rtfLayOut(*this, d, [&m](const TrtfRun& r, const std::string& t, const std::string& f) {
      return m.measure(r, t, f);
    });
  }
}

void TrtfLayout::draw(Tcanvas& canvas, int32_t left, int32_t top, double pxPerTw,
                      double heightTw) const {
  if (!doc || !std::isfinite(pxPerTw) || pxPerTw <= 0) return;
  canvas.Brush.Style = bsClear;
  Tdc* dc = canvas.Handle();
  const uint32_t oldAlign = dc ? dc->SetTextAlign(TA_BASELINE) : 0;
  for (const TrtfLine& line : lines) {
    if (heightTw > 0 && line.top + line.height > heightTw + 0.5) break;
    const double by = top + (line.top + line.baseline) * pxPerTw;
    if (!std::isfinite(by) || std::fabs(by) > 1e8) break;
    for (const TrtfPiece& pc : line.pieces) {
      if (pc.text.empty()) continue;
      const TrtfRun& r = doc->paras[size_t(line.para)].runs[size_t(pc.run)];
      const double hpx = r.halfPoints * 10 * pxPerTw;
      if (hpx < 0.5 || hpx > 1e6) continue;
      canvas.Font.Name = r.font.empty() ? defaultFont : r.font;
      canvas.Font.Height = -std::max(1, int32_t(std::lround(hpx)));
      TfontStyles st = rtfLayStyle(r);
      if (r.underline) st |= fsUnderline;
      canvas.Font.Style = st;
      canvas.Font.Color = TColor(r.colour < 0 ? 0 : r.colour);
      const double x = left + pc.x * pxPerTw;
      if (!std::isfinite(x) || std::fabs(x) > 1e8) continue;
      canvas.TextOut(int32_t(std::lround(x)), int32_t(std::lround(by)), pc.text);
    }
  }
  if (dc) dc->SetTextAlign(oldAlign);
}

} // namespace korvane
