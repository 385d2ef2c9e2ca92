#include "layers/ui/r_layerPageMask.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

std::string maskAreaText(double a) {
  if (a < 10000) return os.DoubleToString(a, 2) + " m\xC2\xB2";
  if (a < 1000000) return os.DoubleToString(a / 10000, 2) + " Ha";
  return os.DoubleToString(a / 1000000, 2) + " Km\xC2\xB2";
}

TeditMaskPage::TeditMaskPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = dlgColour;
  auto bind = [this](void* sender) { doClick(sender); };
  bSet dra;
  dra.set(file_dra);
  openBut = new TopenFileButton(this, "edit mask", file_dra, dra);
  openBut->setCaption(os.wd("live", "Choose site mask"));
  openBut->withclear = true;
  openBut->onResult = bind;
  auto box = [this, &bind](const std::string& caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(os.wd("live", caption));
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
    b->setCaption(os.wd("live", caption));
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
  clipBut->setCaption(os.wd("live", "Clip the live layer to the site mask"));
  clipBut->onClick = bind;
  onResize = [this](Tcontrol&) { layout(); };
}

TeditMaskPage::~TeditMaskPage() = default;

void TeditMaskPage::layout() {
  const int32_t w = showBox->NaturalWidth(), h = os.gp(16);
  openBut->setBounds(os.gp(8), os.gp(20), openBut->Width(), os.gp(20));
  activeBox->SetBounds(os.gp(8), os.gp(44), w, h);
  showBox->SetBounds(os.gp(8), os.gp(64), w, h);
  intensitySlider->SetBounds(os.gp(120), os.gp(84), os.gp(100), os.gp(12));
  bShowBox->SetBounds(os.gp(8), os.gp(104), w, h);
  colourBut->setBounds(os.gp(20), os.gp(124));
  widEdit->SetBounds(os.gp(120), os.gp(148), os.gp(40), os.gp(20));
  BpercentSlider->SetBounds(os.gp(120), os.gp(172), os.gp(100), os.gp(12));
  BcolourBut->setBounds(os.gp(20), os.gp(192));
  BwidEdit->SetBounds(os.gp(120), os.gp(216), os.gp(40), os.gp(20));
  metresBox->SetBounds(os.gp(20), os.gp(240), w, h);
  clipBut->setBounds(os.gp(8), ClientHeight() - os.gp(28));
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
  widEdit->setText(os.DoubleToStringUK(m.bandMM, 2));
  BpercentSlider->setPos(m.bandPercent);
  BcolourBut->setcolour(m.boundaryColour, 100);
  BwidEdit->setText(os.DoubleToStringUK(m.boundaryMM, 2));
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
    if (os.StrToDouble(widEdit->text(), v)) m.bandMM = v;
  } else if (sender == BwidEdit) {
    if (os.StrToDouble(BwidEdit->text(), v)) m.boundaryMM = v;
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
  canvas.Brush.Color = TColor(dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Font.Name = os.ffontname;
  canvas.Font.SetSize(os.fontsize());
  canvas.Font.Color = clBlue;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(os.gp(8), os.gp(6),
                 "The optional site mask is one or more polygons defining the extent of your "
                 "property or project area");
  if (!fmeta) return;
  const TsiteMask& m = *fmeta;
  if (!m.fclipfile.empty())
    canvas.TextOut(openBut->Left() + openBut->Width(),
                   openBut->Top() + (openBut->Height() - canvas.TextHeight("Ay")) / 2,
                   " " + os.ExtractFileName(m.fclipfile));
  if (fontman) {
    TfontMan& f = *fontman;
    f.CaptionL(canvas, intensitySlider, os.wd("live", "intensity"));
    f.CaptionL(canvas, widEdit, os.wd("live", "inner band width"));
    f.CaptionL(canvas, BpercentSlider, os.wd("live", "opacity"));
    f.CaptionL(canvas, BwidEdit, os.wd("live", "boundary width"));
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
  const int32_t margin = os.gp(8);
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
  const std::string text = os.wd("live", "Total area") + ": " + maskAreaText(m.fclipArea);
  canvas.TextOut(int32_t(cx) - canvas.TextWidth(text) / 2,
                 int32_t(cy) - canvas.TextHeight(text) / 2, text);
}

} // namespace korvane
