// The page design panel.
// Operations: setTp, zoomto, updatemenu, doEnter, doLeave, doClick,
// doConvert, doCoord, Paint.
#include "page/design/r_templatePanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/r_view.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

namespace {

std::string templatePanelMM(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1fmm", v);
  return buf;
}

} // namespace

// ---------------------------------------------------------------------------
// TlegendBoxPage

TlegendBoxPage::TlegendBoxPage(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(0, 0, os.gp(300), os.gp(50));
  button = new TZQbutton(this);
  button->setCaption(os.wd("page", "Go to legend file editor"));
  button->SetBounds(os.gp(8), os.gp(22), os.gp(200), os.gp(22));
  button->onClick = [this](void*) { doGoTo(); };
}

TlegendBoxPage::~TlegendBoxPage() = default;

void TlegendBoxPage::setBox(Tpageitem* value) {
  box = value;
  // The editor is reached only where the program binds it.
  button->setEnabled(box != nullptr && bool(onGoToLegend));
  Invalidate();
}

void TlegendBoxPage::doGoTo() {
  if (!box || !onGoToLegend) return;
  key = box->filename;
  log("page edit legend " + key);
  onGoToLegend(this);
}

void TlegendBoxPage::reenter() {
  if (!box || key.empty() || key == box->filename) return;
  box->filename = key;
  log("page legend file " + key);
  if (onChange) onChange(this);
}

void TlegendBoxPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(dlgColour);
  canvas.Pen.Handle.reset();
  canvas.FillRect(ClientRect());
  canvas.Font.Name = os.fontname();
  canvas.Font.SetSize(os.fontsize());
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
  const std::string name = box && !box->filename.empty() ? os.ExtractFileName(box->filename)
                                                         : os.wd("page", "no legend file");
  canvas.TextOut(os.gp(8), os.gp(4), os.wd("page", "Legend file") + ": " + name);
  canvas.Brush.Style = bsSolid;
  TZQcontrol::Paint(canvas);
}

// ---------------------------------------------------------------------------
// TtemplatePanel

TtemplatePanel::TtemplatePanel(Tcontrol* owner, bool template_) : TZQcontrol(owner) {
  asTemplate = template_;
  SetBounds(0, 0, os.gp(300), os.gp(120));
}

TtemplatePanel::~TtemplatePanel() = default;

void TtemplatePanel::setTp(TtemplatePage* page) {
  tp = page;
  tv = page ? page->tv : nullptr;
  if (!tv) return;
  tv->onCoord = [this](void*) { doCoord(); };
  tv->onChanged = [this](void*) { updatemenu(); };
  tv->onForceArrow = [this](Tpageitem* box) {
    if (tv->f && box && tv->f->selected() != box) tv->f->setsel(box);
  };
  tv->arrowT = arrowPage;
  if (tv->f) tv->f->onSelChange = [this](Tfurniture*) { updatemenu(); };
}

void TtemplatePanel::zoomto(Tpageitem* box) {
  if (!tv || !tv->f || !tv->f->root) return;
  Tview& v = *tv->view;
  Tpageitem* b = box ? box : tv->f->root.get();
  const int32_t w = std::max(1, v.width()), h = std::max(1, v.height());
  const double sx = b->fwidth / 1000 / w, sy = b->fheight / 1000 / h;
  v.setscale(std::max(sx, sy) * v.ppmm() * 1050);
  tv->f->magnify = 1 / v.scale();
  v.centrex = (b->getx() + b->fwidth / 2) / 1000;
  v.centrey = (b->gety() - b->fheight / 2) / 1000;
  if (tp) tp->updatescroll();
  if (!tv->supressredraw) tv->redraw(true);
  zoomPercent = int32_t(std::nearbyint(100 / v.scale()));
  log("page zoom " + std::to_string(zoomPercent) + "%");
  tv->Invalidate();
  Invalidate();
}

void TtemplatePanel::updatemenu() {
  Tpageitem* s = tv && tv->f ? tv->f->selected() : nullptr;
  if (!s || (tv && tv->f && s == tv->f->root.get()))
    menuCaption = os.wd("page", "page");
  else {
    menuCaption = pageTypeName(s->ftype);
    if (menuCaption.empty()) menuCaption = os.wd("page", "panel");
  }
  // The selected box's own page: the legend box's.
  const bool legend = s && s->ftype == t_legend;
  if (legend && !legendpage) {
    legendpage = new TlegendBoxPage(this);
    legendpage->onChange = [this](void* sender) { doClick(sender); };
  }
  if (legendpage) {
    legendpage->onGoToLegend = onGoToLegend;
    legendpage->setBox(legend ? s : nullptr);
    legendpage->SetBounds(0, os.gp(70), Width(), legendpage->Height());
    legendpage->SetVisible(legend);
  }
  showBoxPage(s);
  Invalidate();
}

void TtemplatePanel::doEnter() {
  updatemenu();
}

void TtemplatePanel::doLeave() {
  status.clear();
  if (si) si->setStatus(status);
}

void TtemplatePanel::doClick(void*) {
  if (!tv) return;
  tv->redraw(true);
  tv->Invalidate();
  updatemenu();
}

void TtemplatePanel::doConvert(void*) {
  if (tp) setTp(tp);
  updatemenu();
}

void TtemplatePanel::doCoord() {
  if (!tv || !tv->f || !tv->f->root) return;
  const double x = tv->view->worldx * 1000, y = tv->view->worldy * 1000;
  const double W = tv->f->root->fwidth, H = tv->f->root->fheight;
  std::string text;
  if (x >= 0 && y >= 0 && x <= W && y <= H) text = templatePanelMM(x) + ", " + templatePanelMM(y);
  if (text == status) return;
  status = text;
  if (si) si->setStatus(status);
}

void TtemplatePanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(dlgColour);
  canvas.Pen.Handle.reset();
  canvas.FillRect(ClientRect());
  canvas.Font.Name = os.fontname();
  canvas.Font.SetSize(os.fontsize());
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
  const int32_t x = os.gp(8), lh = os.gp(20);
  canvas.TextOut(x, os.gp(8), os.wd("page", "Selected") + ": " + menuCaption);
  canvas.TextOut(x, os.gp(8) + lh,
                 os.wd("page", "Zoom") + ": " + std::to_string(zoomPercent) + "%");
  canvas.TextOut(x, os.gp(8) + 2 * lh, os.wd("page", "Click on a box to select it"));
  canvas.Brush.Style = bsSolid;
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
