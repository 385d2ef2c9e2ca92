#include "layers/ui/r_layerPageMask.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

std::string maskAreaText(double a) {
  if (a < 10000) return osNumbers().DoubleToString(a, 2) + " m\xC2\xB2";
  if (a < 1000000) return osNumbers().DoubleToString(a / 10000, 2) + " Ha";
  return osNumbers().DoubleToString(a / 1000000, 2) + " Km\xC2\xB2";
}

TeditMaskPage::TeditMaskPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  auto bind = [this](void* sender) { doClick(sender); };
  bSet dra;
  dra.set(file_dra);
  openBut = new TopenFileButton(this, "edit mask", file_dra, dra);
  openBut->setCaption(osText().wd("live", "Choose site mask"));
  openBut->withclear = true;
  openBut->onResult = bind;
  auto box = [this, &bind](const std::string& caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("live", caption));
    b->onClick = bind;
    return b;
  };
  activeBox = box("Mask is active");
  showBox = box("Show mask when using drawing tools");
  bShowBox = box("Show boundary");
  metresBox = box("dimensions as metres on the ground");
  auto slider = [this, &bind]() {
    auto* s = new TsliderLite(this);
    s->min = 0;
    s->max = 100;
    s->setStep(1);
    s->units = "%";
    s->onChange = bind;
    return s;
  };
  intensitySlider = slider();
  BpercentSlider = slider();
  auto colourButton = [this, &bind](const std::string& caption) {
    auto* b = new TcolourButton(this);
    b->setCaption(osText().wd("live", caption));
    b->onSelect = bind;
    return b;
  };
  colourBut = colourButton("Choose inner band colour");
  BcolourBut = colourButton("Choose boundary colour");
  widEdit = new Tedit(this);
  widEdit->onChange = bind;
  BwidEdit = new Tedit(this);
  BwidEdit->onChange = bind;
  clipBut = new Tbutton(this);
  clipBut->setCaption(osText().wd("live", "Clip the live layer to the site mask"));
  clipBut->onClick = bind;
  onResize = [this](Tcontrol&) { layout(); };
}

TeditMaskPage::~TeditMaskPage() = default;

void TeditMaskPage::layout() {
  const int32_t w = showBox->NaturalWidth(), h = osScreen().gp(16);
  openBut->setBounds(osScreen().gp(8), osScreen().gp(20), openBut->Width(), osScreen().gp(20));
  activeBox->SetBounds(osScreen().gp(8), osScreen().gp(44), w, h);
  showBox->SetBounds(osScreen().gp(8), osScreen().gp(64), w, h);
  intensitySlider->SetBounds(osScreen().gp(120), osScreen().gp(84), osScreen().gp(100),
                             osScreen().gp(12));
  bShowBox->SetBounds(osScreen().gp(8), osScreen().gp(104), w, h);
  colourBut->setBounds(osScreen().gp(20), osScreen().gp(124));
  widEdit->SetBounds(osScreen().gp(120), osScreen().gp(148), osScreen().gp(40), osScreen().gp(20));
  BpercentSlider->SetBounds(osScreen().gp(120), osScreen().gp(172), osScreen().gp(100),
                            osScreen().gp(12));
  BcolourBut->setBounds(osScreen().gp(20), osScreen().gp(192));
  BwidEdit->SetBounds(osScreen().gp(120), osScreen().gp(216), osScreen().gp(40), osScreen().gp(20));
  metresBox->SetBounds(osScreen().gp(20), osScreen().gp(240), w, h);
  clipBut->setBounds(osScreen().gp(8), ClientHeight() - osScreen().gp(28));
}

void TeditMaskPage::setMeta(TsiteMask* mask) {
  fmeta = mask;
  if (!fmeta) return;
  const TsiteMask& m = *fmeta;
  const bool hasFile = !m.fclipfile.empty();
  activeBox->setchecked(m.active);
  activeBox->setenabled(hasFile);
  showBox->setchecked(m.showclip);
  showBox->setenabled(hasFile);
  intensitySlider->setPos(m.intensity);
  intensitySlider->setEnable(showBox->enabled() && showBox->checked());
  bShowBox->setchecked(m.showBoundary);
  bShowBox->setenabled(hasFile);
  colourBut->setcolour(m.bandColour, 100);
  widEdit->setText(osNumbers().DoubleToStringUK(m.bandMM, 2));
  BpercentSlider->setPos(m.bandPercent);
  BcolourBut->setcolour(m.boundaryColour, 100);
  BwidEdit->setText(osNumbers().DoubleToStringUK(m.boundaryMM, 2));
  metresBox->setchecked(m.asMetres);
  enableBoundary();
  BcolourBut->setEnabled(BcolourBut->enabled() && m.boundaryMM > 0);
  Invalidate();
}

void TeditMaskPage::enableBoundary() {
  const bool on = bShowBox->enabled() && bShowBox->checked();
  colourBut->setEnabled(on);
  widEdit->setEnabled(on);
  BpercentSlider->setEnable(on);
  BcolourBut->setEnabled(on);
  BwidEdit->setEnabled(on);
  metresBox->setenabled(on);
}

void TeditMaskPage::doClick(void* sender) {
  if (!fmeta) return;
  TsiteMask& m = *fmeta;
  double v = 0;
  if (sender == activeBox) {
    m.active = activeBox->checked();
    m.refreshClip();
  } else if (sender == showBox) {
    m.showclip = showBox->checked();
    m.refreshClip();
    intensitySlider->setEnable(showBox->checked());
    Invalidate();
  } else if (sender == openBut) {
    // The "clear" entry hands back no file name.
    if (openBut->filename().empty())
      m.clearMask();
    else
      m.loadFromFile(openBut->filename());
    setMeta(fmeta);
  } else if (sender == intensitySlider) {
    m.intensity = int32_t(std::lround(intensitySlider->getPos()));
  } else if (sender == bShowBox) {
    m.showBoundary = bShowBox->checked();
    enableBoundary();
    Invalidate();
  } else if (sender == BpercentSlider) {
    m.bandPercent = int32_t(std::lround(BpercentSlider->getPos()));
  } else if (sender == colourBut) {
    m.bandColour = std::max(0, colourBut->getcolI());
  } else if (sender == BcolourBut) {
    m.boundaryColour = std::max(0, BcolourBut->getcolI());
  } else if (sender == widEdit) {
    if (osNumbers().StrToDouble(widEdit->text(), v)) m.bandMM = v;
  } else if (sender == BwidEdit) {
    if (osNumbers().StrToDouble(BwidEdit->text(), v)) m.boundaryMM = v;
  } else if (sender == metresBox) {
    m.asMetres = metresBox->checked();
    Invalidate();
  } else if (sender == clipBut) {
    // The clip changes the live drawing and stores its own undo step; no
    // setting of the mask changed, so no change is reported (the host's
    // change handler would schedule a copy of the clipped drawing as the
    // next undo step, and undo would go back to that copy).
    if (onClipLive) onClipLive(clipBut);
    return;
  } else {
    return;
  }
  if (onChanged) onChanged(this);
}

TRect TeditMaskPage::previewRect() const {
  return TRect{ClientWidth() / 2, openBut->Top() + openBut->Height(), ClientWidth(),
               ClientHeight()};
}

void TeditMaskPage::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlue;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(osScreen().gp(8), osScreen().gp(6),
                 "The optional site mask is one or more polygons defining the extent of your "
                 "property or project area");
  if (!fmeta) return;
  const TsiteMask& m = *fmeta;
  if (!m.fclipfile.empty())
    canvas.TextOut(openBut->Left() + openBut->Width(),
                   openBut->Top() + (openBut->Height() - canvas.TextHeight("Ay")) / 2,
                   " " + osFiles().ExtractFileName(m.fclipfile));
  if (fontman) {
    TfontMan& f = *fontman;
    f.CaptionL(canvas, intensitySlider, osText().wd("live", "intensity"));
    f.CaptionL(canvas, widEdit, osText().wd("live", "inner band width"));
    f.CaptionL(canvas, BpercentSlider, osText().wd("live", "opacity"));
    f.CaptionL(canvas, BwidEdit, osText().wd("live", "boundary width"));
    const std::string unit = m.asMetres ? "m" : "mm";
    f.CaptionR(canvas, widEdit, unit);
    f.CaptionR(canvas, BwidEdit, unit);
  }
  if (!m.fclipG || m.fclipG->count() == 0) return;
  // The preview: the mask polygons filled white, fitted into the rectangle
  // with a margin, then the total area centred over them.
  TgobArray& g = *m.fclipG;
  g.updateBounds();
  const TRect r = previewRect();
  const double gw = std::max(g.x2 - g.x1, 1e-9), gh = std::max(g.y2 - g.y1, 1e-9);
  const int32_t margin = osScreen().gp(8);
  const double sx = (r.right - r.left - 2 * margin) / gw, sy = (r.bottom - r.top - 2 * margin) / gh;
  const double s = std::max(0.0, std::min(sx, sy));
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double mx = (g.x1 + g.x2) / 2, my = (g.y1 + g.y2) / 2;
  canvas.Brush.Color = clWhite;
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Style = psClear;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->obType() != o_polyGon) continue;
    for (const Txyvalues& ring : ob->xy) {
      std::vector<TPoint> pts;
      pts.reserve(ring.size());
      for (const xyrec& p : ring)
        pts.push_back(TPoint{int32_t(std::lround(cx + (p.x - mx) * s)),
                             int32_t(std::lround(cy - (p.y - my) * s))});
      if (pts.size() >= 3) canvas.Polygon(pts.data(), int32_t(pts.size()));
    }
  }
  canvas.Pen.Style = psSolid;
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = clBlack;
  const std::string text = osText().wd("live", "Total area") + ": " + maskAreaText(m.fclipArea);
  canvas.TextOut(int32_t(cx) - canvas.TextWidth(text) / 2,
                 int32_t(cy) - canvas.TextHeight(text) / 2, text);
}

} // namespace korvane
