// TCustomEdit, TEdit and TMemo: text as code points, caret and selection,
// keys, typed text and input-method composition, the clipboard, one-step
// undo, row layout with wrapping, scrolling and painting.
#include "platform/vcl/vcl_internal.h"

#include <algorithm>

#include "platform/vcl/clipboard.h"
#include "platform/vcl/stdctrls.h"

namespace korvane {

namespace {

constexpr TColor kEdBorder = 0x7A7A7A;
constexpr int32_t kEdPad = 2; // pixels between the border and the text

std::u32string edFromUtf8(const std::string& s) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + size_t(len) <= n;
    for (int k = 1; ok && k < len; ++k) ok = (p[i + size_t(k)] & 0xC0) == 0x80;
    if (!ok) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    char32_t cp = len == 1   ? c
                  : len == 2 ? char32_t(c & 0x1F)
                  : len == 3 ? char32_t(c & 0x0F)
                             : char32_t(c & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (p[i + size_t(k)] & 0x3F);
    out += cp;
    i += size_t(len);
  }
  return out;
}

std::string edToUtf8(const std::u32string& s, size_t from = 0,
                     size_t count = std::u32string::npos) {
  std::string out;
  const size_t end = count == std::u32string::npos ? s.size() : std::min(s.size(), from + count);
  for (size_t i = from; i < end; ++i) {
    char32_t cp = s[i];
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Line breaks CR LF, CR and LF become one LF.
std::u32string edNormalise(const std::u32string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == U'\r') {
      out += U'\n';
      if (i + 1 < s.size() && s[i + 1] == U'\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool edWordChar(char32_t c) {
  return c == U'_' || (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') ||
         (c >= U'a' && c <= U'z') || c >= 0xC0;
}

// A canvas for measuring text in a font, kept for the process.
Tcanvas& edMeasure(const TcanvasFont& font) {
  static TdibSection bm(1, 1, 32);
  static Tcanvas c(&bm);
  c.Font = font;
  return c;
}

} // namespace

// ---------------------------------------------------------------------------

TCustomEdit::TCustomEdit(Tcontrol* parent, bool multiLine)
    : Tcontrol(parent), fmultiLine(multiLine) {
  SetColor(0xFFFFFF);
  SetTabStop(true);
  SetCursor(crIBeam);
  Font.Name = "DejaVu Sans";
  Font.SetSize(8);
  Font.Color = clBlack;
}

TCustomEdit::~TCustomEdit() = default;

std::string TCustomEdit::Text() const {
  if (!fmultiLine) return edToUtf8(ftext);
  std::u32string crlf;
  crlf.reserve(ftext.size() + 16);
  for (char32_t c : ftext) {
    if (c == U'\n') crlf += U'\r';
    crlf += c;
  }
  return edToUtf8(crlf);
}

void TCustomEdit::SetText(const std::string& utf8) {
  std::u32string t = edNormalise(edFromUtf8(utf8));
  if (!fmultiLine) t.erase(std::remove(t.begin(), t.end(), U'\n'), t.end());
  const bool differs = t != ftext;
  ftext = std::move(t);
  fcaret = fanchor = 0;
  fhasUndo = false;
  ftopRow = 0;
  fscrollX = 0;
  textChanged();
  if (differs && onChange) onChange(*this);
}

int32_t TCustomEdit::SelStart() const {
  return std::min(fcaret, fanchor);
}
int32_t TCustomEdit::SelLength() const {
  return std::abs(fcaret - fanchor);
}

void TCustomEdit::Select(int32_t anchor, int32_t caret) {
  const int32_t n = Length();
  fanchor = std::clamp(anchor, 0, n);
  fcaret = std::clamp(caret, 0, n);
  fgoalX = -1;
  ensureCaretVisible();
  Invalidate();
  tellInputMethod();
}

void TCustomEdit::SetSelStart(int32_t pos) {
  Select(pos, pos);
}
void TCustomEdit::SetSelLength(int32_t len) {
  const int32_t s = SelStart();
  Select(s, s + std::max(len, 0));
}
void TCustomEdit::SelectAll() {
  Select(0, Length());
}

std::string TCustomEdit::SelText() const {
  std::u32string s = ftext.substr(size_t(SelStart()), size_t(SelLength()));
  if (fmultiLine) {
    std::u32string crlf;
    for (char32_t c : s) {
      if (c == U'\n') crlf += U'\r';
      crlf += c;
    }
    s = std::move(crlf);
  }
  return edToUtf8(s);
}

void TCustomEdit::SetSelText(const std::string& utf8) {
  std::u32string t = edNormalise(edFromUtf8(utf8));
  if (!fmultiLine) t.erase(std::remove(t.begin(), t.end(), U'\n'), t.end());
  replaceRange(SelStart(), SelStart() + SelLength(), t);
}

void TCustomEdit::replaceRange(int32_t from, int32_t to, const std::u32string& with0) {
  std::u32string with = with0;
  if (MaxLength > 0) {
    const int32_t room = MaxLength - (Length() - (to - from));
    if (room < int32_t(with.size())) with.resize(size_t(std::max(room, 0)));
  }
  if (from == to && with.empty()) return;
  fundoText = ftext;
  fundoCaret = fcaret;
  fhasUndo = true;
  ftext.replace(size_t(from), size_t(to - from), with);
  fcaret = fanchor = from + int32_t(with.size());
  fgoalX = -1;
  textChanged();
  ensureCaretVisible();
  tellInputMethod();
  if (onChange) onChange(*this);
}

void TCustomEdit::textChanged() {
  frowsValid = false;
  layout();
  Invalidate();
}

void TCustomEdit::Undo() {
  if (!fhasUndo) return;
  std::u32string now = ftext;
  const int32_t nowCaret = fcaret;
  ftext = fundoText;
  fcaret = fanchor = std::clamp(fundoCaret, 0, Length());
  fundoText = std::move(now);
  fundoCaret = nowCaret;
  textChanged();
  ensureCaretVisible();
  if (onChange) onChange(*this);
}

void TCustomEdit::SetReadOnly(bool v) {
  freadOnly = v;
  Invalidate();
}

std::string TCustomEdit::shownText(int32_t from, int32_t count) const {
  if (PasswordChar == 0) return edToUtf8(ftext, size_t(from), size_t(count));
  return edToUtf8(std::u32string(size_t(std::max(0, count)), PasswordChar), 0,
                  size_t(std::max(0, count)));
}

void TCustomEdit::CopyToClipboard() {
  if (PasswordChar != 0) return; // a masked text never leaves the box
  if (SelLength() > 0) Clipboard().SetAsText(SelText());
}

void TCustomEdit::CutToClipboard() {
  if (freadOnly || SelLength() == 0) return;
  CopyToClipboard();
  replaceRange(SelStart(), SelStart() + SelLength(), U"");
}

void TCustomEdit::PasteFromClipboard() {
  if (freadOnly) return;
  std::u32string t = edNormalise(edFromUtf8(Clipboard().AsText()));
  if (!fmultiLine) {
    const size_t nl = t.find(U'\n');
    if (nl != std::u32string::npos) t.resize(nl);
  }
  const HWND self = Handle();
  if (!t.empty()) replaceRange(SelStart(), SelStart() + SelLength(), t);
  if (Tcontrol::FromHandle(self) == this && onPaste) onPaste(*this);
}

bool TCustomEdit::insertTyped(const std::u32string& chars) {
  std::u32string keep;
  const HWND self = Handle();
  for (char32_t c : chars) {
    if (onKeyPress) {
      onKeyPress(*this, c);
      if (Tcontrol::FromHandle(self) != this) return false;
    }
    if (c == 0 || c == U'\b' || c == 0x7F) continue;
    if (c == U'\r' || c == U'\n') {
      if (!fmultiLine) continue;
      c = U'\n';
    } else if (c < 0x20 && c != U'\t') {
      continue;
    }
    keep += c;
  }
  if (keep.empty() || freadOnly) return false;
  replaceRange(SelStart(), SelStart() + SelLength(), keep);
  return true;
}

void TCustomEdit::TextInput(const std::string& text) {
  Tcontrol::TextInput(text);
  insertTyped(edFromUtf8(text));
}

void TCustomEdit::ImeComposition(const std::string& text, bool result) {
  fcomposition.clear();
  fcompositionUtf8.clear();
  if (result) {
    // The commit goes in whole: one change, one notice.
    insertTyped(edFromUtf8(text));
  } else {
    fcomposition = edFromUtf8(text);
    fcompositionUtf8 = text;
  }
  Invalidate();
  tellInputMethod();
}

// ---- layout ----

int32_t TCustomEdit::lineHeight() const {
  return std::max(edMeasure(Font).TextHeight("Ay"), 1);
}

TRect TCustomEdit::textArea() const {
  const int32_t b = (Border ? 1 : 0) + kEdPad;
  int32_t right = Width() - b;
  if (fvscroll && fvscroll->Visible()) right = fvscroll->Left() - kEdPad;
  return {b, b, std::max(right, b), std::max(Height() - b, b)};
}

const std::vector<TCustomEdit::Row>& TCustomEdit::rows() const {
  if (frowsValid) return frows;
  frows.clear();
  if (!fmultiLine) {
    frows.push_back({0, Length()});
    frowsValid = true;
    return frows;
  }
  Tcanvas& c = edMeasure(Font);
  const int32_t width = textArea().width();
  int32_t start = 0;
  const int32_t n = Length();
  for (;;) {
    int32_t end = start;
    while (end < n && ftext[size_t(end)] != U'\n') ++end;
    // Lines wider than the box break after the last blank that fits, else
    // at the last character that fits.
    int32_t rowStart = start;
    while (fwordWrap && width > 0 && rowStart < end) {
      int32_t fit = rowStart;
      int32_t lastBreak = -1;
      while (fit < end) {
        const int32_t w =
            c.TextWidth(edToUtf8(ftext, size_t(rowStart), size_t(fit + 1 - rowStart)));
        if (w > width) break;
        if (ftext[size_t(fit)] == U' ') lastBreak = fit + 1;
        ++fit;
      }
      if (fit >= end) break;
      int32_t cut = lastBreak > rowStart ? lastBreak : std::max(fit, rowStart + 1);
      frows.push_back({rowStart, cut - rowStart});
      rowStart = cut;
    }
    frows.push_back({rowStart, end - rowStart});
    if (end >= n) break;
    start = end + 1;
  }
  frowsValid = true;
  return frows;
}

int32_t TCustomEdit::rowOf(int32_t index) const {
  const auto& r = rows();
  for (size_t i = 0; i < r.size(); ++i) {
    const int32_t end = r[i].start + r[i].length;
    const bool last = i + 1 == r.size();
    // A position at a wrap point belongs to the next row.
    if (index < end || (index == end && (last || r[i + 1].start != end))) return int32_t(i);
  }
  return int32_t(r.size()) - 1;
}

int32_t TCustomEdit::textX(int32_t row, int32_t index) const {
  const auto& r = rows();
  if (row < 0 || row >= int32_t(r.size())) return 0;
  const int32_t k = std::clamp(index - r[size_t(row)].start, 0, r[size_t(row)].length);
  return edMeasure(Font).TextWidth(shownText(r[size_t(row)].start, k));
}

void TCustomEdit::layout() {
  rows();
}

void TCustomEdit::Resize() {
  textChanged();
  ensureCaretVisible();
  Tcontrol::Resize();
}

TRect TCustomEdit::CaretRect() const {
  const TRect a = textArea();
  const int32_t row = rowOf(fcaret);
  const int32_t lh = lineHeight();
  const int32_t x = a.left + textX(row, fcaret) - fscrollX;
  const int32_t y = fmultiLine ? a.top + (row - ftopRow) * lh : a.top + (a.height() - lh) / 2;
  return {x, y, x + 1, y + lh};
}

int32_t TCustomEdit::IndexAtPos(TPoint p) const {
  const TRect a = textArea();
  const auto& r = rows();
  const int32_t lh = lineHeight();
  int32_t row = fmultiLine ? ftopRow + (p.y - a.top) / lh - (p.y < a.top ? 1 : 0) : 0;
  row = std::clamp(row, 0, int32_t(r.size()) - 1);
  const Row& rw = r[size_t(row)];
  const int32_t x = p.x - a.left + fscrollX;
  Tcanvas& c = edMeasure(Font);
  int32_t prev = 0;
  for (int32_t k = 1; k <= rw.length; ++k) {
    const int32_t w = c.TextWidth(shownText(rw.start, k));
    if (x < (prev + w) / 2) return rw.start + k - 1;
    prev = w;
  }
  return rw.start + rw.length;
}

void TCustomEdit::ensureCaretVisible() {
  const TRect a = textArea();
  if (!fmultiLine) {
    const int32_t x = textX(0, fcaret);
    if (x - fscrollX > a.width() - 1) fscrollX = x - a.width() + 1;
    if (x < fscrollX) fscrollX = x;
    fscrollX = std::max(fscrollX, 0);
    return;
  }
  const int32_t lh = lineHeight();
  const int32_t visible = std::max(a.height() / lh, 1);
  const int32_t row = rowOf(fcaret);
  if (!fwordWrap) {
    // Unwrapped lines scroll sideways to keep the caret in view.
    const int32_t x = textX(row, fcaret);
    const int32_t oldX = fscrollX;
    if (x - fscrollX > a.width() - 1) fscrollX = x - a.width() + 1;
    if (x < fscrollX) fscrollX = x;
    fscrollX = std::max(fscrollX, 0);
    if (fscrollX != oldX) Invalidate();
  } else {
    fscrollX = 0;
  }
  const int32_t old = ftopRow;
  if (row < ftopRow) ftopRow = row;
  if (row >= ftopRow + visible) ftopRow = row - visible + 1;
  ftopRow = std::clamp(ftopRow, 0, std::max(int32_t(rows().size()) - 1, 0));
  if (ftopRow != old) {
    Invalidate();
    topRowChanged();
  }
}

void TCustomEdit::tellInputMethod() const {
  if (Focused()) SetTextInputRect(*this, CaretRect());
}

// ---- input ----

void TCustomEdit::moveCaret(int32_t to, bool extend) {
  const int32_t keepGoal = fgoalX;
  Select(extend ? fanchor : to, to);
  fgoalX = keepGoal;
}

void TCustomEdit::KeyDown(uint16_t& key, TShiftState shift) {
  Tcontrol::KeyDown(key, shift);
  const bool ext = shift & ssShift, ctrl = shift & ssCtrl;
  const int32_t n = Length();
  auto rowStartEnd = [&](bool end) {
    const auto& r = rows();
    const Row& rw = r[size_t(rowOf(fcaret))];
    return end ? rw.start + rw.length : rw.start;
  };
  auto vertical = [&](int32_t steps) {
    const auto& r = rows();
    const int32_t row = rowOf(fcaret);
    if (fgoalX < 0) fgoalX = textX(row, fcaret);
    const int32_t goal = fgoalX;
    const int32_t to = std::clamp(row + steps, 0, int32_t(r.size()) - 1);
    const TRect a = textArea();
    const int32_t lh = lineHeight();
    const int32_t idx =
        IndexAtPos({a.left + goal - fscrollX, a.top + (to - ftopRow) * lh + lh / 2});
    moveCaret(to == row ? (steps < 0 ? 0 : n) : idx, ext);
    fgoalX = goal;
  };
  switch (key) {
  case VK_LEFT:
    if (!ext && SelLength() > 0)
      moveCaret(SelStart(), false);
    else if (ctrl) {
      int32_t p = fcaret;
      while (p > 0 && !edWordChar(ftext[size_t(p - 1)])) --p;
      while (p > 0 && edWordChar(ftext[size_t(p - 1)])) --p;
      moveCaret(p, ext);
    } else
      moveCaret(std::max(fcaret - 1, 0), ext);
    break;
  case VK_RIGHT:
    if (!ext && SelLength() > 0)
      moveCaret(SelStart() + SelLength(), false);
    else if (ctrl) {
      int32_t p = fcaret;
      while (p < n && edWordChar(ftext[size_t(p)])) ++p;
      while (p < n && !edWordChar(ftext[size_t(p)])) ++p;
      moveCaret(p, ext);
    } else
      moveCaret(std::min(fcaret + 1, n), ext);
    break;
  case VK_HOME:
    moveCaret(ctrl ? 0 : rowStartEnd(false), ext);
    break;
  case VK_END:
    moveCaret(ctrl ? n : rowStartEnd(true), ext);
    break;
  case VK_UP:
    if (fmultiLine) vertical(-1);
    break;
  case VK_DOWN:
    if (fmultiLine) vertical(1);
    break;
  case VK_PRIOR:
  case VK_NEXT:
    if (fmultiLine) {
      const int32_t page = std::max(textArea().height() / lineHeight(), 1);
      vertical(key == VK_PRIOR ? -page : page);
    }
    break;
  case VK_BACK:
    if (freadOnly) break;
    if (SelLength() > 0)
      replaceRange(SelStart(), SelStart() + SelLength(), U"");
    else if (fcaret > 0)
      replaceRange(fcaret - 1, fcaret, U"");
    break;
  case VK_DELETE:
    if (shift & ssShift) {
      CutToClipboard();
      break;
    }
    if (freadOnly) break;
    if (SelLength() > 0)
      replaceRange(SelStart(), SelStart() + SelLength(), U"");
    else if (fcaret < n)
      replaceRange(fcaret, fcaret + 1, U"");
    break;
  case VK_INSERT:
    if (ctrl)
      CopyToClipboard();
    else if (shift & ssShift)
      PasteFromClipboard();
    break;
  case VK_RETURN:
    // Enter is typed text in a memo; SDL delivers it as a key only.
    if (fmultiLine && !ctrl) insertTyped(U"\n");
    break;
  default:
    if (ctrl && !(shift & ssAlt)) {
      switch (key) {
      case 'A':
        SelectAll();
        break;
      case 'C':
        CopyToClipboard();
        break;
      case 'X':
        CutToClipboard();
        break;
      case 'V':
        PasteFromClipboard();
        break;
      case 'Z':
        if (!freadOnly) Undo();
        break;
      default:
        break;
      }
    }
    break;
  }
}

void TCustomEdit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (button == TMouseButton::mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    const int32_t i = IndexAtPos({x, y});
    if (shift & ssDouble) {
      int32_t a = i, b = i;
      while (a > 0 && edWordChar(ftext[size_t(a - 1)])) --a;
      while (b < Length() && edWordChar(ftext[size_t(b)])) ++b;
      Select(a, b);
    } else {
      Select((shift & ssShift) ? fanchor : i, i);
    }
  }
  Tcontrol::MouseDown(button, shift, x, y);
}

void TCustomEdit::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  if ((shift & ssLeft) && MouseCapture()) {
    const int32_t i = IndexAtPos({x, y});
    if (i != fcaret) Select(fanchor, i);
  }
  Tcontrol::MouseMove(shift, x, y);
}

void TCustomEdit::DoEnter() {
  Invalidate();
  tellInputMethod();
  Tcontrol::DoEnter();
}

void TCustomEdit::DoExit() {
  if (!fcomposition.empty()) {
    fcomposition.clear();
    fcompositionUtf8.clear();
  }
  Invalidate();
  Tcontrol::DoExit();
}

// ---- painting ----

void TCustomEdit::Paint(Tcanvas& c) {
  const TRect a = textArea();
  const bool enabled = EnabledInTree();
  const bool focused = Focused();
  const auto& r = rows();
  const int32_t lh = lineHeight();
  const int32_t s0 = SelStart(), s1 = SelStart() + SelLength();
  const bool showSel = s1 > s0 && (focused || !HideSelection);
  c.Font = Font;
  if (!enabled) c.Font.Color = clGray;
  c.Handle()->SaveDC();
  c.Handle()->IntersectClipRect(a.left, a.top, a.right, a.bottom);
  const int32_t caretRow = rowOf(fcaret);
  const int32_t first = fmultiLine ? ftopRow : 0;
  for (int32_t i = first; i < int32_t(r.size()); ++i) {
    const int32_t y = fmultiLine ? a.top + (i - ftopRow) * lh : a.top + (a.height() - lh) / 2;
    if (y >= a.bottom) break;
    const Row& rw = r[size_t(i)];
    int32_t x = a.left - fscrollX;
    // The row in up to three runs: before, inside and after the selection;
    // the composition is drawn at the caret, underlined.
    auto run = [&](int32_t from, int32_t to, bool selected) {
      if (to <= from) return;
      const std::string t = shownText(from, to - from);
      const int32_t w = c.TextWidth(t);
      if (selected) {
        c.Brush.Style = bsSolid;
        c.Brush.Color = clHighlightRGB;
        c.FillRect({x, y, x + w, y + lh});
        c.Font.Color = clWhite;
      } else {
        c.Font.Color = enabled ? Font.Color : clGray;
      }
      c.Brush.Style = bsClear;
      c.TextOut(x, y, t);
      x += w;
    };
    auto segment = [&](int32_t from, int32_t to) {
      if (!showSel) {
        run(from, to, false);
        return;
      }
      run(from, std::min(to, std::max(from, s0)), false);
      run(std::max(from, s0), std::min(to, s1), true);
      run(std::max(from, std::min(to, s1)), to, false);
    };
    const int32_t end = rw.start + rw.length;
    if (!fcomposition.empty() && i == caretRow) {
      segment(rw.start, fcaret);
      const std::string comp = fcompositionUtf8;
      const int32_t w = c.TextWidth(comp);
      c.Font.Color = enabled ? Font.Color : clGray;
      c.Brush.Style = bsClear;
      c.TextOut(x, y, comp);
      c.Pen.Color = Font.Color;
      c.Pen.Style = psSolid;
      c.Pen.Width = 1;
      c.MoveTo(x, y + lh - 1);
      c.LineTo(x + w, y + lh - 1);
      x += w;
      segment(fcaret, end);
    } else {
      segment(rw.start, end);
    }
    if (!fmultiLine) break;
  }
  if (focused && !freadOnly && SelLength() == 0) {
    TRect cr = CaretRect();
    if (!fcomposition.empty()) cr.left = cr.right = cr.left + c.TextWidth(fcompositionUtf8);
    c.Pen.Color = Font.Color;
    c.Pen.Style = psSolid;
    c.Pen.Width = 1;
    c.MoveTo(cr.left, cr.top);
    c.LineTo(cr.left, cr.bottom);
  }
  c.Handle()->RestoreDC(-1);
  if (Border) {
    c.Brush.Style = bsSolid;
    c.Brush.Color = focused ? TColor(clHighlightRGB) : kEdBorder;
    c.FrameRect(ClientRect());
  }
  Tcontrol::Paint(c);
}

// ---------------------------------------------------------------------------

TEdit::TEdit(Tcontrol* parent) : TCustomEdit(parent, false) {
  SetBounds(0, 0, 121, AutoHeight());
}

int32_t TEdit::AutoHeight() const {
  return lineHeight() + 2 * (kEdPad + (Border ? 1 : 0)) + 2;
}

TMemo::TMemo(Tcontrol* parent) : TCustomEdit(parent, true) {
  fvscroll = new TScrollBar(this, TScrollBarKind::sbVertical);
  fvscroll->Hide();
  fvscroll->onScroll = [this](TScrollBar&, TScrollCode, int32_t& pos) {
    SetTopLine(pos);
    pos = ftopRow;
  };
  SetBounds(0, 0, 185, 89);
}

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> out;
  const std::u32string& t = text32();
  size_t start = 0;
  for (;;) {
    const size_t nl = t.find(U'\n', start);
    out.push_back(
        edToUtf8(t, start, nl == std::u32string::npos ? std::u32string::npos : nl - start));
    if (nl == std::u32string::npos) break;
    start = nl + 1;
  }
  if (out.size() == 1 && out[0].empty()) out.clear();
  return out;
}

int32_t TMemo::LineCount() const {
  return int32_t(Lines().size());
}

std::string TMemo::Line(int32_t index) const {
  const auto l = Lines();
  return index >= 0 && index < int32_t(l.size()) ? l[size_t(index)] : std::string();
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
  std::string t;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) t += "\n";
    t += lines[i];
  }
  SetText(t);
}

void TMemo::AddLine(const std::string& line) {
  auto l = Lines();
  l.push_back(line);
  SetLines(l);
}

void TMemo::SetWordWrap(bool v) {
  fwordWrap = v;
  textChanged();
}

void TMemo::SetScrollBars(TScrollStyle s) {
  fscrollBars = s;
  textChanged();
}

int32_t TMemo::VisibleRows() const {
  return std::max(textArea().height() / lineHeight(), 1);
}

void TMemo::SetTopLine(int32_t row) {
  const int32_t old = ftopRow;
  ftopRow = std::clamp(row, 0, std::max(RowCount() - VisibleRows(), 0));
  if (ftopRow == old) return;
  syncScroll();
  Invalidate();
  if (onScroll) onScroll(*this);
}

TPoint TMemo::CaretPos() const {
  const std::u32string& t = text32();
  int32_t line = 0, col = 0;
  for (int32_t i = 0; i < CaretIndex(); ++i) {
    if (t[size_t(i)] == U'\n') {
      ++line;
      col = 0;
    } else {
      ++col;
    }
  }
  return {col, line};
}

void TMemo::SetCaretPos(TPoint p) {
  const std::u32string& t = text32();
  int32_t i = 0;
  for (int32_t line = 0; line < p.y && i < Length(); ++i)
    if (t[size_t(i)] == U'\n') ++line;
  int32_t col = 0;
  while (col < p.x && i < Length() && t[size_t(i)] != U'\n') {
    ++i;
    ++col;
  }
  SetSelStart(i);
}

void TMemo::syncScroll() {
  if (!fvscroll->Visible()) return;
  fvscroll->SetPageSize(VisibleRows());
  fvscroll->SetParams(ftopRow, 0, std::max(RowCount() - 1, 0));
}

void TMemo::textChanged() {
  const int32_t w = GetSystemMetrics(SM_CXVSCROLL);
  const int32_t b = Border ? 1 : 0;
  fvscroll->SetBounds(Width() - b - w, b, w, std::max(Height() - 2 * b, 0));
  const bool want = fscrollBars == TScrollStyle::ssVertical || fscrollBars == TScrollStyle::ssBoth;
  const bool wasVisible = fvscroll->Visible();
  fvscroll->SetVisible(want);
  if (wasVisible != want) {
    // The text area's width changed: wrap again.
  }
  TCustomEdit::textChanged();
  if (wasVisible != want) TCustomEdit::textChanged();
  ftopRow = std::clamp(ftopRow, 0, std::max(RowCount() - 1, 0));
  syncScroll();
}

void TMemo::topRowChanged() {
  syncScroll();
  if (onScroll) onScroll(*this);
}

bool TMemo::MouseWheel(TShiftState shift, int32_t delta, TPoint pos) {
  if (Tcontrol::MouseWheel(shift, delta, pos)) return true;
  SetTopLine(ftopRow - 3 * delta / WHEEL_DELTA);
  return true;
}

// ---------------------------------------------------------------------------

void SetTextInputRect(const Tcontrol& control, const TRect& rect) {
  Tapplication::Impl& d = Application().impl();
  if (!d.video) return;
  const TRect fr = control.FormRect();
  SDL_Rect r{fr.left + rect.left, fr.top + rect.top, std::max(rect.width(), 1),
             std::max(rect.height(), 1)};
  SDL_SetTextInputRect(&r);
}

} // namespace korvane
