// The plain panel page.
// Operations: TpanelPage construction, setP, doClick, doEnter, doLeave,
// hitAt, MouseMove, MouseDown, Resize, Paint, paintDiagram.
#include "page/design/r_panelPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "page/design/r_furniturePages.h"
#include "page/design/r_papers.h"
#include "page/model/r_furniture.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

namespace {

// The margin slider shows for these box types only.
bool panelHasMargin(int32_t type) {
  switch (type) {
  case t_rtf:
  case t_north:
  case t_scale:
  case t_text:
  case t_legend:
  case t_image:
  case t_doc:
    return true;
  default:
    return false;
  }
}

} // namespace

TpanelPage::TpanelPage(Tcontrol* owner) : TZQcontrol(owner) {
  auto edit = [this] {
    auto* e = new Tedit(this);
    e->numeric = edit_real;
    e->onChange = [this](void* s) {
      auto* ed = static_cast<Tedit*>(s);
      Tpageitem* target = box;
      typed.typed(ed, typeDelayMs, [this, ed, target] { applyTyped(ed, target); });
    };
    return e;
  };
  leftEdit = edit();
  topEdit = edit();
  widthEdit = edit();
  heightEdit = edit();
  auto colourBut = [this](const char* caption) {
    auto* b = new TcolourButton(this);
    b->withNoColour = true;
    b->setCaption(osText().wd("styles", caption));
    b->onSelect = [this](void* s) { doClick(s); };
    return b;
  };
  panelBut = colourBut("Panel colour");
  borderBut = colourBut("Border colour");
  auto slider = [this](double min, double max, double step, int32_t dec, const char* units) {
    return pageSlider(this, min, max, step, dec, units, false, [this](void* s) { doClick(s); });
  };

  opacitySlider = slider(0, 100, 1, 0, "%");
  borderSlider = slider(0, 5, 0.1, 1, "mm");
  marginSlider = slider(0, 15, 0.1, 1, "mm");
  auto check = [this](const char* caption) {
    auto* c = new TcheckBox(this);
    c->setcaption(osText().wd("styles", caption));
    c->onClick = [this](void* s) { doClick(s); };
    return c;
  };
  centreH = check("centre horizontally");
  centreV = check("centre vertically");
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(320));
  Resize();
}

TpanelPage::~TpanelPage() {
  typed.cancel();
}

bool TpanelPage::hasBorder() const {
  return box && box->linecolour >= 0 && box->linewidth > 0;
}

void TpanelPage::changed() {
  if (onChange) onChange(this);
}

void TpanelPage::forgetFreed(const Tfurniture* f) {
  if (!box || pageHoldsBox(f, box)) return;
  typed.cancel();
  box = nullptr;
}

void TpanelPage::setP(Tpageitem* value) {
  typed.flush();
  box = value;
  if (!box) {
    Invalidate();
    return;
  }
  leftEdit->setText(pageFixed(box->getx(), 1));
  topEdit->setText(pageFixed(box->gety(), 1));
  widthEdit->setText(pageFixed(box->fwidth, 1));
  heightEdit->setText(pageFixed(box->fheight, 1));
  for (Tedit* e : {leftEdit, topEdit, widthEdit, heightEdit}) e->setValid(true);
  panelBut->setcolour(box->colour < 0 ? -1 : box->colour, 100);
  borderBut->setcolour(box->linecolour < 0 ? -1 : box->linecolour, 100);
  borderSlider->setPos(box->linewidth);
  borderSlider->setEnable(box->linecolour >= 0);
  opacitySlider->setPos(box->opacity);
  opacitySlider->setEnable(box->colour >= 0);
  marginSlider->setPos(box->marginmm);
  centreH->setchecked(box->centreH);
  centreV->setchecked(box->centreV);
  showControls(!diagram);
  Invalidate();
}

void TpanelPage::showControls(bool on) {
  const bool isMap = box && box->ftype == t_map;
  for (Tedit* e : {leftEdit, topEdit, widthEdit, heightEdit}) e->SetVisible(on);
  centreH->SetVisible(on);
  centreV->SetVisible(on);
  for (Tcontrol* c :
       std::initializer_list<Tcontrol*>{panelBut, borderBut, opacitySlider, borderSlider})
    c->SetVisible(on && !isMap);
  marginSlider->SetVisible(on && box && panelHasMargin(box->ftype));
}

void TpanelPage::applyTyped(Tedit* edit, Tpageitem* target) {
  Tfurniture* f = target ? target->furniture : nullptr;
  if (!target || (f && !pageHoldsBox(f, target))) return;
  double v = 0;
  const bool number = parseTypedNumber(edit->text(), v);
  const Tpageitem* paper = f && f->root ? f->root.get() : target;
  bool ok = number;
  if (ok && (edit == leftEdit || edit == topEdit))
    ok = positionOk(v, edit == leftEdit ? paper->fwidth : paper->fheight);
  if (ok && (edit == widthEdit || edit == heightEdit)) ok = boxSizeOk(v);
  if (target == box) edit->setValid(ok);
  if (!ok) return;
  if (edit == leftEdit)
    target->setx(v);
  else if (edit == topEdit)
    target->sety(v);
  else if (edit == widthEdit)
    target->setwidth(v);
  else if (edit == heightEdit)
    target->setheight(v);
  log("panel typed " + edit->text());
  changed();
}

void TpanelPage::doClick(void* sender) {
  if (!box) return;
  if (sender == panelBut) {
    box->colour = panelBut->getcolI();
    opacitySlider->setEnable(box->colour >= 0);
    Invalidate();
  } else if (sender == opacitySlider) {
    box->opacity = int32_t(std::lround(opacitySlider->getPos()));
  } else if (sender == borderBut) {
    box->linecolour = borderBut->getcolI();
    borderSlider->setEnable(box->linecolour >= 0);
    Invalidate();
  } else if (sender == borderSlider) {
    box->linewidth = borderSlider->getPos();
    Invalidate();
  } else if (sender == marginSlider) {
    box->marginmm = marginSlider->getPos();
    box->leftMargin4 = box->topMargin4 = box->rightMargin4 = box->bottomMargin4 = 0;
  } else if (sender == centreH) {
    box->centreH = centreH->checked();
  } else if (sender == centreV) {
    box->centreV = centreV->checked();
  } else {
    return;
  }
  changed();
}

void TpanelPage::doEnter(void*) {
  typed.flush();
  diagram = true;
  showControls(false);
  Invalidate();
}

void TpanelPage::doLeave(Tpageitem* selected) {
  diagram = false;
  loggedDiagram.clear();
  if (selected)
    setP(selected);
  else
    showControls(true);
  Invalidate();
}

int32_t TpanelPage::hitAt(int32_t x, int32_t y) const {
  if (!box || diagram) return 0;
  const TcornerPoints c = rectCorners(anchorBox);
  for (int32_t i = 0; i < 4; ++i)
    if (std::abs(x - c.x[i]) < 4 && std::abs(y - c.y[i]) < 4) return i + 1;
  if (box->ftype == t_map || !hasBorder()) return 0;
  const TRect& r = bordersBox;
  auto in = [&](int32_t l, int32_t t, int32_t rr, int32_t b) {
    return x >= l && x < rr && y >= t && y < b;
  };
  if (in(r.left - 2, r.top + 2, r.left + 2, r.bottom - 2)) return 11;
  if (in(r.left + 2, r.top - 2, r.right - 2, r.top + 2)) return 12;
  if (in(r.right - 2, r.top + 2, r.right + 2, r.bottom - 2)) return 13;
  if (in(r.left + 2, r.bottom - 2, r.right - 2, r.bottom + 2)) return 14;
  return 0;
}

void TpanelPage::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  hit = hitAt(x, y);
  SetCursor(hit ? crHandPoint : crDefault);
}

void TpanelPage::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  hit = hitAt(x, y);
  if (!box || hit == 0) return;
  if (hit >= 1 && hit <= 4) {
    box->setanchor(Tanchor(box->fanchor ^ (1 << (hit - 1))));
  } else {
    box->edges = uint8_t(box->edges ^ (2 << (hit - 11)));
  }
  Invalidate();
  // An anchor edit is an edit of the page as much as an edge toggle.
  changed();
}

void TpanelPage::paintAnchors(Tcanvas& canvas, const TRect& r) {
  canvas.Pen.Color = TColor(0x0000FF);
  canvas.Pen.Width = 2;
  const TcornerPoints c = rectCorners(r);
  for (int32_t i = 0; i < 4; ++i)
    if (box->fanchor & (1 << i)) osCanvas().anchor(canvas, c.x[i], c.y[i]);
}

void TpanelPage::Resize() {
  TZQcontrol::Resize();
  const int32_t W = Width();
  const int32_t ex = W - osScreen().gp(60) - osScreen().gp(32);
  leftEdit->SetBounds(ex, osScreen().gp(4), osScreen().gp(60), osScreen().gp(20));
  topEdit->SetBounds(ex, osScreen().gp(28), osScreen().gp(60), osScreen().gp(20));
  widthEdit->SetBounds(ex, osScreen().gp(68), osScreen().gp(60), osScreen().gp(20));
  heightEdit->SetBounds(ex, osScreen().gp(92), osScreen().gp(60), osScreen().gp(20));
  anchorBox = TRect{12, 12, 72, 72};
  centreH->SetBounds(osScreen().gp(4), anchorBox.bottom + osScreen().gp(16), osScreen().gp(80),
                     osScreen().gp(16));
  centreV->SetBounds(osScreen().gp(4), anchorBox.bottom + osScreen().gp(36), osScreen().gp(80),
                     osScreen().gp(16));
  const int32_t bw = osScreen().gp(110);
  panelBut->SetBounds(osScreen().gp(4), osScreen().gp(136), bw, osScreen().gp(20));
  opacitySlider->SetBounds(osScreen().gp(4), osScreen().gp(172), bw, osScreen().gp(12));
  borderBut->SetBounds(osScreen().gp(4), osScreen().gp(196), bw, osScreen().gp(20));
  borderSlider->SetBounds(osScreen().gp(4), osScreen().gp(240), bw, osScreen().gp(12));
  marginSlider->SetBounds(osScreen().gp(4), osScreen().gp(284), std::max(0, W - osScreen().gp(8)),
                          osScreen().gp(12));
  bordersBox = TRect{borderBut->Left() + borderBut->Width() + osScreen().gp(12), borderBut->Top(),
                     W - osScreen().gp(12), borderSlider->Top() + borderSlider->Height()};
}

void TpanelPage::Paint(Tcanvas& canvas) {
  pageBackground(canvas, Width(), Height());
  if (diagram) {
    paintDiagram(canvas);
    TZQcontrol::Paint(canvas);
    return;
  }
  const int32_t W = Width();
  const int32_t lx = leftEdit->Left() - osScreen().gp(50);
  pageCaption(canvas, lx, leftEdit->Top() + 2, osText().wd("general", "left"));
  pageCaption(canvas, lx, topEdit->Top() + 2, osText().wd("general", "top"));
  pageCaption(canvas, lx, widthEdit->Top() + 2, osText().wd("general", "width"));
  pageCaption(canvas, lx, heightEdit->Top() + 2, osText().wd("general", "height"));
  for (Tedit* e : {leftEdit, topEdit, widthEdit, heightEdit})
    pageCaption(canvas, e->Left() + e->Width() + osScreen().gp(4), e->Top() + 2, "mm");
  {
    canvas.Font.Color = TColor(0xFF0000);
    canvas.Font.SetSize(7);
    const std::string note = osText().wd("general", "measured from the bottom of the page");
    canvas.Brush.Style = bsClear;
    canvas.TextOut(W - osScreen().gp(4) - canvas.TextWidth(note),
                   topEdit->Top() + topEdit->Height() + 1, note);
    canvas.Font.SetSize(osScreen().fontsize());
    canvas.Font.Color = clBlack;
  }
  pagePaintAnchors(canvas, anchorBox, box);
  if (box && box->ftype != t_map) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(appState().dlgColour);
    canvas.Pen.Color = TColor(0x808080);
    canvas.Rectangle(bordersBox);
    if (hasBorder()) {
      const std::string b = osText().wd("print", "borders");
      canvas.Brush.Style = bsClear;
      canvas.TextOut((bordersBox.left + bordersBox.right - canvas.TextWidth(b)) / 2,
                     (bordersBox.top + bordersBox.bottom - canvas.TextHeight(b)) / 2, b);
      canvas.Pen.Color = TColor(box->linecolour);
      canvas.Pen.Width = 3;
      const TRect& r = bordersBox;
      auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
      };
      if (box->edges & 2) line(r.left, r.top, r.left, r.bottom);
      if (box->edges & 4) line(r.left, r.top, r.right, r.top);
      if (box->edges & 8) line(r.right, r.top, r.right, r.bottom);
      if (box->edges & 16) line(r.left, r.bottom, r.right, r.bottom);
      canvas.Pen.Width = 1;
    }
    pageCaption(canvas, panelBut->Left(), opacitySlider->Top() - osScreen().gp(16),
                osText().wd("styles", "opacity"), opacitySlider->enabled());
    pageCaption(canvas, borderBut->Left(), borderSlider->Top() - osScreen().gp(16),
                osText().wd("styles", "border width"), borderSlider->enabled());
  }
  if (marginSlider->Visible())
    pageCaption(canvas, marginSlider->Left(), marginSlider->Top() - osScreen().gp(16),
                osText().wd("styles", "internal margin"));
  canvas.Brush.Style = bsSolid;
  TZQcontrol::Paint(canvas);
}

void TpanelPage::paintDiagram(Tcanvas& canvas) {
  if (!box || !box->parent) return;
  Tpageitem* parent = box->parent;
  diagramLabels.clear();
  diagramLabelBoxes.clear();
  const int32_t m = osScreen().gp(12), s = (Width() - 2 * m) / 4;
  if (s <= 0) return;
  const TRect outer{m, m, m + 4 * s, m + 4 * s}, inner{m + s, m + s, m + 3 * s, m + 3 * s};
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.Rectangle(outer);
  canvas.Brush.Color = clWhite;
  canvas.Rectangle(inner);
  canvas.Pen.Color = TColor(0x0000FF);
  canvas.Pen.Width = 2;
  paintAnchors(canvas, outer);
  const double px = parent->getx(), py = parent->gety();
  const double bx = box->getx(), by = box->gety();
  const double topGap = py - by;
  const double bottomGap = (by - box->fheight) - (py - parent->fheight);
  const double leftGap = bx - px;
  const double rightGap = (px + parent->fwidth) - (bx + box->fwidth);
  const int32_t cx = (outer.left + outer.right) / 2, cy = (outer.top + outer.bottom) / 2;
  auto gap = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, double v, bool label,
                 int32_t back) {
    canvas.Pen.Color = TColor(0x0000FF);
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psDot;
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
    canvas.Pen.Style = psSolid;
    if (!label) return;
    const std::string t = std::fabs(v) < 0.005 ? std::string() : pageFixed(v, 2) + "mm";
    diagramLabels.push_back(t);
    if (t.empty()) return;
    const int32_t tw = canvas.TextWidth(t), th = canvas.TextHeight(t);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(back);
    canvas.Font.Color = clBlack;
    const int32_t mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    canvas.TextOut(mx - tw / 2, my + osScreen().gp(4) - th, t);
    diagramLabelBoxes.push_back(
        TRect{mx - tw / 2, my + osScreen().gp(4) - th, mx - tw / 2 + tw, my + osScreen().gp(4)});
  };
  gap(cx, outer.top, cx, inner.top, topGap, true, appState().dlgColour);
  gap(cx, inner.bottom, cx, outer.bottom, bottomGap, true, appState().dlgColour);
  gap(outer.left, cy, inner.left, cy, leftGap, true, appState().dlgColour);
  gap(inner.right, cy, outer.right, cy, rightGap, true, appState().dlgColour);
  gap(cx, inner.top, cx, cy, box->fheight, true, 0xFFFFFF);
  gap(cx, cy, cx, inner.bottom, 0, false, 0xFFFFFF);
  gap(inner.left, cy, cx, cy, box->fwidth, true, 0xFFFFFF);
  gap(cx, cy, inner.right, cy, 0, false, 0xFFFFFF);
  canvas.Pen.Width = 1;
  logDiagram(outer);
}

void TpanelPage::logDiagram(const TRect& outer) {
  int32_t x = 0, y = 0;
  for (Tcontrol* c = this; c && !c->IsForm(); c = c->Parent()) {
    x += c->Left();
    y += c->Top();
  }
  auto rect = [x, y](const TRect& r) {
    return " " + std::to_string(r.left + x) + " " + std::to_string(r.top + y) + " " +
           std::to_string(r.right + x) + " " + std::to_string(r.bottom + y);
  };
  std::string where = "page diagram" + rect(outer);
  for (const TRect& r : diagramLabelBoxes) where += rect(r);
  if (where == loggedDiagram) return;
  loggedDiagram = where;
  log(where);
}

} // namespace korvane
