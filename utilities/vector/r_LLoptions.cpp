// The world map options (TLLoptions: layers, orthographic centre, saving)
// and the coordinate converter of one point (TcoordPanel: the delayed
// conversion both ways, validity marks, the copy buttons).
#include <cmath>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "coords/r_OStn15.h"
#include "drawing/r_Dra.h"
#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "layers/ui/r_projChoose.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_edit_pickers.h"
#include "ui/frame/r_pick.h"
#include "utilities/vector/r_LLpanel.h"
#include "view/r_viewPanel.h"

namespace korvane {

namespace {

void fillDialogLO(Tcontrol& c, Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, 0, c.Width(), c.Height());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
}

// A caption left of a control and a unit right of it, centred on it.
void besideLO(Tcanvas& canvas, const Tcontrol* c, const std::string& left,
              const std::string& right) {
  const int32_t ty = c->Top() + (c->Height() - canvas.TextHeight("X")) / 2;
  canvas.TextOut(c->Left() - osScreen().gp(4) - canvas.TextWidth(left), ty, left);
  canvas.TextOut(c->Left() + c->Width() + osScreen().gp(4), ty, right);
}

} // namespace

// ---------------------------------------------------------------------------
TLLoptions::TLLoptions(Tcontrol* owner) : TZQcontrol(owner) {
  SetParent(owner);
  SetColor(TColorRef(appState().dlgColour));
  SetBounds(0, 0, osScreen().gp(240), osScreen().gp(200));
  auto box = [this](const char* caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("utility", caption));
    b->setColour(appState().dlgColour);
    b->setchecked(true);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  landBox = box("Include land");
  seabox = box("Include sea");
  gridBox = box("Include grid");
  auto button = [this](const char* caption) {
    auto* b = new Tbutton(this);
    b->setCaption(osText().wd("general", caption));
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  saveBut = button("Save as");
  refreshBut = button("Refresh");
  latEdit = new Tedit(this);
  latEdit->setText("55");
  longEdit = new Tedit(this);
  longEdit->setText("-5");
  chooseSave = [this](std::string& file) {
    Tpick p;
    const TPoint at = saveBut->ClientToScreen({0, saveBut->Height()});
    if (!p.Save(at.x, at.y, "dra", file_dra) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  doResize();
}

TLLoptions::~TLLoptions() = default;

void TLLoptions::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TLLoptions::setOption(int32_t p) {
  foption = p;
  const bool ortho = p == p_orthographic;
  for (Tcontrol* c : {static_cast<Tcontrol*>(latEdit), static_cast<Tcontrol*>(longEdit),
                      static_cast<Tcontrol*>(refreshBut)})
    c->SetVisible(ortho);
  SetBounds(Left(), Top(), Width(), osScreen().gp(ortho ? 150 : 100));
  Invalidate();
}

void TLLoptions::doResize() {
  if (!longEdit) return;
  int32_t y = 4;
  for (TcheckBox* b : {landBox, seabox, gridBox}) {
    b->SetBounds(osScreen().gp(4), osScreen().gp(y), Width() - osScreen().gp(4), osScreen().gp(16));
    y += 18;
  }
  longEdit->SetBounds(osScreen().gp(100), osScreen().gp(58), osScreen().gp(60), osScreen().gp(20));
  latEdit->SetBounds(osScreen().gp(100), osScreen().gp(82), osScreen().gp(60), osScreen().gp(20));
  const int32_t top = Height() - osScreen().gp(24);
  const int32_t w = osScreen().gp(70);
  saveBut->SetBounds(Width() - osScreen().gp(4) - w, top, w, osScreen().gp(20));
  refreshBut->SetBounds(saveBut->Left() - osScreen().gp(4) - w, top, w, osScreen().gp(20));
}

void TLLoptions::doClick(void* sender) {
  if (!llPanel) return;
  auto takeBoxes = [this] {
    llPanel->withLand = landBox->checked();
    llPanel->withSea = seabox->checked();
    llPanel->withGrid = gridBox->checked();
  };
  if (sender == landBox || sender == seabox || sender == gridBox) sender = refreshBut;
  if (sender == refreshBut) {
    takeBoxes();
    if (foption == p_orthographic && llPanel->ll && llPanel->ll->ortho) {
      llPanel->ll->ortho->setReflongitude(osNumbers().StrToDouble(longEdit->text()));
      llPanel->ll->ortho->setReflatitude(osNumbers().StrToDouble(latEdit->text()));
      llPanel->Redraw();
    }
    if (vp) {
      vp->redraw();
      vp->refresh();
    }
    log("world map refreshed");
  } else if (sender == saveBut) {
    std::string file;
    if (!chooseSave || !chooseSave(file)) return;
    takeBoxes();
    saveTo(file);
  }
}

bool TLLoptions::saveTo(const std::string& filename) {
  if (!llPanel) return false;
  TgobArray d;
  d.columns().Add(ftString, "ISO3166");
  if (llPanel->withSea) d.append(*llPanel->sea, false, false);
  if (llPanel->withLand) d.append(*llPanel->g, true, false);
  if (llPanel->withGrid) d.append(*llPanel->grid, false, false);
  TwriteDra w;
  if (!w.write(d, filename)) {
    llPanel->message(osText().wd("utility", "could not write") + " " + filename +
                     (w.err().empty() ? std::string() : ": " + w.err()));
    return false;
  }
  log("world map saved " + filename + " with " + std::to_string(d.count()) + " objects");
  done();
  return true;
}

void TLLoptions::Paint(Tcanvas& canvas) {
  fillDialogLO(*this, canvas);
  if (longEdit->Visible())
    besideLO(canvas, longEdit, osText().wd("utility", "centre longitude"),
             osText().wd("utility", "degrees"));
  if (latEdit->Visible())
    besideLO(canvas, latEdit, osText().wd("utility", "centre latitude"),
             osText().wd("utility", "degrees"));
}

// ---------------------------------------------------------------------------
TcoordPanel::TcoordPanel(Tcontrol* owner) : TZQcontrol(owner) {
  SetParent(owner);
  SetColor(TColorRef(appState().dlgColour));
  auto entry = [this](bool ns, const char* title) {
    auto* e = new TPickLatLong(this);
    e->fNS = ns;
    e->fformat = 202;
    e->withDlg = false;
    e->title = osText().wd("general", title);
    e->onChange = [this, e](void*) { doClick(e); };
    return e;
  };
  latEdit = entry(true, "Latitude");
  longEdit = entry(false, "Longitude");
  auto edit = [this] {
    auto* e = new Tedit(this);
    e->setText("0");
    e->numeric = edit_real;
    e->onChange = [this, e](void*) { doClick(e); };
    return e;
  };
  xedit = edit();
  yEdit = edit();
  LL = std::make_unique<TlatLong2>();
  projPanel = new TprojPanelLite(this, LL.get());
  projPanel->setenabled(true);
  projPanel->onChange = [this](void*) { doClick(projPanel); };
  auto button = [this](const char* caption) {
    auto* b = new Tbutton(this);
    b->setCaption(osText().wd("utility", caption));
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  copyLLBut = button("Copy lat/long coordinates");
  copyXYbut = button("Copy XY coordinates");
  SetBounds(0, 0, osScreen().gp(384), osScreen().gp(400));
  doResize();
  doChangeHeight(nullptr);
  doClick(nullptr);
}

TcoordPanel::~TcoordPanel() {
  timer.reset();
  // The chooser refers to the converter: it goes first.
  delete projPanel;
  projPanel = nullptr;
}

void TcoordPanel::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TcoordPanel::doChangeHeight(void*) {
  if (!projPanel) return;
  SetBounds(Left(), Top(), Width(), projPanel->Top() + projPanel->Height() + osScreen().gp(8));
  if (onChangeHeight) onChangeHeight(this);
}

bool TcoordPanel::LLvalid() {
  return systemTakesLL(*LL, Long, lat);
}

bool TcoordPanel::XYvalid() {
  return systemTakesXY(*LL, x, y);
}

void TcoordPanel::doResize() {
  if (!copyXYbut) return;
  latEdit->setbounds(osScreen().gp(4), osScreen().gp(4), osScreen().gp(180), osScreen().gp(130));
  longEdit->setbounds(osScreen().gp(8) + latEdit->Width(), osScreen().gp(4), osScreen().gp(180),
                      osScreen().gp(130));
  const int32_t T = latEdit->Height() + osScreen().gp(32);
  copyLLBut->SetBounds(longEdit->Left(), latEdit->Height() + osScreen().gp(8), osScreen().gp(170),
                       osScreen().gp(20));
  xedit->SetBounds(osScreen().gp(188), T, osScreen().gp(100), osScreen().gp(20));
  yEdit->SetBounds(osScreen().gp(188), T + osScreen().gp(24), osScreen().gp(100),
                   osScreen().gp(20));
  copyXYbut->SetBounds(osScreen().gp(188), T + osScreen().gp(48), osScreen().gp(150),
                       osScreen().gp(20));
  projPanel->SetBounds(osScreen().gp(4), T + osScreen().gp(88), osScreen().gp(364),
                       projPanel->Height());
}

void TcoordPanel::startTimer(int32_t direction) {
  timer = std::make_unique<Ttimer>();
  timer->Tag = direction;
  timerTag = direction;
  timer->SetInterval(500);
  timer->SetOnTimer([this](Ttimer&) { doClick(timer.get()); });
}

std::string TcoordPanel::llText() const {
  return osNumbers().DoubleToString(latEdit->angle(), 8) + " " +
         osNumbers().DoubleToString(longEdit->angle(), 8);
}

std::string TcoordPanel::xyText() const {
  return xedit->text() + " " + yEdit->text();
}

void TcoordPanel::doClick(void* sender) {
  if (sender == latEdit || sender == longEdit) {
    if (working) return;
    startTimer(1);
    return;
  }
  if (sender == projPanel || sender == xedit || sender == yEdit) {
    if (working) return;
    if (sender == projPanel) {
      const int32_t code = LL->latLong().projection(), epsg = LL->latLong().epsgCode;
      LL->setProj(code);
      if (code == p_epsg) LL->setEpsg(epsg);
    }
    startTimer(2);
    return;
  }
  if (sender == copyLLBut) {
    Clipboard().SetAsText(llText());
    log("copied " + llText());
    done();
    return;
  }
  if (sender == copyXYbut) {
    Clipboard().SetAsText(xyText());
    log("copied " + xyText());
    done();
    return;
  }
  if (sender && sender != timer.get()) return;
  const int32_t direction = sender ? int32_t(timer->Tag) : 1;
  // The timer is stopped here and freed when the next change replaces it,
  // as it is still running this call.
  if (sender) timer->SetEnabled(false);
  timerTag = 0;
  convert(direction);
}

void TcoordPanel::convert(int32_t direction) {
  working = true;
  ++conversions;
  if (direction == 1) {
    lat = latEdit->angle();
    Long = longEdit->angle();
    if (LLvalid()) {
      double X = std::nan(""), Y = std::nan("");
      LL->getXY(Long, lat, X, Y);
      const bool ok = std::isfinite(X) && std::isfinite(Y);
      markValid(ok);
      if (ok) {
        x = X;
        y = Y;
        xedit->setText(osNumbers().DoubleToString(x, 3));
        yEdit->setText(osNumbers().DoubleToString(y, 3));
      }
    } else {
      markValid(false);
    }
  } else {
    x = osNumbers().StrToDouble(xedit->text());
    y = osNumbers().StrToDouble(yEdit->text());
    if (XYvalid()) {
      double lo = std::nan(""), la = std::nan("");
      {
        TacceptWithoutOstn accept(LL.get());
        LL->getLL(x, y, lo, la);
      }
      const bool ok = std::isfinite(lo) && std::isfinite(la);
      markValid(ok);
      if (ok) {
        Long = lo;
        lat = la;
        latEdit->setangle(lat);
        longEdit->setangle(Long);
      }
    } else {
      markValid(false);
    }
  }
  log("coordinate " + std::to_string(direction) + (fvalid ? " converted: " : " refused: ") +
      osNumbers().DoubleToString(lat, 8) + " " + osNumbers().DoubleToString(Long, 8) + " / " +
      xyText());
  working = false;
}

void TcoordPanel::markValid(bool ok) {
  fvalid = ok;
  xedit->setValid(ok);
  yEdit->setValid(ok);
  copyLLBut->setEnabled(ok);
  copyXYbut->setEnabled(ok);
}

void TcoordPanel::Paint(Tcanvas& canvas) {
  fillDialogLO(*this, canvas);
  if (fontman) {
    canvas.Font.Style = fsBold;
    fontman->TopTextOut(canvas, osScreen().gp(4), projPanel->Top() - osScreen().gp(16),
                        osText().wd("general", "Projection"));
    fontman->TopTextOut(canvas, osScreen().gp(4),
                        latEdit->Top() + latEdit->Height() + osScreen().gp(4),
                        osText().wd("general", "Projected coordinates"));
    canvas.Font.Style = 0;
  }
  besideLO(canvas, xedit, osText().wd("general", "X ordinate (easting)"),
           osText().wd("general", "metres"));
  besideLO(canvas, yEdit, osText().wd("general", "Y ordinate (northing)"),
           osText().wd("general", "metres"));
}

} // namespace korvane
