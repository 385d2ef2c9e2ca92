// The rich-text edit control (see r_richEdit.h).
#include "page/model/ui/r_richEdit.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/vcl_types.h"

namespace korvane {

namespace {

// Bytes of the UTF-8 sequence a lead byte starts (a stray byte is one).
size_t richEditLen(unsigned char c) {
  return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
}

// The code points of a text, each as its bytes.
std::vector<std::string> richEditChars(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = std::min(richEditLen(static_cast<unsigned char>(s[i])), s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

TrtfRun richEditRun(const TrtfAttr& a) {
  TrtfRun r;
  r.font = a.font;
  r.halfPoints = a.halfPoints;
  r.bold = a.bold;
  r.italic = a.italic;
  r.underline = a.underline;
  r.colour = a.colour;
  return r;
}

TrtfAttr richEditAttr(const TrtfRun& r) {
  TrtfAttr a;
  a.font = r.font;
  a.halfPoints = r.halfPoints;
  a.bold = r.bold;
  a.italic = r.italic;
  a.underline = r.underline;
  a.colour = r.colour;
  return a;
}

constexpr int32_t richEditMargin = 3;                 // pixels left of the text
constexpr int32_t richEditSelectionColour = 0xF0D8B4; // light blue (0x00BBGGRR)

} // namespace

TrichEdit::TrichEdit(Tcontrol* owner) : Tcontrol(owner) {
  fmeasure = rtfPlatformMeasure();
  SetTabStop(true);
  defaults.font = osScreen().defFontName();
  fparas.emplace_back();
}

TrichEdit::~TrichEdit() = default;

int32_t TrichEdit::attrIndex(const TrtfAttr& a) {
  for (size_t i = 0; i < fattrs.size(); ++i)
    if (fattrs[i] == a) return int32_t(i);
  fattrs.push_back(a);
  return int32_t(fattrs.size()) - 1;
}

void TrichEdit::fromDoc(const TrtfDoc& d) {
  fparas.clear();
  fattrs.clear();
  for (const TrtfPara& p : d.paras) {
    Tpar q;
    q.fmt = p;
    q.fmt.runs.clear();
    for (const TrtfRun& r : p.runs) {
      TrtfAttr a = richEditAttr(r);
      if (a.font == d.defaultFont) a.font.clear();
      const int32_t ai = attrIndex(a);
      for (std::string& c : richEditChars(r.text)) q.chars.push_back(Tch{std::move(c), ai});
    }
    fparas.push_back(std::move(q));
  }
  if (fparas.empty()) fparas.emplace_back();
  fanchor = fcaret = 0;
  ftypingSet = false;
  ftop = 0;
}

void TrichEdit::appendRuns(TrtfPara& q, const std::vector<Tch>& cs, int32_t from, int32_t to,
                           bool withFontColour) const {
  int32_t last = -1;
  for (int32_t i = from; i < to; ++i) {
    const Tch& c = cs[size_t(i)];
    if (c.attr != last) {
      TrtfRun r = richEditRun(fattrs[size_t(c.attr)]);
      if (withFontColour && r.colour < 0 && fontColour > 0) r.colour = fontColour;
      q.runs.push_back(std::move(r));
      last = c.attr;
    }
    q.runs.back().text += c.s;
  }
}

void TrichEdit::splitParagraph(int32_t& para, int32_t& ch, const TrtfPara& fmt) {
  Tpar next;
  next.fmt = fmt;
  next.fmt.runs.clear();
  std::vector<Tch>& cs = fparas[size_t(para)].chars;
  next.chars.assign(cs.begin() + ch, cs.end());
  cs.erase(cs.begin() + ch, cs.end());
  fparas.insert(fparas.begin() + para + 1, std::move(next));
  ++para;
  ch = 0;
}

TrtfDoc TrichEdit::doc() const {
  TrtfDoc d;
  d.defaultFont = defaults.font;
  for (const Tpar& p : fparas) {
    TrtfPara q = p.fmt;
    q.runs.clear();
    appendRuns(q, p.chars, 0, int32_t(p.chars.size()), true);
    if (q.runs.empty()) {
      // An empty paragraph keeps the size of the text it would take.
      TrtfRun r = richEditRun(defaults);
      r.font.clear();
      q.runs.push_back(std::move(r));
    }
    d.paras.push_back(std::move(q));
  }
  return d;
}

std::string TrichEdit::rtf() const {
  return rtfWrite(doc());
}

bool TrichEdit::loadRtf(const std::string& bytes, std::string& why) {
  TrtfDoc d;
  if (!rtfRead(bytes, d, why)) return false;
  fromDoc(d);
  changed(false);
  return true;
}

void TrichEdit::loadText(const std::string& utf8) {
  TrtfAttr a = defaults;
  a.font.clear();
  fromDoc(rtfFromPlainText(utf8, std::string(), a.halfPoints));
  changed(false);
}

std::string TrichEdit::plainText() const {
  std::string s;
  for (size_t i = 0; i < fparas.size(); ++i) {
    if (i) s += '\n';
    for (const Tch& c : fparas[i].chars) s += c.s;
  }
  return s;
}

void TrichEdit::clear() {
  fparas.assign(1, Tpar());
  fattrs.clear();
  fanchor = fcaret = 0;
  ftypingSet = false;
  changed(false);
}

int32_t TrichEdit::paraBytes(int32_t para) const {
  int32_t n = 0;
  for (const Tch& c : fparas[size_t(para)].chars) n += int32_t(c.s.size());
  return n;
}

int32_t TrichEdit::paraStart(int32_t para) const {
  int32_t at = 0;
  for (int32_t p = 0; p < para; ++p) at += paraBytes(p) + 1;
  return at;
}

int32_t TrichEdit::length() const {
  return paraStart(int32_t(fparas.size()) - 1) + paraBytes(int32_t(fparas.size()) - 1);
}

void TrichEdit::locate(int32_t pos, int32_t& para, int32_t& ch) const {
  pos = std::max(0, pos);
  for (para = 0; para + 1 < int32_t(fparas.size()); ++para) {
    const int32_t n = paraBytes(para);
    if (pos <= n) break;
    pos -= n + 1;
  }
  const std::vector<Tch>& cs = fparas[size_t(para)].chars;
  int32_t at = 0;
  for (ch = 0; ch < int32_t(cs.size()); ++ch) {
    if (at + int32_t(cs[size_t(ch)].s.size()) > pos) break;
    at += int32_t(cs[size_t(ch)].s.size());
  }
}

int32_t TrichEdit::posOf(int32_t para, int32_t ch) const {
  int32_t at = paraStart(para);
  const std::vector<Tch>& cs = fparas[size_t(para)].chars;
  for (int32_t i = 0; i < ch && i < int32_t(cs.size()); ++i) at += int32_t(cs[size_t(i)].s.size());
  return at;
}

void TrichEdit::setSel(int32_t anchor, int32_t caret) {
  const int32_t n = length();
  int32_t p = 0, c = 0;
  locate(std::clamp(anchor, 0, n), p, c);
  fanchor = posOf(p, c);
  locate(std::clamp(caret, 0, n), p, c);
  fcaret = posOf(p, c);
  ftypingSet = false;
  fgoalX = -1;
  Invalidate();
  if (onSelChange) onSelChange(this);
}

std::string TrichEdit::selText() const {
  int32_t p0 = 0, c0 = 0, p1 = 0, c1 = 0;
  locate(selStart(), p0, c0);
  locate(selEnd(), p1, c1);
  std::string s;
  for (int32_t p = p0; p <= p1; ++p) {
    const std::vector<Tch>& cs = fparas[size_t(p)].chars;
    const int32_t from = p == p0 ? c0 : 0, to = p == p1 ? c1 : int32_t(cs.size());
    for (int32_t i = from; i < to; ++i) s += cs[size_t(i)].s;
    if (p < p1) s += '\n';
  }
  return s;
}

TrtfAttr TrichEdit::selAttr() const {
  if (ftypingSet && fanchor == fcaret) return ftyping;
  int32_t p = 0, c = 0;
  locate(selStart(), p, c);
  const std::vector<Tch>& cs = fparas[size_t(p)].chars;
  // The character after a selection's start; at a caret, the one before.
  if (fanchor == fcaret && c > 0) --c;
  if (cs.empty()) {
    TrtfAttr a = defaults;
    a.font.clear();
    return a;
  }
  return fattrs[size_t(cs[size_t(std::min<int32_t>(c, int32_t(cs.size()) - 1))].attr)];
}

void TrichEdit::deleteSelection() {
  if (fanchor == fcaret) return;
  int32_t p0 = 0, c0 = 0, p1 = 0, c1 = 0;
  locate(selStart(), p0, c0);
  locate(selEnd(), p1, c1);
  Tpar& first = fparas[size_t(p0)];
  std::vector<Tch> tail(fparas[size_t(p1)].chars.begin() + c1, fparas[size_t(p1)].chars.end());
  first.chars.erase(first.chars.begin() + c0, first.chars.end());
  first.chars.insert(first.chars.end(), tail.begin(), tail.end());
  fparas.erase(fparas.begin() + p0 + 1, fparas.begin() + p1 + 1);
  fanchor = fcaret = posOf(p0, c0);
}

void TrichEdit::insertText(const std::string& utf8) {
  const TrtfAttr a = selAttr();
  deleteSelection();
  const int32_t ai = attrIndex(a);
  int32_t p = 0, c = 0;
  locate(fcaret, p, c);
  const std::vector<std::string> chars = richEditChars(utf8);
  for (size_t i = 0; i < chars.size(); ++i) {
    const std::string& s = chars[i];
    if (s == "\r" || s == "\n") {
      if (s == "\r" && i + 1 < chars.size() && chars[i + 1] == "\n") ++i;
      splitParagraph(p, c, fparas[size_t(p)].fmt);
      continue;
    }
    const std::string put = s == "\v" ? std::string("\n") : s;
    if (put.size() == 1 && static_cast<unsigned char>(put[0]) < 0x20 && put != "\t" && put != "\n")
      continue;
    std::vector<Tch>& cs = fparas[size_t(p)].chars;
    cs.insert(cs.begin() + c, Tch{put, ai});
    ++c;
  }
  fanchor = fcaret = posOf(p, c);
  ftyping = a;
  ftypingSet = false;
  changed(true);
  scrollToCaret();
}

void TrichEdit::applyAttr(const std::function<void(TrtfAttr&)>& change) {
  if (fanchor == fcaret) {
    ftyping = selAttr();
    change(ftyping);
    ftypingSet = true;
    if (onChange) onChange(this);
    return;
  }
  int32_t p0 = 0, c0 = 0, p1 = 0, c1 = 0;
  locate(selStart(), p0, c0);
  locate(selEnd(), p1, c1);
  for (int32_t p = p0; p <= p1; ++p) {
    std::vector<Tch>& cs = fparas[size_t(p)].chars;
    const int32_t from = p == p0 ? c0 : 0, to = p == p1 ? c1 : int32_t(cs.size());
    for (int32_t i = from; i < to; ++i) {
      TrtfAttr a = fattrs[size_t(cs[size_t(i)].attr)];
      change(a);
      cs[size_t(i)].attr = attrIndex(a);
    }
  }
  changed(true);
}

TrtfPara TrichEdit::paraAt(int32_t pos) const {
  int32_t p = 0, c = 0;
  locate(pos, p, c);
  return fparas[size_t(p)].fmt;
}

void TrichEdit::applyPara(const std::function<void(TrtfPara&)>& change) {
  int32_t p0 = 0, c0 = 0, p1 = 0, c1 = 0;
  locate(selStart(), p0, c0);
  locate(selEnd(), p1, c1);
  for (int32_t p = p0; p <= p1; ++p) change(fparas[size_t(p)].fmt);
  changed(true);
}

void TrichEdit::changed(bool byUser) {
  fdirty = true;
  Invalidate();
  if (byUser && onChange) onChange(this);
}

double TrichEdit::pxPerTw() const {
  return osScreen().getppmm() * 25.4 / 1440.0;
}

void TrichEdit::ensureLayout() const {
  if (!fdirty) return;
  fdirty = false;
  fdoc = doc();
  const double w = std::max(1.0, (Width() - 2 * richEditMargin) / pxPerTw());
  flay.layout(fdoc, w, defaults.font.empty() ? osScreen().defFontName() : defaults.font, fmeasure);
}

int32_t TrichEdit::naturalHeight() const {
  ensureLayout();
  return int32_t(std::ceil(flay.height * pxPerTw())) + 2 * richEditMargin;
}

int32_t TrichEdit::lineOf(int32_t pos) const {
  ensureLayout();
  int32_t p = 0, c = 0;
  locate(pos, p, c);
  const int32_t off = pos - paraStart(p);
  int32_t best = -1;
  for (size_t i = 0; i < flay.lines.size(); ++i) {
    const TrtfLine& l = flay.lines[i];
    if (l.para != p) continue;
    best = int32_t(i);
    if (off < l.end) break;
  }
  return std::max(0, best);
}

double TrichEdit::xOf(int32_t line, int32_t pos) const {
  ensureLayout();
  if (line < 0 || line >= int32_t(flay.lines.size())) return 0;
  const TrtfLine& l = flay.lines[size_t(line)];
  const TrtfPara& para = fdoc.paras[size_t(l.para)];
  const int32_t off = pos - paraStart(l.para);
  if (l.pieces.empty()) {
    return para.align == 1 ? flay.width / 2 : para.align == 2 ? flay.width : 0;
  }
  double x = l.pieces.front().x;
  for (size_t k = 0; k < l.pieces.size(); ++k) {
    const TrtfPiece& pc = l.pieces[k];
    const TrtfRun& r = para.runs[size_t(pc.run)];
    const std::string& font = r.font.empty() ? flay.defaultFont : r.font;
    if (off < pc.at) {
      // Among the blanks before this piece.
      const double blank = fmeasure(r, " ", font).width;
      const double prevEnd = k ? l.pieces[k - 1].x + l.pieces[k - 1].width : pc.x;
      const int32_t prevAt = k ? l.pieces[k - 1].at + int32_t(l.pieces[k - 1].text.size()) : pc.at;
      return k ? std::min(pc.x, prevEnd + blank * (off - prevAt)) : pc.x;
    }
    if (off <= pc.at + int32_t(pc.text.size())) {
      const std::string prefix = pc.text.substr(0, size_t(off - pc.at));
      return pc.x + (prefix.empty() ? 0 : fmeasure(r, prefix, font).width);
    }
    x = pc.x + pc.width;
    if (k + 1 == l.pieces.size()) {
      const double blank = fmeasure(r, " ", font).width;
      const int32_t endAt = pc.at + int32_t(pc.text.size());
      return std::min(flay.width, x + blank * std::max(0, off - endAt));
    }
  }
  return x;
}

TRect TrichEdit::caretRect() const {
  ensureLayout();
  const double s = pxPerTw();
  if (flay.lines.empty()) return TRect{richEditMargin, richEditMargin, richEditMargin + 1, 20};
  const int32_t li = lineOf(fcaret);
  const TrtfLine& l = flay.lines[size_t(li)];
  const int32_t x = richEditMargin + int32_t(std::lround(xOf(li, fcaret) * s));
  const int32_t top = richEditMargin + int32_t(std::lround(l.top * s)) - ftop;
  return TRect{x, top, x + 1, top + std::max(1, int32_t(std::lround(l.height * s)))};
}

int32_t TrichEdit::posAt(int32_t x, int32_t y) const {
  ensureLayout();
  if (flay.lines.empty()) return 0;
  const double s = pxPerTw();
  const double ty = (y + ftop - richEditMargin) / s, tx = (x - richEditMargin) / s;
  size_t li = 0;
  while (li + 1 < flay.lines.size() && ty >= flay.lines[li].top + flay.lines[li].height) ++li;
  const TrtfLine& l = flay.lines[li];
  const int32_t start = paraStart(l.para);
  // The last position of a line that wraps or breaks is before its end.
  const bool lastOfPara = li + 1 == flay.lines.size() || flay.lines[li + 1].para != l.para;
  const int32_t endOff = lastOfPara ? l.end : std::max(l.first, l.end - 1);
  int32_t best = start + l.first;
  double bestD = 1e300;
  int32_t p = 0, c = 0;
  locate(start + l.first, p, c);
  const std::vector<Tch>& cs = fparas[size_t(p)].chars;
  int32_t off = l.first;
  for (int32_t i = c;; ++i) {
    const double d = std::fabs(xOf(int32_t(li), start + off) - tx);
    if (d < bestD) {
      bestD = d;
      best = start + off;
    }
    if (off >= endOff || i >= int32_t(cs.size())) break;
    off += int32_t(cs[size_t(i)].s.size());
  }
  return best;
}

void TrichEdit::moveCaret(int32_t to, bool extend) {
  const int32_t goal = fgoalX;
  setSel(extend ? fanchor : to, to);
  fgoalX = goal;
  scrollToCaret();
}

void TrichEdit::scrollToCaret() {
  const TRect r = caretRect();
  if (r.top < 0)
    ftop = std::max(0, ftop + r.top);
  else if (r.bottom > Height())
    ftop += r.bottom - Height();
  Invalidate();
}

void TrichEdit::copyToClipboard() {
  if (fanchor == fcaret) return;
  fcopied = selText();
  // The selection's own formatting, for a paste back into this control.
  int32_t p0 = 0, c0 = 0, p1 = 0, c1 = 0;
  locate(selStart(), p0, c0);
  locate(selEnd(), p1, c1);
  TrtfDoc part;
  part.defaultFont = defaults.font;
  for (int32_t p = p0; p <= p1; ++p) {
    TrtfPara q = fparas[size_t(p)].fmt;
    q.runs.clear();
    const std::vector<Tch>& cs = fparas[size_t(p)].chars;
    appendRuns(q, cs, p == p0 ? c0 : 0, p == p1 ? c1 : int32_t(cs.size()), false);
    part.paras.push_back(std::move(q));
  }
  fcopiedRtf = rtfWrite(part);
  Clipboard().SetAsText(fcopied);
}

void TrichEdit::paste() {
  const std::string text = Clipboard().AsText();
  if (text.empty()) return;
  TrtfDoc part;
  std::string why;
  if (text == fcopied && !fcopiedRtf.empty() && rtfRead(fcopiedRtf, part, why)) {
    deleteSelection();
    int32_t p = 0, c = 0;
    locate(fcaret, p, c);
    for (size_t pi = 0; pi < part.paras.size(); ++pi) {
      if (pi > 0)
        splitParagraph(p, c, part.paras[pi].runs.empty() ? fparas[size_t(p)].fmt : part.paras[pi]);
      for (const TrtfRun& r : part.paras[pi].runs) {
        TrtfAttr at = richEditAttr(r);
        if (at.font == part.defaultFont) at.font.clear();
        const int32_t ai = attrIndex(at);
        std::vector<Tch>& cs = fparas[size_t(p)].chars;
        for (std::string& ch : richEditChars(r.text)) {
          cs.insert(cs.begin() + c, Tch{std::move(ch), ai});
          ++c;
        }
      }
    }
    fanchor = fcaret = posOf(p, c);
    changed(true);
    scrollToCaret();
    return;
  }
  insertText(text);
}

void TrichEdit::Paint(Tcanvas& canvas) {
  ensureLayout();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clWhite;
  canvas.FillRect(ClientRect());
  const double s = pxPerTw();
  // The selection behind the text, line by line.
  if (fanchor != fcaret) {
    canvas.Brush.Color = TColor(richEditSelectionColour);
    const int32_t a = selStart(), b = selEnd();
    for (size_t li = 0; li < flay.lines.size(); ++li) {
      const TrtfLine& l = flay.lines[li];
      const int32_t start = paraStart(l.para) + l.first, end = paraStart(l.para) + l.end;
      const bool lastOfPara = li + 1 == flay.lines.size() || flay.lines[li + 1].para != l.para;
      // A paragraph mark inside the selection shows as a little room after the line.
      const int32_t stop = lastOfPara ? end + 1 : end;
      if (b <= start || a >= stop) continue;
      const double x0 = xOf(int32_t(li), std::max(a, start));
      const double x1 = b >= stop ? xOf(int32_t(li), end) + 120 : xOf(int32_t(li), b);
      const int32_t top = richEditMargin + int32_t(std::lround(l.top * s)) - ftop;
      const int32_t bottom = richEditMargin + int32_t(std::lround((l.top + l.height) * s)) - ftop;
      canvas.FillRect(TRect{richEditMargin + int32_t(std::lround(x0 * s)), top,
                            richEditMargin + int32_t(std::lround(x1 * s)), bottom});
    }
  }
  flay.draw(canvas, richEditMargin, richEditMargin - ftop, s, 0);
  if (ffocused) {
    const TRect r = caretRect();
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clBlack;
    canvas.FillRect(r);
  }
  canvas.Brush.Style = bsSolid;
}

void TrichEdit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  SetFocus();
  const int32_t pos = posAt(x, y);
  fdragging = true;
  setSel((shift & ssShift) ? fanchor : pos, pos);
}

void TrichEdit::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseMove(shift, x, y);
  if (!fdragging) return;
  const int32_t pos = posAt(x, y);
  if (pos != fcaret) setSel(fanchor, pos);
}

void TrichEdit::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseUp(button, shift, x, y);
  fdragging = false;
}

bool TrichEdit::MouseWheel(TShiftState, int32_t delta, TPoint) {
  const int32_t most = std::max(0, naturalHeight() - Height());
  ftop = std::clamp(ftop - delta / 4, 0, most);
  Invalidate();
  return true;
}

void TrichEdit::KeyDown(uint16_t& key, TShiftState shift) {
  const bool ext = (shift & ssShift) != 0, ctrl = (shift & ssCtrl) != 0;
  int32_t p = 0, c = 0;
  locate(fcaret, p, c);
  const std::vector<Tch>& cs = fparas[size_t(p)].chars;
  const double s = pxPerTw();
  auto lineMove = [&](int32_t by) {
    const int32_t li = lineOf(fcaret);
    const int32_t to = li + by;
    if (to < 0 || to >= int32_t(flay.lines.size())) return;
    if (fgoalX < 0) fgoalX = caretRect().left;
    const TrtfLine& l = flay.lines[size_t(to)];
    const int32_t y = richEditMargin + int32_t(std::lround((l.top + l.height / 2) * s)) - ftop;
    const int32_t goal = fgoalX;
    moveCaret(posAt(goal, y), ext);
    fgoalX = goal;
  };
  switch (key) {
  case VK_LEFT:
    if (fanchor != fcaret && !ext)
      moveCaret(selStart(), false);
    else if (c > 0)
      moveCaret(fcaret - int32_t(cs[size_t(c - 1)].s.size()), ext);
    else if (p > 0)
      moveCaret(fcaret - 1, ext);
    break;
  case VK_RIGHT:
    if (fanchor != fcaret && !ext)
      moveCaret(selEnd(), false);
    else if (c < int32_t(cs.size()))
      moveCaret(fcaret + int32_t(cs[size_t(c)].s.size()), ext);
    else if (p + 1 < int32_t(fparas.size()))
      moveCaret(fcaret + 1, ext);
    break;
  case VK_UP:
    lineMove(-1);
    break;
  case VK_DOWN:
    lineMove(1);
    break;
  case VK_HOME: {
    if (ctrl) {
      moveCaret(0, ext);
      break;
    }
    const TrtfLine& l = flay.lines[size_t(lineOf(fcaret))];
    moveCaret(paraStart(l.para) + l.first, ext);
    break;
  }
  case VK_END: {
    if (ctrl) {
      moveCaret(length(), ext);
      break;
    }
    const int32_t li = lineOf(fcaret);
    const TrtfLine& l = flay.lines[size_t(li)];
    const bool lastOfPara =
        li + 1 == int32_t(flay.lines.size()) || flay.lines[size_t(li) + 1].para != l.para;
    moveCaret(paraStart(l.para) + (lastOfPara ? l.end : std::max(l.first, l.end - 1)), ext);
    break;
  }
  case VK_BACK:
    if (fanchor == fcaret && fcaret > 0) {
      fanchor = c > 0 ? fcaret - int32_t(cs[size_t(c - 1)].s.size()) : fcaret - 1;
    }
    if (fanchor != fcaret) {
      deleteSelection();
      changed(true);
      scrollToCaret();
    }
    break;
  case VK_DELETE:
    if (fanchor == fcaret) {
      if (c < int32_t(cs.size()))
        fanchor = fcaret + int32_t(cs[size_t(c)].s.size());
      else if (p + 1 < int32_t(fparas.size()))
        fanchor = fcaret + 1;
    }
    if (fanchor != fcaret) {
      deleteSelection();
      changed(true);
    }
    break;
  case VK_RETURN:
    insertText(ext ? "\v" : "\n");
    break;
  case VK_TAB:
    if (ctrl) return Tcontrol::KeyDown(key, shift);
    insertText("\t");
    break;
  default:
    if (ctrl) {
      if (key == 'A') {
        setSel(0, length());
      } else if (key == 'C') {
        copyToClipboard();
      } else if (key == 'X') {
        copyToClipboard();
        if (fanchor != fcaret) {
          deleteSelection();
          changed(true);
        }
      } else if (key == 'V') {
        paste();
      } else if (key == 'B' || key == 'I' || key == 'U') {
        const TrtfAttr now = selAttr();
        applyAttr([&](TrtfAttr& a) {
          if (key == 'B') a.bold = !now.bold;
          if (key == 'I') a.italic = !now.italic;
          if (key == 'U') a.underline = !now.underline;
        });
        if (onSelChange) onSelChange(this);
      } else {
        return Tcontrol::KeyDown(key, shift);
      }
      key = 0;
      return;
    }
    return Tcontrol::KeyDown(key, shift);
  }
  key = 0;
}

void TrichEdit::TextInput(const std::string& text) {
  std::string keep;
  for (char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x20) keep += ch;
  if (!keep.empty()) insertText(keep);
}

void TrichEdit::Resize() {
  Tcontrol::Resize();
  fdirty = true;
  Invalidate();
}

void TrichEdit::DoEnter() {
  Tcontrol::DoEnter();
  ffocused = true;
  Invalidate();
}

void TrichEdit::DoExit() {
  Tcontrol::DoExit();
  ffocused = false;
  fdragging = false;
  Invalidate();
}

} // namespace korvane
