// The grid's columns, window, scroll bars, redraw pacing, redraw, cell
// painting, hover and hit tests. Editing is in r_grid_edit.cpp.
#include "tables/ui/r_grid.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_Font.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendTint.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "tables/ui/r_columnDialogs.h"
#include "tables/ui/r_gridEdit_internal.h"
#include "tables/r_pickLists.h"
#include "ui/controls/r_edit2_scroll.h"
#include "ui/frame/r_sidePanel.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"

namespace korvane {

namespace {

constexpr int32_t kGridGrey = 0x808080;
constexpr int32_t kGridSilver = 0xC0C0C0;
constexpr int32_t kGridBlue = 0xFF0000;
constexpr int32_t kGridRed = 0x0000FF;
constexpr int32_t kGridYellow = 0x00FFFF;
constexpr int32_t kGridInvalid = 0xEBF0F4; // (244, 240, 235)
constexpr int32_t kGridGreen = 0x008000;
constexpr int32_t kGridMaroon = 0x000080;

// At most this many code points of a value are laid out in a cell: a cell
// is never wider than the screen, so the rest could never show.
constexpr size_t kGridCellChars = 400;

// The first `n` code points of a UTF-8 text.
std::string gridCut(const std::string& s, size_t n) {
  size_t i = 0, k = 0;
  while (i < s.size() && k < n) {
    ++k;
    ++i;
    while (i < s.size() && (uint8_t(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

bool gridPickable(const TgridCol& c) {
  return c.pickList && !c.pickList->empty() &&
         (c.ftType == ftString || c.ftType == ftInteger || c.ftType == ftFloat);
}

// The next code point of a UTF-8 text from i (moved past it); 0xFFFD for a
// broken sequence.
uint32_t gridCodePoint(const std::string& s, size_t& i) {
  const uint8_t b = uint8_t(s[i++]);
  if (b < 0x80) return b;
  int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  uint32_t cp = b & (0x3F >> n);
  for (; n > 0 && i < s.size() && (uint8_t(s[i]) & 0xC0) == 0x80; --n)
    cp = cp << 6 | (uint8_t(s[i++]) & 0x3F);
  return n == 0 ? cp : 0xFFFD;
}

} // namespace

// Pictures of single characters in the cell font, each drawn once on its
// background in its ink: a cell's text is then laid from them. Only texts of
// characters below U+0300 (no combining marks or shaping) go this way.
struct TZQgrid::TglyphCache {
  static constexpr size_t kMax = 4096;
  std::string face;
  int32_t size = 0;
  int32_t height = 0;
  std::unordered_map<uint64_t, std::unique_ptr<Tbitmap>> glyphs;
  Tbitmap scratch{4, 4};
  const Tbitmap* glyph(uint32_t cp, int32_t ink, int32_t bg) {
    const uint64_t key = uint64_t(cp) << 48 ^ uint64_t(uint32_t(ink) & 0xFFFFFF) << 24 ^
                         uint64_t(uint32_t(bg) & 0xFFFFFF);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second.get();
    if (glyphs.size() >= kMax) glyphs.clear();
    std::string ch;
    if (cp < 0x80)
      ch = char(cp);
    else if (cp < 0x800)
      ch = {char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))};
    else
      ch = {char(0xE0 | cp >> 12), char(0x80 | (cp >> 6 & 0x3F)), char(0x80 | (cp & 0x3F))};
    Tcanvas& sc = scratch.Canvas();
    sc.Font.Name = face;
    sc.Font.SetSize(size);
    sc.Font.Quality = ANTIALIASED_QUALITY;
    const int32_t w = std::max(1, sc.TextWidth(ch));
    auto bmp = std::make_unique<Tbitmap>(w, std::max(1, height));
    Tcanvas& bc = bmp->Canvas();
    bc.Brush.Style = bsSolid;
    bc.Brush.Color = TColor(bg);
    bc.FillRect(TRect{0, 0, w, height});
    bc.Font.Name = face;
    bc.Font.SetSize(size);
    // Smoothed: at the cell size aliased strokes break up ("9" reads as "3").
    bc.Font.Quality = ANTIALIASED_QUALITY;
    bc.Font.Color = TColor(ink);
    bc.Brush.Style = bsClear;
    bc.TextOut(0, 0, ch);
    const Tbitmap* out = bmp.get();
    glyphs.emplace(key, std::move(bmp));
    return out;
  }
};

void TZQgrid::cellText(Tcanvas& c, const TRect& clip, int32_t x, int32_t y, const std::string& text,
                       int32_t ink, int32_t bg) {
  bool plain = true;
  for (size_t i = 0; i < text.size() && plain;) plain = gridCodePoint(text, i) < 0x300;
  if (!plain) {
    c.Font.Color = TColor(ink);
    c.Brush.Style = bsClear;
    c.TextRect(clip, x, y, text);
    return;
  }
  if (!fglyphs) fglyphs = std::make_unique<TglyphCache>();
  TglyphCache& gc = *fglyphs;
  if (gc.face != c.Font.Name || gc.size != c.Font.Size()) {
    gc.glyphs.clear();
    gc.face = c.Font.Name;
    gc.size = c.Font.Size();
    gc.height = c.TextHeight("Ay");
  }
  for (size_t i = 0; i < text.size() && x < clip.right;) {
    const Tbitmap* b = gc.glyph(gridCodePoint(text, i), ink, bg);
    const TRect dest{std::max(x, clip.left), std::max(y, clip.top),
                     std::min(x + b->Width(), clip.right), std::min(y + b->Height(), clip.bottom)};
    if (dest.right > dest.left && dest.bottom > dest.top)
      c.CopyRect(dest, b->Canvas(),
                 TRect{dest.left - x, dest.top - y, dest.right - x, dest.bottom - y});
    x += b->Width();
  }
}

// ---------------------------------------------------------------------------
// TredrawPacer

void TredrawPacer::request() {
  if (fpending) return;
  fpending = true;
  const uint32_t now = fclock();
  const uint32_t since = now - flast;
  // A request in the frame after a redraw waits for that frame's end; a
  // request after a quiet frame waits one frame, gathering what follows.
  const uint32_t wait = fever && since < kFrameMs ? kFrameMs - since : kFrameMs;
  farm(wait);
}

void TredrawPacer::fire() {
  if (!fpending) return;
  fpending = false;
  flast = fclock();
  fever = true;
  fredraw();
}

void TredrawPacer::ran() {
  flast = fclock();
  fever = true;
}

// ---------------------------------------------------------------------------
// TZQgrid: construction and columns

TZQgrid::TZQgrid(Tcontrol* owner) : TZQdataDisplay(owner) {
  bm = std::make_unique<Tbitmap>(1, 1);
  hscroll = new THscrollBar2(this);
  vscroll = new TVscrollBar2(this);
  hscroll->thumbColour = 0xC8FFFF; // (255, 255, 200)
  vscroll->thumbColour = 0xC8FFFF;
  vscroll->reversed = true;
  hscroll->onChange = [this](void* s) { doScroll(s); };
  hscroll->onTrack = hscroll->onChange;
  vscroll->onChange = [this](void* s) { doScroll(s); };
  vscroll->onTrack = vscroll->onChange;
  editBox = new TgridEditBox(this);
  editBox->SetVisible(false);
  editBox->onReturn = [this](void* s) { doClick(s); };
  memo = new TmultiLine(this);
  memo->SetVisible(false);
  memo->onCloseEdit = [this](void* s) { doCloseEdit(s); };
  if (memo->memo)
    memo->memo->onKeyDown = [this](Tcontrol&, uint16_t& key, TShiftState) {
      if (key == VK_ESCAPE) {
        key = 0;
        cancelEdit();
      }
    };
  rowHt = std::max(editBox->Height(), osScreen().gp(18));
  fpacer = std::make_unique<TredrawPacer>(
      [] { return Application().TickCount(); },
      [this](uint32_t ms) { fdelays.delay(ms, [this](TzqObject*) { fpacer->fire(); }); },
      [this] { redraw(); });
}

TZQgrid::~TZQgrid() {
  fdelays.cancelAll();
  if (dragHourglass) Screen().SetCursor(beforeDrag);
  closePickList();
}

int32_t TZQgrid::addCol(int32_t width, int32_t colour, TeditEvent click, TDrawCell draw) {
  auto c = std::make_unique<TgridCol>();
  c->g = this;
  c->colour = colour;
  c->onClick = std::move(click);
  c->onDraw = std::move(draw);
  c->index = colCount();
  g.push_back(std::move(c));
  colwidths.push_back(width);
  return colCount() - 1;
}

void TZQgrid::deleteCol(int32_t index) {
  if (index < 0 || index >= colCount()) return;
  g.erase(g.begin() + index);
  colwidths.erase(colwidths.begin() + index);
  for (int32_t i = 0; i < colCount(); ++i) g[size_t(i)]->index = i;
  leftcol = std::min(leftcol, std::max(0, colCount() - 1));
  doRedraw();
}

void TZQgrid::swapCols(int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a >= colCount() || b >= colCount() || a == b) return;
  std::swap(g[size_t(a)], g[size_t(b)]);
  std::swap(colwidths[size_t(a)], colwidths[size_t(b)]);
  g[size_t(a)]->index = a;
  g[size_t(b)]->index = b;
  doRedraw();
}

void TZQgrid::clearColumns() {
  cancelEdit();
  closePickList();
  g.clear();
  colwidths.clear();
  leftcol = toprow = 0;
  fmaxcol = fmaxrow = -1;
  values.clear();
  valids.clear();
  hscroll->setPos(0);
  vscroll->setPos(0);
}

void TZQgrid::savePosition() {
  sLeft = leftcol;
  sTop = toprow;
  sHpos = hscroll->position();
  sVpos = vscroll->getPos();
}

void TZQgrid::restorePosition() {
  leftcol = sLeft;
  toprow = sTop;
  hscroll->setPos(sHpos);
  vscroll->setPos(sVpos);
  doRedraw();
}

// ---------------------------------------------------------------------------
// Layout and scrolling

int32_t TZQgrid::pageRows() const {
  return rowHt > 0 ? bm->Height() / rowHt : 0;
}
int32_t TZQgrid::vscrollWidth() const {
  return vscroll->sliderwidth;
}
int32_t TZQgrid::hscrollHeight() const {
  return hscroll->sliderwidth;
}

void TZQgrid::Resize() {
  TZQdataDisplay::Resize();
  if (Width() < 100 || Height() < 100) return;
  const int32_t sb = vscroll->sliderwidth;
  vscroll->SetBounds(Width() - sb, 0, sb, Height() - sb);
  hscroll->SetBounds(0, Height() - sb, Width() - sb, sb);
  bm->SetSize(Width() - sb, Height() - sb);
  initScroll();
  doRedraw();
}

void TZQgrid::initScroll() {
  if (bm->Width() <= 1) return;
  const int32_t bw = bm->Width();
  if (colCount() >= 2) {
    int32_t b = colCount(), total = 0;
    while (b > 0 && total + colwidths[size_t(b - 1)] < bw) {
      --b;
      total += colwidths[size_t(b)];
    }
    if (b <= 0) {
      hscroll->setenabled(false);
    } else {
      hscroll->setenabled(true);
      hscroll->setRange(0, b + 1, 1);
      if (hscroll->position() > b + 1) hscroll->setPos(b + 1);
    }
  } else {
    hscroll->setenabled(false);
  }
  const int32_t total = rows + (withNewRow ? 1 : 0);
  if (rowHt > 0 && bm->Height() < total * rowHt) {
    vscroll->setenabled(true);
    vscroll->setRange(0, total, pageRows());
    // A press in the track moves by one page of rows, an arrow by one row.
    vscroll->bigstep = std::max(1, pageRows());
    vscroll->littlestep = 1;
    vscroll->setPos(toprow);
  } else {
    vscroll->setenabled(false);
  }
}

void TZQgrid::doScroll(void* sender) {
  if (sender == hscroll) {
    leftcol = std::clamp(int32_t(hscroll->position() + 0.5), 0, std::max(0, colCount() - 1));
    scrolling = hscroll->tracking();
  } else {
    const int32_t total = rows + (withNewRow ? 1 : 0);
    toprow = std::clamp(vscroll->getPosi(), 0, std::max(0, total - 1));
    scrolling = vscroll->tracking();
  }
  doRedraw();
}

bool TZQgrid::MouseWheel(TShiftState, int32_t delta, TPoint) {
  if (!vscroll->enabled()) return true;
  const int32_t total = rows + (withNewRow ? 1 : 0);
  toprow += delta < 0 ? 1 : -1;
  toprow = std::clamp(toprow, 0, std::max(0, total - pageRows()));
  vscroll->setPos(toprow);
  doRedraw();
  return true;
}

bool TZQgrid::scrollIntoView(int32_t c, int32_t r) {
  bool moved = false;
  if (c < leftcol) {
    leftcol = c;
    moved = true;
  } else if (c >= fmaxcol && fmaxcol >= 0) {
    int32_t right = maxx;
    while (leftcol < c && right > bm->Width()) {
      right -= colwidths[size_t(leftcol)];
      ++leftcol;
      moved = true;
    }
  }
  if (r < toprow) {
    toprow = r;
    moved = true;
  } else if (r >= fmaxrow - 1 && fmaxrow >= 0) {
    int32_t bottom = maxy;
    while (toprow < r && bottom > bm->Height() + rowHt) {
      bottom -= rowHt;
      ++toprow;
      moved = true;
    }
  }
  if (!moved) return false;
  hscroll->setPos(leftcol);
  vscroll->setPos(toprow);
  doRedraw();
  return true;
}

void TZQgrid::scrollToTop() {
  toprow = 0;
  vscroll->setPos(0);
  doRedraw();
}

// ---------------------------------------------------------------------------
// Geometry

bool TZQgrid::inView(int32_t c, int32_t r) const {
  return c >= leftcol && c <= fmaxcol && r >= toprow && r <= fmaxrow;
}

bool TZQgrid::getCellRect(TRect& box, int32_t c, int32_t r) const {
  if (!inView(c, r)) return false;
  int32_t left = 0;
  for (int32_t i = leftcol; i < c; ++i) left += colwidths[size_t(i)];
  box.left = left;
  box.right = left + colwidths[size_t(c)] + 1;
  box.top = (r - toprow) * rowHt;
  box.bottom = box.top + rowHt + 1;
  return true;
}

bool TZQgrid::cellFromXY(int32_t x, int32_t y, int32_t& c, int32_t& r) const {
  c = r = -1;
  if (x < 0 || y < 0 || x > maxx - 1 || y > maxy - 1 || rowHt <= 0) return false;
  int32_t sum = 0;
  for (int32_t i = leftcol; i < colCount(); ++i) {
    sum += colwidths[size_t(i)];
    if (sum > x) {
      c = i;
      break;
    }
  }
  if (c < 0) return false;
  r = y / rowHt + toprow;
  return true;
}

int32_t TZQgrid::cacheIndex(int32_t c, int32_t r) const {
  if (c < leftcol || c > fmaxcol || r < toprow) return -1;
  const int32_t i = (r - toprow) * fetchedCols() + (c - leftcol);
  return i >= 0 && i < int32_t(values.size()) ? i : -1;
}

std::string TZQgrid::cachedValue(int32_t c, int32_t r) const {
  const int32_t i = cacheIndex(c, r);
  return i < 0 ? std::string() : values[size_t(i)];
}

// ---------------------------------------------------------------------------
// Redraws

void TZQgrid::doRedraw() {
  if (!wantDelay) {
    redraw();
    return;
  }
  fpacer->request();
}

void TZQgrid::refreshValues() {
  values.clear();
  valids.clear();
  if (rows <= 0 || colCount() == 0 || fmaxcol < leftcol) return;
  for (int32_t r = toprow; r <= fmaxrow + 1; ++r) {
    pendingrow = r;
    if (onNeedRow) onNeedRow(this);
    for (int32_t c = leftcol; c <= fmaxcol; ++c) {
      pendingValue.clear();
      pendingcol = c;
      pendingrow = r;
      pendingValid = true;
      if (onNeedValue) onNeedValue(this);
      values.push_back(pendingValue);
      valids.push_back(pendingValid ? 1 : 0);
    }
  }
}

void TZQgrid::redraw() {
  if (redrawing) return;
  if (fpacer) fpacer->ran();
  if (supressRedraw) {
    if (dragHourglass && !scrolling) {
      dragHourglass = false;
      Screen().SetCursor(beforeDrag);
    }
    return;
  }
  redrawing = true;
  // The edited cell is kept apart: value requests reuse pendingcol/pendingrow.
  const int32_t keepCol = pendingcol, keepRow = pendingrow;
  // The hourglass while the owner is asked for the cells; the cursor shown
  // before comes back, so a redraw inside a longer task keeps its hourglass.
  // While a scroll thumb is dragged it stays up between the redraws, and the
  // cursor from before the drag comes back with the redraw after the release.
  const TCursor keepCursor = dragHourglass ? beforeDrag : Screen().Cursor();
  Screen().SetCursor(crHourGlass);
  try {
    Tcanvas& c = bm->Canvas();
    const int32_t bw = bm->Width(), bh = bm->Height();
    if (colCount() == 0) {
      fmaxcol = fmaxrow = -1;
      values.clear();
      valids.clear();
      osCanvas().NullFill(c, TRect{0, 0, bw, bh});
    } else {
      c.Brush.Style = bsSolid;
      const int32_t y = (rows + (withNewRow ? 1 : 0) - toprow) * rowHt;
      const int32_t yb = std::min(y, bh);
      // The column strips cover the data area but for its left pixel column;
      // the rest of the bitmap is hatched below.
      c.Brush.Color = TColor(0xFFFFFF);
      c.FillRect(TRect{0, 0, 1, yb});
      // Columns in view.
      fmaxcol = leftcol - 1;
      for (int32_t i = leftcol, x = 0; i < colCount(); ++i) {
        x += colwidths[size_t(i)];
        if (x - colwidths[size_t(i)] < bw)
          fmaxcol = i;
        else
          break;
      }
      // Rows in view: fmaxrow is one past the last row drawn.
      fmaxrow = -1;
      for (int32_t k = 1; k * rowHt <= y && (k - 1) * rowHt < bh; ++k) fmaxrow = toprow + k;
      refreshValues();
      // Column strips.
      int32_t x = 0;
      for (int32_t i = leftcol; i <= fmaxcol; ++i) {
        const int32_t w = colwidths[size_t(i)];
        c.Brush.Color = TColor(g[size_t(i)]->colour);
        c.FillRect(TRect{x + 1, 0, x + w, yb});
        x += w;
      }
      // The grey column edges, over the data height.
      c.Brush.Color = TColor(kGridGrey);
      if (rows > 0)
        for (int32_t i = leftcol, ex = 0; i <= fmaxcol; ++i) {
          ex += colwidths[size_t(i)];
          c.FillRect(TRect{ex, 0, ex + 1, yb});
        }
      const int32_t lastEdge = x;
      if (rows > 0) {
        size_t k = 0;
        for (int32_t wr = 0; wr <= fmaxrow - toprow + 1; ++wr) {
          const int32_t top = wr * rowHt;
          if (top >= bh) break;
          const int32_t absRow = toprow + wr;
          int32_t right = 0;
          for (int32_t i = leftcol; i <= fmaxcol; ++i) {
            right += colwidths[size_t(i)];
            const TRect cell{right - colwidths[size_t(i)], top, right, top + rowHt};
            if (absRow < rows) {
              const size_t at = k;
              drawcell(c, i, absRow, cell, at < values.size() ? values[at] : std::string(),
                       at < valids.size() ? valids[at] != 0 : false, true);
            }
            ++k;
            maxx = right;
          }
          if (absRow == rows && withNewRow && absRow < rows + 1) {
            if (os.blend()) Tint(*os.blend(), c, TRect{0, top, bw, top + rowHt}, kGridYellow, 15);
            c.Pen.Color = TColor(0);
            c.MoveTo(0, top + 1);
            c.LineTo(bw, top + 1);
          }
        }
      } else {
        maxx = std::min(lastEdge, bw);
      }
      // Row lines.
      c.Brush.Style = bsSolid;
      c.Brush.Color = TColor(kGridGrey);
      maxy = rowHt;
      for (int32_t ly = rowHt; ly <= y && ly < bh + rowHt; ly += rowHt) {
        c.FillRect(TRect{0, ly, lastEdge, ly + 1});
        maxy = ly;
      }
      if (lastEdge + 1 < bw) osCanvas().NullFill(c, TRect{lastEdge + 1, 0, bw, std::min(y, bh)});
      if (y + 1 < bh) osCanvas().NullFill(c, TRect{0, std::max(0, y + 1), bw, bh});
    }
    if (!ql) fcolOver = frowOver = -1;
    ++redrawCount;
    placeEditor();
    Invalidate();
    if (onRedraw) onRedraw(this);
  } catch (const std::exception& e) {
    // Always written: TzqObject::log writes only once logging is on.
    korvane::log(std::string(moduleName()) + "." + getClassName() + ".redraw failed: " + e.what());
  } catch (...) {
    korvane::log(std::string(moduleName()) + "." + getClassName() + ".redraw failed");
  }
  dragHourglass = scrolling;
  if (dragHourglass)
    beforeDrag = keepCursor;
  else
    Screen().SetCursor(keepCursor);
  pendingcol = keepCol;
  pendingrow = keepRow;
  redrawing = false;
  scrolling = false;
}

// ---------------------------------------------------------------------------
// Cell painting

void TZQgrid::drawcell(Tcanvas& c, int32_t col, int32_t row, const TRect& box,
                       const std::string& value, bool valid, bool onStrip) {
  TgridCol& gc = *g[size_t(col)];
  if (gc.onDraw) {
    gc.onDraw(c, col, row, box);
    return;
  }
  const TRect inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  if (inner.right <= inner.left || inner.bottom <= inner.top) return;
  c.Brush.Style = bsSolid;
  int32_t fill = gc.colour;
  if (!valid)
    fill = kGridInvalid;
  else if (gc.setIndex > 0)
    fill = osBlend().FadeColour(gc.colour, kGridBlue, 3);
  if (!onStrip || fill != gc.colour) {
    c.Brush.Color = TColor(fill);
    c.FillRect(inner);
  }
  const bool clickable = (gc.onClick && !gc.readonly);
  int32_t ink = 0;
  if (!valid)
    ink = kGridSilver;
  else if (!clickable)
    ink = kGridGrey;
  else if (gc.setIndex >= 1)
    ink = kGridBlue;
  std::string text = value;
  bool more = false;
  if (gc.multiline) {
    const size_t bar = text.find('|');
    if (bar != std::string::npos) {
      more = true;
      text.resize(bar);
    }
  }
  auto mark = [&](char16_t code, int32_t colour) {
    TsymbolMark m;
    if (!symbolMark("Wingdings", code, m)) {
      // The toolkit has no mark of a blob: a page stands for it.
      if (code != 52) return;
      m.text = "\U0001F4C4";
      m.face = "Symbola";
    }
    c.Font.Color = TColor(colour);
    c.Brush.Style = bsClear;
    const int32_t side = std::max(1, inner.height() - 4);
    const int32_t cx = (inner.left + inner.right) / 2;
    const TRect b{cx - side / 2, inner.top + 2, cx - side / 2 + side, inner.top + 2 + side};
    fontman->drawCharInBox(c, m.text, m.face, b);
  };
  switch (gc.ftType) {
  case ftBoolean:
    if (osNumbers().StrAsBool(text))
      mark(254, kGridGreen);
    else
      mark(253, kGridMaroon);
    return;
  case ftBlob:
    if (!text.empty()) mark(52, ink);
    return;
  case ftFilename:
    if (!text.empty()) mark(38, ink);
    return;
  case ftDateTime: {
    const size_t mid = text.find("00:00:00");
    if (mid != std::string::npos) text.resize(mid);
    break;
  }
  default:
    break;
  }
  c.Font.Name = osScreen().ffontname;
  c.Font.SetSize(osScreen().fontsize());
  text = gridCut(text, std::min<size_t>(kGridCellChars, size_t(inner.width())));
  if (rowTextHt <= 0) rowTextHt = c.TextHeight("Ay");
  cellText(c, inner, box.left + 4, box.top + (box.height() - rowTextHt) / 2, text, ink, fill);
  if (more) {
    c.Font.Name = "Arial";
    c.Font.Color = TColor(kGridBlue);
    c.TextRect(TRect{box.right - 12, box.top + 4, box.right - 4, box.bottom - 6}, box.right - 12,
               box.top + 2, "\u2193");
  }
}

void TZQgrid::drawCellNow(int32_t col, int32_t row, const std::string& value, bool valid) {
  TRect box;
  if (!getCellRect(box, col, row)) return;
  box.right -= 1;
  box.bottom -= 1;
  drawcell(bm->Canvas(), col, row, box, value, valid);
  InvalidateRect(box);
}

// ---------------------------------------------------------------------------
// Painting and the pointer

void TZQgrid::Paint(Tcanvas& canvas) {
  try {
    canvas.Draw(0, 0, *bm);
    if (fcolOver >= 0 && frowOver >= 0 && fcolOver < colCount()) {
      const TgridCol& gc = *g[size_t(fcolOver)];
      if (os.blend())
        Tint(*os.blend(), canvas,
             TRect{0, overBox.top, std::min(maxx, bm->Width()), overBox.bottom}, kGridRed, 5);
      if ((gc.onClick && !gc.readonly) || (gc.ftType == ftBoolean && !gc.readonly)) {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = TColor(kGridRed);
        canvas.FrameRect(overBox);
        SetCursor(crHandPoint);
        if (gc.pickList && pickListMan && !pickListMan->stillValid(gc.pickList))
          g[size_t(fcolOver)]->pickList = nullptr;
        if (gridPickable(gc)) {
          canvas.Font.Name = "Arial";
          canvas.Font.SetSize(7);
          canvas.Font.Color = TColor(kGridRed);
          canvas.Brush.Style = bsClear;
          canvas.TextOut(overBox.right - 12, overBox.bottom - 13, "\u25BC");
        }
      } else {
        SetCursor(crDefault);
      }
    }
    if (colDragging) {
      canvas.Pen.Style = psDot;
      canvas.Pen.Color = TColor(0x808080);
      int32_t x = 0;
      for (int32_t i = leftcol; i < colCount() && x < Width(); ++i) {
        x += colwidths[size_t(i)];
        canvas.MoveTo(x, 0);
        canvas.LineTo(x, Height());
      }
      canvas.Pen.Style = psSolid;
    }
    if (onPainted) onPainted(this);
  } catch (...) {
    log("paint error");
  }
}

void TZQgrid::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQdataDisplay::MouseMove(shift, x, y);
  try {
    int32_t c = -1, r = -1;
    cellFromXY(x, y, c, r);
    if (ql && !(c == qlCol && r == qlRow)) closePickList();
    if (c != fcolOver || r != frowOver) {
      closePickList();
      fcolOver = c;
      frowOver = r;
      overBox = TRect{};
      arrowBox = TRect{};
      if (c >= 0 && getCellRect(overBox, c, r)) {
        overBox.right -= 1;
        overBox.bottom -= 1;
        if (gridPickable(*g[size_t(c)]) && !g[size_t(c)]->readonly)
          arrowBox = TRect{overBox.right - 12, overBox.top, overBox.right, overBox.bottom};
      }
      if (!editing) SetFocus();
      Invalidate();
    }
    if (!ql && arrowBox.width() > 0 && x >= arrowBox.left && x < arrowBox.right &&
        y >= arrowBox.top && y < arrowBox.bottom)
      openPickList();
  } catch (...) {
  }
}

void TZQgrid::MouseLeave() {
  TZQdataDisplay::MouseLeave();
  if (ql) return;
  fcolOver = frowOver = -1;
  Invalidate();
}

void TZQgrid::leave() {
  closePickList();
  fcolOver = frowOver = -1;
  Invalidate();
}

void TZQgrid::hoverCell(int32_t c, int32_t r) {
  fcolOver = c;
  frowOver = r;
  overBox = TRect{};
  if (getCellRect(overBox, c, r)) {
    overBox.right -= 1;
    overBox.bottom -= 1;
  }
}

// The cell clicked is the one under the press, also when a redraw has
// cleared the hovered cell since the pointer came onto it.
void TZQgrid::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQdataDisplay::MouseDown(button, shift, x, y);
  int32_t c = -1, r = -1;
  if (!ql && cellFromXY(x, y, c, r) && (c != fcolOver || r != frowOver)) hoverCell(c, r);
}

void TZQgrid::Click() {
  TZQdataDisplay::Click();
  doClick(this);
}

// The second click of a quick pair is a click of its own (a yes/no cell
// toggles twice).
void TZQgrid::DblClick() {
  TZQdataDisplay::DblClick();
  doClick(this);
}

} // namespace korvane
