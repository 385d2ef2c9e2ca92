// The symbol editing canvas TsymbolEditor (drawing, hit testing, tools,
// drags, vertex editing) and its element bar TeditCtrl2.
#include <algorithm>
#include <cmath>

#include "drawing/r_DataSymbols.h"
#include "editors/r_symbolEdit.h"
#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/controls/r_edit_tabs.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

constexpr int32_t ed_symbol = 1, ed_line = 2, ed_polygon = 6, ed_text = 20, ed_circle = 24,
                  ed_rectangle = 25, ed_ellipse = 27, ed_bitmap = 70, ed_metafile = 71;
constexpr int32_t tool_symEdit = 99, tool_symInsert = 98;

bool symbolCanvasDrawingTool(int32_t t) {
  return t == 1 || t == 2 || t == 6 || t == 20 || t == 24 || t == 25 || t == 98;
}

// A polygon's ring is its whole point list unless it carries ring markers.
bool symbolCanvasPlainRing(const TelementRec& e) {
  return e.obType == ed_polygon && !e.xy.empty() && e.xy[0].x != -999;
}

} // namespace

// ---------------------------------------------------------------------------
// TsymbolEditor

TsymbolEditor::TsymbolEditor(Tcontrol* owner)
    : TZQcontrol(owner), bm(std::make_unique<Tbitmap>(10, 10)),
      topbm(std::make_unique<Tbitmap>(10, 10)), idbm(std::make_unique<Tbitmap>(10, 10)) {
  withBackground = false;
  SetTabStop(true);
  onResize = [this](Tcontrol&) { doresize(); };
}

TsymbolEditor::~TsymbolEditor() = default;

TmicroSymbols& TsymbolEditor::symbolSet() {
  if (ms != nullptr && ms->fsymbols) return *ms->fsymbols;
  if (!ownSet) {
    ownSet = std::make_unique<TmicroSymbols>(symbolsIniPath());
    ownSet->StyleSetSymbols = &getCustomSymbols();
  }
  return *ownSet;
}

void TsymbolEditor::setelements(TsymbolElements* symbol) {
  felements = symbol;
  pt.clear();
  hit = v = vertexHit = -1;
  hitE = nullptr;
  dropVertex = dragging = false;
  if (editCtrl != nullptr) editCtrl->setElements(symbol);
  ftool = 2;
  if (editCtrl != nullptr) editCtrl->showTool(ftool);
  redraw();
}

void TsymbolEditor::setvis(bool visible) {
  fvis = visible;
  SetVisible(visible);
  if (!visible && felements != nullptr) {
    TcustomSymbols& store = getCustomSymbols();
    if (store.indexOf(felements) >= 0) store.update(felements);
  }
  if (onChange) onChange(this);
}

void TsymbolEditor::toSymbol(int32_t px, int32_t py, double& x, double& y) const {
  x = (px - fsize / 2.0) * fmpp;
  y = -(py - fsize / 2.0) * fmpp;
}

TPoint TsymbolEditor::toPixel(double x, double y) const {
  return TPoint{int32_t(std::lround(fsize / 2.0 + x / fmpp)),
                int32_t(std::lround(fsize / 2.0 - y / fmpp))};
}

void TsymbolEditor::doresize() {
  fsize = std::max(int32_t(10), Height() - 2);
  bm->SetSize(fsize, fsize);
  topbm->SetSize(fsize, fsize);
  idbm->SetSize(fsize, fsize);
  redraw();
}

void TsymbolEditor::redraw() {
  if (fsize <= 0) fsize = std::max(int32_t(10), Height() - 2);
  fmpp = 220.0 / fsize;
  Tcanvas& ic = idbm->Canvas();
  ic.Brush.Style = bsSolid;
  ic.Brush.Color = TColor(0xFFFFFF);
  ic.FillRect(TRect{0, 0, fsize, fsize});
  Tcanvas& c = bm->Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(0xF5F5F5);
  c.FillRect(TRect{0, 0, fsize, fsize});
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().ffontname;
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = TColor(0);
  c.TextOut(4, 4, osText().wd("styles", "Symbol preview"));
  const TPoint a = toPixel(-100, 100), b = toPixel(100, -100);
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(0xFFFFFF);
  c.Pen.Color = TColor(0xFF0000);
  c.Pen.Style = psDot;
  c.Pen.Width = 1;
  c.Rectangle(a.x, a.y, b.x, b.y);
  c.Pen.Color = TColor(0xC0C0C0);
  for (int32_t i = 1; i <= 9; ++i) {
    const TPoint p = toPixel(-100 + 20 * i, -100 + 20 * i);
    c.MoveTo(p.x, a.y);
    c.LineTo(p.x, b.y);
    c.MoveTo(a.x, p.y);
    c.LineTo(b.x, p.y);
  }
  const int32_t mid = fsize / 2;
  centrebox = TRect{mid - 4, mid - 4, mid + 4, mid + 4};
  const double ix = felements != nullptr ? felements->insertx : 0;
  const double iy = felements != nullptr ? felements->inserty : 0;
  insertx = int32_t(std::lround(mid + ix / fmpp));
  inserty = int32_t(std::lround(mid - iy / fmpp));
  c.Pen.Color = TColor(0x808080);
  c.MoveTo(0, inserty);
  c.LineTo(fsize, inserty);
  c.MoveTo(insertx, 0);
  c.LineTo(insertx, fsize);
  c.Pen.Style = psSolid;
  if (felements != nullptr) {
    TmicroSymbols& set = symbolSet();
    const int32_t h = int32_t(std::lround(fsize / 1.1));
    const int32_t savedx = set.insertionx, savedy = set.insertiony;
    set.insertionx = set.insertiony = 0;
    set.showselection = true;
    set.DrawSymbol(c, mid, mid, h, std::max(int32_t(1), h / 20), -1, -1, 0.0, felements);
    set.showselection = false;
    set.DrawSymbol(ic, mid, mid, h, std::max(int32_t(1), h / 20), -2, -2, 0.0, felements);
    set.insertionx = savedx;
    set.insertiony = savedy;
  }
  if (dropVertex && hitE != nullptr && v >= 0 && v < int32_t(hitE->xy.size())) {
    const TPoint p = toPixel(hitE->xy[size_t(v)].x, hitE->xy[size_t(v)].y);
    c.Brush.Style = bsClear;
    c.Pen.Color = TColor(0x0000FF);
    c.Pen.Width = 2;
    c.Ellipse(p.x - 12, p.y - 12, p.x + 12, p.y + 12);
  }
  c.Pen.Color = TColor(0xFFFFFF);
  c.Pen.Width = 4;
  osCanvas().anchor(c, insertx, inserty);
  c.Pen.Color = TColor(0x0000FF);
  c.Pen.Width = 2;
  osCanvas().anchor(c, insertx, inserty);
  c.Pen.Width = 1;
  Invalidate();
}

void TsymbolEditor::doredraw() {
  redraw();
  if (onChange) onChange(this);
}

void TsymbolEditor::Paint(Tcanvas& canvas) {
  topbm->Canvas().Draw(0, 0, *bm);
  if (!pt.empty()) {
    Tcanvas& t = topbm->Canvas();
    t.Pen.Color = TColor(0x0000FF);
    t.Pen.Style = psDot;
    t.Pen.Width = 1;
    t.Brush.Style = bsClear;
    t.Polyline(pt.data(), int32_t(pt.size()));
    const TPoint& last = pt.back();
    if (ftool == ed_line || ftool == ed_polygon) {
      t.MoveTo(last.x, last.y);
      t.LineTo(pointer.x, pointer.y);
    } else if (ftool == ed_circle) {
      const double r = std::hypot(pointer.x - pt[0].x, pointer.y - pt[0].y);
      const int32_t ri = int32_t(std::lround(r));
      t.MoveTo(pt[0].x, pt[0].y);
      t.LineTo(pointer.x, pointer.y);
      t.Ellipse(pt[0].x - ri, pt[0].y - ri, pt[0].x + ri, pt[0].y + ri);
    } else if (ftool == ed_rectangle) {
      t.Rectangle(pt[0].x, pt[0].y, pointer.x, pointer.y);
    }
    t.Pen.Style = psSolid;
  }
  canvas.Draw(1, 1, *topbm);
  canvas.Brush.Style = bsClear;
  canvas.Pen.Color = TColor(0x808080);
  canvas.Pen.Width = 1;
  canvas.Rectangle(0, 0, Width(), Height());
}

void TsymbolEditor::setTool(int32_t tool) {
  if (!pt.empty()) finish();
  ftool = tool;
  if (editCtrl != nullptr) {
    editCtrl->showTool(tool);
    editCtrl->setele(nullptr);
  }
  Invalidate();
}

void TsymbolEditor::finish() {
  std::vector<TPoint> p = std::move(pt);
  pt.clear();
  TelementRec* made = nullptr;
  if (felements != nullptr && !p.empty()) {
    std::vector<xyrec> w;
    for (const TPoint& q : p) {
      double x = 0, y = 0;
      toSymbol(q.x, q.y, x, y);
      w.push_back({x, y});
    }
    auto add = [&](int32_t kind) {
      TelementRec* e = felements->getitem(felements->add());
      e->obType = kind;
      return e;
    };
    switch (ftool) {
    case ed_symbol:
      made = add(ed_symbol);
      made->cx = w[0].x;
      made->cy = w[0].y;
      made->radius = 50;
      made->linewidth = 2.5;
      made->symbol = 7;
      break;
    case ed_line:
    case ed_polygon:
    case ed_rectangle:
      if (w.size() >= 2) {
        made = add(ftool);
        made->xy.assign(w.begin(), w.end());
        if (ftool == ed_polygon) getLineman().closeLoop(made->xy);
        if (ftool == ed_rectangle) {
          const xyrec a = made->xy[0], b = made->xy[1];
          made->xy = {{std::min(a.x, b.x), std::min(a.y, b.y)},
                      {std::max(a.x, b.x), std::max(a.y, b.y)}};
        }
      }
      break;
    case ed_text:
      made = add(ed_text);
      made->cx = w[0].x;
      made->cy = w[0].y;
      made->linewidth = 50;
      made->fontname = "Arial";
      made->textstr = "A";
      break;
    case ed_circle:
      if (w.size() >= 2) {
        made = add(ed_circle);
        made->cx = w[0].x;
        made->cy = w[0].y;
        made->radius = std::hypot(w[1].x - w[0].x, w[1].y - w[0].y);
      }
      break;
    case tool_symInsert:
      if (centrebox.contains(p[0].x, p[0].y)) {
        felements->insertx = felements->inserty = 0;
      } else {
        felements->insertx = w[0].x;
        felements->inserty = w[0].y;
      }
      break;
    default:
      break;
    }
    if (made != nullptr)
      for (auto& e : felements->elements()) e->selected = e.get() == made;
  }
  if (editCtrl != nullptr) {
    if (made != nullptr) editCtrl->setele(made);
    editCtrl->doFinish(this);
  } else {
    redraw();
    if (onFinish) onFinish(this);
    if (onChange) onChange(this);
  }
}

int32_t TsymbolEditor::hitAt(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= idbm->Width() || y >= idbm->Height()) return -1;
  const uint8_t* row = const_cast<Tbitmap&>(*idbm).ScanLine(y);
  if (row == nullptr) return -1;
  const uint8_t* p = row + size_t(x) * 3;
  const int32_t value = int32_t(p[2]) | (int32_t(p[1]) << 8) | (int32_t(p[0]) << 16);
  const int32_t n = felements != nullptr ? felements->getcount() : 0;
  return value < n ? value : -1;
}

void TsymbolEditor::hitTest(int32_t x, int32_t y) {
  hit = v = vertexHit = -1;
  hitE = nullptr;
  boxHit = 0;
  u = 0;
  if (felements == nullptr) return;
  double sx = 0, sy = 0;
  toSymbol(x - 1, y - 1, sx, sy);
  TlineMan& lm = getLineman();
  // Vertices are found with corner snapping; the shared engine's setting is
  // put back afterwards.
  const bool corners = lm.snaptocorners;
  lm.snaptocorners = true;
  struct Restore {
    TlineMan& lm;
    bool was;
    ~Restore() { lm.snaptocorners = was; }
  } restore{lm, corners};
  if (x >= 1 && y >= 1 && x < Width() - 1 && y < Height() - 1) {
    const int32_t at = hitAt(x - 1, y - 1);
    if (at >= 0) {
      hit = at;
      boxHit = 1;
      TelementRec& e = *felements->getitem(at);
      const double dc = std::hypot(sx - e.cx, sy - e.cy);
      switch (e.obType) {
      case ed_symbol:
        if (dc > e.radius - 5 * fmpp) boxHit = 30;
        break;
      case ed_line:
        lm.PointOnLine(sx, sy, 3 * fmpp, e.xy, v, u);
        boxHit = 30;
        break;
      case ed_polygon:
        if (lm.PointOnLine(sx, sy, 5 * fmpp, e.xy, v, u) && v >= 0) {
          boxHit = 30;
          vertexHit = v;
          hitE = &e;
        } else {
          v = -1;
        }
        break;
      case ed_text:
        if (sy - e.cy > e.linewidth - 3 * fmpp) boxHit = 30;
        break;
      case ed_circle:
        boxHit = dc > e.radius - 3 * fmpp ? 30 : 1;
        break;
      case ed_rectangle:
        if (e.xy.size() >= 2) {
          const TPoint a = toPixel(e.xy[0].x, e.xy[0].y), b = toPixel(e.xy[1].x, e.xy[1].y);
          const TRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                        std::max(a.y, b.y)};
          boxHit = osCanvas().boxHit(r, x - 1, y - 1);
        }
        break;
      default:
        break;
      }
    }
  }
  if (boxHit == 0)
    for (int32_t i = 0; i < felements->getcount(); ++i) {
      const TelementRec& e = *felements->getitem(i);
      if (!e.selected || (e.anchorx == -100 && e.anchory == -100)) continue;
      if (std::abs(x - 1 - e.anchorx) <= 6 && std::abs(y - 1 - e.anchory) <= 6) {
        boxHit = 32;
        hit = i;
      }
    }
  if (hit < 0)
    SetCursor(crDefault);
  else if (boxHit == 1 || boxHit == 32)
    SetCursor(crHandPoint);
  else if (v < 0 || u != 0)
    SetCursor(TCursor(58));
  else
    SetCursor(crSizeAll);
}

void TsymbolEditor::deleteVertex(TelementRec& e, int32_t vertex) {
  const int32_t n = int32_t(e.xy.size());
  if (vertex < 0 || vertex >= n) return;
  const bool ring = symbolCanvasPlainRing(e);
  if (ring && n <= 4) return; // a ring keeps at least three corners
  if (!ring && e.obType == ed_line && n <= 2) return;
  e.xy.erase(e.xy.begin() + vertex);
  if (ring && vertex == 0) e.xy.back() = e.xy.front();
  if (ring && vertex == n - 1) e.xy.back() = e.xy.front();
}

void TsymbolEditor::drag(int32_t x, int32_t y) {
  if (felements == nullptr || hit < 0 || hit >= felements->getcount()) return;
  TelementRec& e = *felements->getitem(hit);
  const double dx = (x - lastx) * fmpp, dy = -(y - lasty) * fmpp;
  double px = 0, py = 0;
  toSymbol(x - 1, y - 1, px, py);
  if (boxHit == 1 || boxHit == 32) {
    switch (e.obType) {
    case ed_symbol:
    case ed_text:
    case ed_circle:
    case ed_ellipse:
    case ed_bitmap:
    case ed_metafile:
      e.cx += dx;
      e.cy += dy;
      break;
    default:
      for (xyrec& q : e.xy) {
        if (q.x == -999) continue; // a ring marker holds a count
        q.x += dx;
        q.y += dy;
      }
      break;
    }
  } else if (boxHit == 30) {
    switch (e.obType) {
    case ed_symbol:
      e.radius = std::hypot(px - e.cx, py - e.cy);
      if (editCtrl != nullptr && editCtrl->sizeBox != nullptr) editCtrl->sizeBox->setpos(e.radius);
      break;
    case ed_line:
    case ed_polygon:
      if (v >= 0 && v < int32_t(e.xy.size())) {
        if (u != 0) {
          e.xy.insert(e.xy.begin() + v + 1, xyrec{px, py});
          ++v;
          u = 0;
        } else {
          e.xy[size_t(v)] = {px, py};
          if (v == 0 && symbolCanvasPlainRing(e)) e.xy.back() = e.xy.front();
        }
        dropVertex = false;
        hitE = &e;
        const int32_t n = int32_t(e.xy.size());
        if (v >= 1 && v < n - 1) {
          const TPoint p = toPixel(e.xy[size_t(v)].x, e.xy[size_t(v)].y);
          for (int32_t k : {v - 1, v + 1}) {
            const TPoint q = toPixel(e.xy[size_t(k)].x, e.xy[size_t(k)].y);
            if (std::hypot(p.x - q.x, p.y - q.y) <= 6) dropVertex = true;
          }
        }
      }
      break;
    case ed_text:
      e.linewidth = std::abs(py - e.cy);
      break;
    case ed_circle:
      e.radius = std::hypot(px - e.cx, py - e.cy);
      break;
    default:
      break;
    }
  } else if (e.obType == ed_rectangle && e.xy.size() >= 2) {
    if (boxHit & 2) e.xy[0].x = px;
    if (boxHit & 8) e.xy[1].x = px;
    if (boxHit & 4) e.xy[1].y = py;
    if (boxHit & 16) e.xy[0].y = py;
  }
  lastx = x;
  lasty = y;
  doredraw();
}

void TsymbolEditor::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  SetFocus();
  if (button == TMouseButton::mbRight) {
    finish();
    Invalidate();
    return;
  }
  if (symbolCanvasDrawingTool(ftool)) {
    const TPoint p{x - 1, y - 1};
    if (pt.empty() || !(pt.back() == p)) pt.push_back(p);
    pointer = p;
    Invalidate();
    return;
  }
  if (ftool == tool_symEdit) {
    if (hit < 0 && boxHit == 0) hitTest(x, y);
    lastx = originalDownx = x;
    lasty = originalDowny = y;
    dragging = hit >= 0;
  }
}

void TsymbolEditor::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  pointer = TPoint{x - 1, y - 1};
  if (!Focused()) SetFocus();
  if (ftool == tool_symEdit) {
    if (dragging && (shift & ssLeft) != 0)
      drag(x, y);
    else
      hitTest(x, y);
    return;
  }
  if (!pt.empty()) Invalidate();
}

void TsymbolEditor::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbRight) return;
  const TPoint p{x - 1, y - 1};
  switch (ftool) {
  case ed_symbol:
  case ed_text:
    if (pt.size() == 1) finish();
    break;
  case ed_circle:
  case ed_rectangle:
    if (pt.size() == 1) {
      const TPoint start = pt[0];
      if (std::abs(p.x - start.x) > 4 || std::abs(p.y - start.y) > 4) {
        pt.push_back(p);
        finish();
      } else {
        pt.clear();
        beep();
      }
    }
    break;
  case tool_symInsert:
    if (pt.size() == 1) finish();
    break;
  case tool_symEdit: {
    if (felements == nullptr || felements->getcount() == 0) break;
    for (int32_t i = 0; i < felements->getcount(); ++i) felements->getitem(i)->selected = i == hit;
    TelementRec* e = hit >= 0 ? felements->getitem(hit) : nullptr;
    if (editCtrl != nullptr) editCtrl->setele(e);
    const bool still = std::abs(x - originalDownx) <= 2 && std::abs(y - originalDowny) <= 2;
    if (e != nullptr && (e->obType == ed_line || e->obType == ed_polygon) &&
        (dropVertex || (v >= 0 && u == 0 && still))) {
      deleteVertex(*e, v);
      dropVertex = false;
      os.sound(2);
      v = -1;
    }
    dragging = false;
    redraw();
    break;
  }
  default:
    break;
  }
  Invalidate();
}

void TsymbolEditor::KeyUp(uint16_t& key, TShiftState shift) {
  TZQcontrol::KeyUp(key, shift);
  if (ftool == tool_symEdit && vertexHit >= 0 && hitE != nullptr) {
    deleteVertex(*hitE, vertexHit);
    dropVertex = false;
    vertexHit = -1;
    hitE = nullptr;
    doredraw();
    os.sound(2);
    return;
  }
  if (key == 8 && !pt.empty())
    pt.pop_back();
  else if (key == 27)
    pt.clear();
  Invalidate();
}

// ---------------------------------------------------------------------------
// TeditCtrl2

TeditCtrl2::TeditCtrl2(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  auto route = [this](void* sender) { doClick(sender); };
  nameedit = new Tedit(this);
  nameedit->onChange = [this](void*) {
    if (fsetting || felements == nullptr) return;
    felements->name = nameedit->Text();
    if (editT != nullptr && editT->tabs() != nullptr) {
      Ttabs* t = editT->tabs();
      t->setname(t->indexOf(editT), osText().wd("styles", "Edit symbol") + ": " + nameedit->Text());
      t->redrawtabs();
    }
    doFinish(this);
  };
  const std::pair<const char*, int32_t> tools[] = {
      {"line", 2},  {"circle", 24}, {"rectangle", 25}, {"polygon", 6},
      {"text", 20}, {"point", 1},   {"edit", 99},      {"insertion point", 98}};
  for (const auto& [caption, tool] : tools) {
    auto* b = new TcheckBox(this);
    b->asRadio = true;
    b->setcaption(osText().wd("tool", caption));
    b->setColour(appState().dlgColour);
    b->onClick = route;
    but.push_back(b);
    toolOf.push_back(tool);
  }
  delBut = new Tbutton(this);
  delBut->setCaption(osText().wd("general", "Delete"));
  delBut->onClick = route;
  upbut = new Tbutton(this);
  upbut->option = but_up;
  upbut->SetHint(osText().wd("styles", "Bring forward"));
  upbut->onClick = route;
  downBut = new Tbutton(this);
  downBut->option = but_down;
  downBut->SetHint(osText().wd("styles", "Send back"));
  downBut->onClick = route;
  colourBut = new TcolourButton(this);
  colourBut->setCaption(osText().wd("styles", "Colour"));
  colourBut->withNoColour = true;
  colourBut->onSelect = route;
  fillBut = new TcolourButton(this);
  fillBut->setCaption(osText().wd("styles", "Fill colour"));
  fillBut->withNoColour = true;
  fillBut->onSelect = route;
  fillbox = new TcheckBox(this);
  fillbox->setcaption(osText().wd("styles", "with fill"));
  fillbox->setColour(appState().dlgColour);
  fillbox->onClick = route;
  boldBox = new TcheckBox(this);
  boldBox->setcaption(osText().wd("styles", "bold"));
  boldBox->setColour(appState().dlgColour);
  boldBox->onClick = route;
  italicBox = new TcheckBox(this);
  italicBox->setcaption(osText().wd("styles", "italic"));
  italicBox->setColour(appState().dlgColour);
  italicBox->onClick = route;
  fontBox = new TcomboBox(this);
  for (const std::string& f : installedFontFamilies()) fontBox->add(f, 0);
  fontBox->onClick = [this](void*) { doClick(fontBox); };
  widBox = new Tslider(this);
  widBox->units = "%";
  widBox->decplaces = 1;
  widBox->onChange = route;
  sizeBox = new Tslider(this);
  sizeBox->units = "%";
  sizeBox->min = 5;
  sizeBox->max = 100;
  sizeBox->onChange = route;
  symbolBox = new TcomboBox(this);
  symbolBox->onClick = [this](void*) { doClick(symbolBox); };
  charBox = new TcomboBox(this);
  charBox->onClick = [this](void*) { doClick(charBox); };
  onResize = [this](Tcontrol&) { doResize(); };
  showTool(99);
  setele(nullptr);
}

TeditCtrl2::~TeditCtrl2() = default;

void TeditCtrl2::setCanvas(TsymbolEditor* canvas) {
  editor = canvas;
  if (editor != nullptr) {
    editor->editCtrl = this;
    showTool(editor->ftool);
  }
}

void TeditCtrl2::setElements(TsymbolElements* symbol) {
  felements = symbol;
  fsetting = true;
  nameedit->SetText(symbol != nullptr ? symbol->name : "");
  fsetting = false;
  setele(nullptr);
}

void TeditCtrl2::setTool(int32_t tool) {
  if (editor != nullptr)
    editor->setTool(tool);
  else
    showTool(tool);
}

void TeditCtrl2::showTool(int32_t tool) {
  for (size_t i = 0; i < but.size(); ++i) but[i]->setchecked(toolOf[i] == tool);
  colourBut->setCaption(osText().wd("styles", tool == 20 ? "Font colour" : "Line colour"));
}

void TeditCtrl2::setele(TelementRec* e) {
  if (fele != nullptr && fele != e && fele->selected && felements != nullptr &&
      felements->indexof(fele) >= 0) {
    fele->selected = false;
    if (onFinish) onFinish(this);
  }
  if (felements == nullptr || (e != nullptr && felements->indexof(e) < 0)) e = nullptr;
  fele = e;
  sy = nullptr;
  TmicroSymbols* set =
      editor != nullptr && editor->ms != nullptr ? editor->ms->fsymbols.get() : nullptr;
  if (e != nullptr && e->obType == ed_symbol && set != nullptr) sy = set->getSymbol(e->symbol);
  fsetting = true;
  if (e != nullptr) {
    const int32_t i = felements->indexof(e), n = felements->getcount();
    upbut->setEnabled(i < n - 1);
    downBut->setEnabled(i > 0);
    colourBut->setcoli(e->colour);
    fillBut->setcoli(e->fillColour);
    fillbox->setchecked(!e->transparent);
    fillBut->setEnabled(!e->transparent);
    const bool area = e->obType == ed_polygon || e->obType == ed_circle ||
                      e->obType == ed_rectangle || e->obType == ed_ellipse;
    widBox->min = area ? 0 : 1;
    widBox->max = e->obType == ed_text ? 200 : 25;
    widBox->setpos(e->linewidth);
    sizeBox->setpos(e->radius);
    if (e->obType == ed_symbol && set != nullptr) {
      if (symbolBox->Count() == 0) {
        TidStrings rows;
        builtInSymbolRows(*set, rows);
        for (const TidItem& r : rows) symbolBox->add(r.text, int32_t(r.id));
      }
      symbolBox->setselid(e->symbol);
      if (symbolBox->getselId() != e->symbol) symbolBox->setIndex(0);
    }
    if (e->obType == ed_text) {
      fontBox->settext(e->fontname);
      boldBox->setchecked(e->bold);
      italicBox->setchecked(e->italic);
      refreshFont();
    }
  }
  fsetting = false;
  doResize();
  Invalidate();
}

void TeditCtrl2::refreshFont() {
  if (fele == nullptr) return;
  charBox->Clear();
  TlogFont lf;
  lf.faceName = fele->fontname.empty() ? "Arial" : fele->fontname;
  lf.height = -16;
  Tfont f(lf);
  for (const auto& [first, count] : f.unicodeRanges())
    for (uint32_t c = std::max(first, uint32_t(33)); c < first + count && charBox->Count() < 4096;
         ++c) {
      std::string s;
      appendUtf8(s, char32_t(c));
      charBox->add(s + "  " + std::to_string(c), int32_t(c));
    }
  uint32_t want = 0;
  if (!fele->textstr.empty()) want = uint8_t(fele->textstr[0]);
  if (!fele->textstr.empty() && uint8_t(fele->textstr[0]) >= 0x80) {
    // The first code point of UTF-8 text.
    const auto* p = reinterpret_cast<const uint8_t*>(fele->textstr.data());
    const size_t n = fele->textstr.size();
    if ((p[0] & 0xE0) == 0xC0 && n >= 2)
      want = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    else if ((p[0] & 0xF0) == 0xE0 && n >= 3)
      want = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
  }
  charBox->setselid(int32_t(want));
  if (charBox->getselId() != int32_t(want)) charBox->setIndex(0);
}

void TeditCtrl2::doFinish(void* sender) {
  if (editor != nullptr) editor->redraw();
  if (onFinish) onFinish(sender);
  if (editor != nullptr && editor->onChange) editor->onChange(editor);
}

void TeditCtrl2::doClick(void* sender) {
  if (fsetting) return;
  for (size_t i = 0; i < but.size(); ++i)
    if (sender == but[i]) {
      setTool(toolOf[i]);
      return;
    }
  if (fele == nullptr || felements == nullptr) return;
  TelementRec& e = *fele;
  if (sender == fillbox) {
    e.transparent = !fillbox->checked();
    fillBut->setEnabled(fillbox->checked());
  } else if (sender == boldBox) {
    e.bold = boldBox->checked();
  } else if (sender == italicBox) {
    e.italic = italicBox->checked();
  } else if (sender == colourBut) {
    e.colour = colourBut->getcolI();
  } else if (sender == fillBut) {
    e.fillColour = fillBut->getcolI();
  } else if (sender == widBox) {
    e.linewidth = widBox->getpos();
  } else if (sender == sizeBox) {
    e.radius = sizeBox->getpos();
  } else if (sender == fontBox) {
    e.fontname = fontBox->gettext();
    refreshFont();
  } else if (sender == charBox) {
    const int32_t c = charBox->getselId();
    if (c > 32) {
      e.textstr.clear();
      appendUtf8(e.textstr, char32_t(c));
    }
  } else if (sender == symbolBox) {
    e.symbol = symbolBox->getselId();
    setele(&e);
  } else if (sender == delBut) {
    felements->delete_(felements->indexof(&e));
    fele = nullptr;
    doFinish(this);
    setele(nullptr);
    return;
  } else if (sender == upbut || sender == downBut) {
    const int32_t i = felements->indexof(&e);
    const int32_t j = sender == upbut ? i + 1 : i - 1;
    if (j < 0 || j >= felements->getcount()) return;
    felements->swap(i, j);
    setele(&e);
  } else {
    return;
  }
  doFinish(this);
}

void TeditCtrl2::doResize() {
  const int32_t W = ClientWidth();
  nameedit->SetBounds(osScreen().gp(4), osScreen().gp(18),
                      std::max(int32_t(20), W - osScreen().gp(8)), osScreen().gp(20));
  int32_t y = osScreen().gp(56);
  for (TcheckBox* b : but) {
    b->SetBounds(osScreen().gp(20), y,
                 std::min(osScreen().gp(140), std::max(int32_t(20), W - osScreen().gp(24))),
                 osScreen().gp(16));
    y += osScreen().gp(16);
  }
  eleTop = y + osScreen().gp(4);
  TelementRec* e = fele;
  const int32_t k = e != nullptr ? e->obType : 0;
  const bool area = k == ed_polygon || k == ed_circle || k == ed_rectangle || k == ed_ellipse;
  const bool lines = sy != nullptr && sy->getHasLines();
  const bool widShown =
      e != nullptr && (k == ed_line || area || k == ed_text || (k == ed_symbol && lines));
  const int32_t x = osScreen().gp(8), cw = std::max(int32_t(20), W - osScreen().gp(16));
  y = eleTop + osScreen().gp(18);
  auto place = [&](Tcontrol* c, bool shown, int32_t left, int32_t width, int32_t height) {
    c->SetVisible(shown);
    if (!shown) return;
    c->SetBounds(left, y, width, height);
    y += height + osScreen().gp(4);
  };
  delBut->SetVisible(e != nullptr);
  upbut->SetVisible(e != nullptr);
  downBut->SetVisible(e != nullptr);
  if (e != nullptr) {
    delBut->SetBounds(x, y, osScreen().gp(70), osScreen().gp(20));
    upbut->SetBounds(x + osScreen().gp(74), y, osScreen().gp(20), osScreen().gp(20));
    downBut->SetBounds(x + osScreen().gp(98), y, osScreen().gp(20), osScreen().gp(20));
    y += osScreen().gp(24);
  }
  place(colourBut, e != nullptr, x, std::min(cw, osScreen().gp(140)), osScreen().gp(20));
  place(fillBut, e != nullptr && area, x, std::min(cw, osScreen().gp(140)), osScreen().gp(20));
  place(sizeBox, e != nullptr && k == ed_symbol, x, cw, osScreen().gp(20));
  place(fillbox, e != nullptr && area, x, std::min(cw, osScreen().gp(140)), osScreen().gp(16));
  place(widBox, widShown, x, cw, osScreen().gp(20));
  place(symbolBox, e != nullptr && k == ed_symbol, x + osScreen().gp(92),
        std::max(int32_t(20), cw - osScreen().gp(92)), osScreen().gp(20));
  place(fontBox, e != nullptr && k == ed_text, x, std::min(cw, osScreen().gp(160)),
        osScreen().gp(20));
  boldBox->SetVisible(e != nullptr && k == ed_text);
  italicBox->SetVisible(e != nullptr && k == ed_text);
  if (e != nullptr && k == ed_text) {
    boldBox->SetBounds(x, y, osScreen().gp(76), osScreen().gp(16));
    italicBox->SetBounds(x + osScreen().gp(80), y, osScreen().gp(76), osScreen().gp(16));
    y += osScreen().gp(20);
  }
  place(charBox, e != nullptr && k == ed_text, x + osScreen().gp(92),
        std::max(int32_t(20), cw - osScreen().gp(92)), osScreen().gp(20));
}

void TeditCtrl2::Paint(Tcanvas& canvas) {
  const int32_t W = ClientWidth(), H = ClientHeight();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(ClientRect());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(Enabled() ? 0 : 0xC0C0C0);
  canvas.TextOut(osScreen().gp(4), osScreen().gp(2), osText().wd("styles", "symbol name"));
  canvas.TextOut(osScreen().gp(4), osScreen().gp(40), osText().wd("styles", "tool"));
  canvas.Pen.Color = TColor(0xFF0000);
  canvas.Pen.Style = psDot;
  canvas.Rectangle(osScreen().gp(2), eleTop, W - osScreen().gp(2), H - osScreen().gp(2));
  canvas.Pen.Style = psSolid;
  canvas.TextOut(osScreen().gp(8), eleTop + osScreen().gp(2),
                 osText().wd("styles", "current element"));
  if (fele != nullptr && fele->obType == ed_symbol && symbolBox->Visible())
    canvas.TextOut(osScreen().gp(8), symbolBox->Top() + osScreen().gp(2),
                   osText().wd("styles", "symbol type"));
  if (fele != nullptr && fele->obType == ed_text && charBox->Visible())
    canvas.TextOut(osScreen().gp(8), charBox->Top() + osScreen().gp(2),
                   osText().wd("styles", "character"));
  if (widBox->Visible())
    canvas.TextOut(osScreen().gp(8), widBox->Top() - osScreen().gp(14),
                   osText().wd("styles", fele != nullptr && fele->obType == ed_text
                                             ? "text size"
                                             : "line width"));
}

} // namespace korvane
