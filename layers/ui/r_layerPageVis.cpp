#include "layers/ui/r_layerPageVis.h"

#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "layers/r_layer.h"
#include "layers/r_layerMask.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

std::function<bool(Tlayer& layer, double& dropIn, double& dropOut)> wmsScaleRange;

namespace {

constexpr double visDefaultIn = 0, visDefaultOut = 1000000000;

TsliderLite* visSlider(TvisPage* page) {
  auto* s = new TsliderLite(page);
  s->min = 0;
  s->max = 100;
  s->setStep(1);
  s->units = "%";
  s->rightMargin = osScreen().gp(40);
  s->onChange = [page](void* sender) { page->doClick(sender); };
  return s;
}

TcheckBox* visCheck(TvisPage* page, const std::string& caption) {
  auto* b = new TcheckBox(page);
  b->setcaption(caption);
  b->onClick = [page](void* sender) { page->doClick(sender); };
  return b;
}

TcolourButton* visColour(TvisPage* page, const std::string& caption) {
  auto* b = new TcolourButton(page);
  b->setCaption(caption);
  b->onSelect = [page](void* sender) { page->doClick(sender); };
  return b;
}

int32_t visColourOf(const TcolourButton* b) {
  const int32_t c = b->getcolI();
  return c < 0 ? 0 : c;
}

} // namespace

TvisPage::TvisPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  auto bind = [this](void* sender) { doClick(sender); };
  hideBox = visCheck(this, osText().wd("layer", "Hide layer"));
  inEdit = new Tedit(this);
  inEdit->onChange = bind;
  outEdit = new Tedit(this);
  outEdit->onChange = bind;
  // A scale is taken once typing pauses: a WMS layer's scale is checked
  // against the server's range, which a partly typed number would fail.
  inEdit->delay = 600;
  outEdit->delay = 600;
  intensityBox = visSlider(this);
  opacityBox = visSlider(this);
  greyBox = visCheck(this, "");
  monoBut = visColour(this, "Mono colour");
  tranBox = visCheck(this, osText().wd("layer", "white as transparent"));
  bSet dra;
  dra.set(file_dra);
  maskBut = new TopenFileButton(this, "mask", file_dra, dra);
  maskBut->setCaption(osText().wd("layer", "Choose mask file"));
  maskBut->onResult = bind;
  outIntensityBox = visSlider(this);
  outOpacityBox = visSlider(this);
  outGreyBox = visCheck(this, "");
  outMonoBut = visColour(this, "Outside mono colour");
  boundBox = visCheck(this, osText().wd("layers", "Show polygon boundaries"));
  vertexBox = visCheck(this, osText().wd("layers", "Show vertices"));
  copyBut = new Tbutton(this);
  copyBut->setCaption(osText().wd("general", "Copy to live layer"));
  copyBut->onClick = bind;
  onResize = [this](Tcontrol&) {
    if (flayer) layout();
  };
}

TvisPage::~TvisPage() = default;

bool TvisPage::isBottom() const {
  return layers && flayer && layers->indexOf(flayer) == 0;
}

bool TvisPage::isRaster() const {
  return flayer && flayer->fileClass == file_class_bitmap;
}

bool TvisPage::isVector() const {
  return flayer && flayer->fileClass == file_class_vector;
}

int32_t TvisPage::polyObjects() const {
  if (!flayer || !flayer->mask || !flayer->mask->polys()) return 0;
  return flayer->mask->polys()->count();
}

double TvisPage::defaultIn() const {
  double in = visDefaultIn, out = visDefaultOut;
  if (flayer && flayer->ftype == file_wms && wmsScaleRange && wmsScaleRange(*flayer, in, out))
    return in;
  return visDefaultIn;
}

double TvisPage::defaultOut() const {
  double in = visDefaultIn, out = visDefaultOut;
  if (flayer && flayer->ftype == file_wms && wmsScaleRange && wmsScaleRange(*flayer, in, out))
    return out;
  return visDefaultOut;
}

std::string TvisPage::intensityLabel() const {
  const int32_t n = polyObjects();
  if (n == 0) return osText().wd("layer", "image intensity");
  return osText().wd("layer", n == 1 ? "image intensity inside mask polygon"
                                     : "image intensity inside mask polygons");
}

std::string TvisPage::opacityLabel() const {
  const int32_t n = polyObjects();
  if (n == 0) return osText().wd("layer", "image opacity");
  return osText().wd("layer", n == 1 ? "image opacity inside mask polygon"
                                     : "image opacity inside mask polygons");
}

std::string TvisPage::greyLabel() const {
  const int32_t n = polyObjects();
  if (n == 0) return osText().wd("layer", "draw in greyscale");
  return osText().wd("layer", n == 1 ? "draw in greyscale inside mask polygon"
                                     : "draw in greyscale inside mask polygons");
}

void TvisPage::setLayer(Tlayer* layer) {
  if (!layer || layer == flayer) return;
  flayer = layer;
  const maskRec& m = flayer->mask->m;
  inEdit->setText(osNumbers().DoubleToStringUK(flayer->dropIn, 2));
  outEdit->setText(osNumbers().DoubleToStringUK(flayer->dropOut, 2));
  opacityBox->setPos(m.opacity);
  intensityBox->setPos(m.intensity);
  outOpacityBox->setPos(m.outerOpacity);
  outIntensityBox->setPos(m.outerIntensity);
  greyBox->setchecked(m.grey);
  outGreyBox->setchecked(m.outergrey);
  monoBut->setcolour(m.monoColour, 100);
  outMonoBut->setcolour(m.outMonoColour, 100);
  hideBox->setchecked(flayer->fhidden);
  tranBox->setchecked(m.whiteIsTransparent);

  const bool vector = isVector(), raster = isRaster(), mono = flayer->fMonochrome;
  const TstyleChoice* sc = flayer->styleChoice.get();
  vertexBox->setchecked(vector && sc && sc->showVertices);
  boundBox->setchecked(vector && sc && sc->showBoundaries);
  monoBut->setCaption(osText().wd("layer", mono ? "Monochrome colour" : "Grey tint"));
  outMonoBut->setCaption(
      osText().wd("layer", mono ? "Monochrome colour outside mask" : "Grey tint outside mask"));

  hideBox->SetVisible(!flayer->fIsLive);
  intensityBox->SetVisible(raster);
  outIntensityBox->SetVisible(raster);
  tranBox->SetVisible(raster);
  greyBox->SetVisible(!mono);
  outGreyBox->SetVisible(!mono);
  boundBox->SetVisible(vector);
  vertexBox->SetVisible(vector);
  maskBut->withclear = polyObjects() > 0;
  const int32_t t = flayer->ftype;
  copyBut->SetVisible(t == file_dra || t == file_shp || t == file_gpkg);

  layout();
  UpdateButtons();
  onClick = [this](Tcontrol&) { doClick(this); };
}

void TvisPage::layout() {
  const int32_t rx = osScreen().gp(320), ew = osScreen().gp(80), eh = osScreen().gp(20);
  hideBox->SetBounds(osScreen().gp(8), osScreen().gp(8), osScreen().gp(80), osScreen().gp(16));
  inEdit->SetBounds(rx, osScreen().gp(8), ew, eh);
  outEdit->SetBounds(rx, osScreen().gp(32), ew, eh);
  inBox = TRect{rx + ew + osScreen().gp(4), osScreen().gp(8), rx + ew + osScreen().gp(24),
                osScreen().gp(8) + eh};
  outBox = TRect{rx + ew + osScreen().gp(4), osScreen().gp(32), rx + ew + osScreen().gp(24),
                 osScreen().gp(32) + eh};
  const int32_t sw = osScreen().gp(120) + osScreen().gp(40), sh = osScreen().gp(12);
  int32_t y = osScreen().gp(32) + osScreen().gp(28) + osScreen().gp(20);
  if (intensityBox->Visible()) {
    intensityBox->SetBounds(rx, y, sw, sh);
    y += osScreen().gp(20);
  }
  opacityBox->SetBounds(rx, y, sw, sh);
  y += osScreen().gp(20);
  const int32_t greyRow = y;
  greyBox->SetBounds(rx, y, osScreen().gp(16), osScreen().gp(16));
  monoBut->SetBounds(greyBox->Visible() ? rx + osScreen().gp(16) + osScreen().gp(32) : rx,
                     y - osScreen().gp(2), osScreen().gp(150), eh);
  tranBox->SetBounds(rx, y + osScreen().gp(24), osScreen().gp(150), osScreen().gp(16));
  const int32_t maskY = greyRow + osScreen().gp(68);
  maskBut->setBounds(osScreen().gp(8), maskY);
  boundBox->SetBounds(osScreen().gp(8), maskY - osScreen().gp(44), osScreen().gp(100),
                      osScreen().gp(16));
  vertexBox->SetBounds(osScreen().gp(8), maskY - osScreen().gp(28), osScreen().gp(100),
                       osScreen().gp(16));
  y = maskY + maskBut->Height() + osScreen().gp(28);
  if (outIntensityBox->Visible()) {
    outIntensityBox->SetBounds(rx, y, sw, sh);
    y += osScreen().gp(20);
  }
  outOpacityBox->SetBounds(rx, y, sw, sh);
  y += osScreen().gp(20);
  outGreyBox->SetBounds(rx, y, osScreen().gp(16), osScreen().gp(16));
  outMonoBut->SetBounds(outGreyBox->Visible() ? rx + osScreen().gp(16) + osScreen().gp(32) : rx,
                        y - osScreen().gp(2), osScreen().gp(170), eh);
  copyBut->setBoundsR(ClientWidth() - osScreen().gp(2), ClientHeight() - osScreen().gp(20),
                      copyBut->Width(), osScreen().gp(20));
}

void TvisPage::UpdateButtons() {
  if (!flayer) return;
  maskRec& m = flayer->mask->m;
  const bool bottom = isBottom();
  if (bottom) {
    if (m.opacity < 100) {
      m.intensity = int32_t(std::lround(m.opacity / 100.0 * m.intensity));
      m.opacity = 100;
    }
    if (m.outerOpacity < 100) {
      m.outerIntensity = int32_t(std::lround(m.outerOpacity / 100.0 * m.outerIntensity));
      m.outerOpacity = 100;
    }
    opacityBox->setPos(m.opacity);
    intensityBox->setPos(m.intensity);
    outOpacityBox->setPos(m.outerOpacity);
    outIntensityBox->setPos(m.outerIntensity);
  }
  const bool shown = !flayer->fhidden, vector = isVector(), polys = polyObjects() > 0;
  inEdit->setEnabled(shown);
  outEdit->setEnabled(shown);
  tranBox->setenabled(shown);
  greyBox->setenabled(shown);
  boundBox->setenabled(shown);
  vertexBox->setenabled(shown);
  opacityBox->setEnable(!bottom && shown);
  intensityBox->setEnable(shown && !vector);
  monoBut->setEnabled(greyBox->enabled() && (greyBox->checked() || flayer->fMonochrome));
  outIntensityBox->setEnable(shown && polys && !vector);
  outOpacityBox->setEnable(!bottom && shown && polys);
  outGreyBox->setenabled(shown && polys);
  outMonoBut->setEnabled(outGreyBox->enabled() && (outGreyBox->checked() || flayer->fMonochrome));
  Invalidate();
}

void TvisPage::changed() {
  if (onChange) onChange(this);
}

void TvisPage::scaleEdit(bool in) {
  Tedit* e = in ? inEdit : outEdit;
  double v = 0;
  if (osNumbers().StrToDouble(e->text(), v)) {
    if (flayer->ftype == file_wms) {
      if (in && v < flayer->dropIn) {
        v = defaultIn();
        e->setText(osNumbers().DoubleToStringUK(v, 0));
      } else if (!in && v > flayer->dropOut) {
        v = defaultOut();
        e->setText(osNumbers().DoubleToStringUK(v, 0));
      }
    }
    (in ? flayer->dropIn : flayer->dropOut) = v;
  }
  InvalidateRect(in ? inBox : outBox);
}

void TvisPage::resetScale(bool in) {
  const double v = in ? defaultIn() : defaultOut();
  (in ? flayer->dropIn : flayer->dropOut) = v;
  (in ? inEdit : outEdit)->setText(osNumbers().DoubleToStringUK(v, 2));
  Invalidate();
}

void TvisPage::doClick(void* sender) {
  if (!flayer) return;
  maskRec& m = flayer->mask->m;
  if (sender == this) {
    if (hit != 1 && hit != 2) return;
    resetScale(hit == 1);
    hit = -1;
    SetCursor(crDefault);
  } else if (sender == hideBox) {
    flayer->fhidden = hideBox->checked();
    UpdateButtons();
  } else if (sender == inEdit || sender == outEdit) {
    scaleEdit(sender == inEdit);
  } else if (sender == intensityBox) {
    m.intensity = intensityBox->getPosi();
  } else if (sender == opacityBox) {
    m.opacity = opacityBox->getPosi();
  } else if (sender == greyBox) {
    m.grey = greyBox->checked();
    UpdateButtons();
  } else if (sender == monoBut) {
    m.monoColour = visColourOf(monoBut);
  } else if (sender == tranBox) {
    m.whiteIsTransparent = tranBox->checked();
  } else if (sender == outIntensityBox) {
    m.outerIntensity = outIntensityBox->getPosi();
  } else if (sender == outOpacityBox) {
    m.outerOpacity = outOpacityBox->getPosi();
  } else if (sender == outGreyBox) {
    m.outergrey = outGreyBox->checked();
    UpdateButtons();
  } else if (sender == outMonoBut) {
    m.outMonoColour = visColourOf(outMonoBut);
  } else if (sender == maskBut) {
    // The "clear" entry hands back no file name.
    if (maskBut->filename().empty())
      flayer->mask->setPolys(nullptr);
    else
      flayer->mask->setName(maskBut->filename());
    maskBut->withclear = polyObjects() > 0;
    UpdateButtons();
  } else if (sender == boundBox || sender == vertexBox) {
    TstyleChoice* sc = flayer->styleChoice.get();
    if (sc) {
      TmicroStyle* ms = sc->getms();
      if (sender == boundBox) {
        sc->showBoundaries = boundBox->checked();
        if (ms) ms->showBoundaries = sc->showBoundaries;
      } else {
        sc->showVertices = vertexBox->checked();
        if (ms) ms->showvertices = sc->showVertices;
      }
    }
  } else if (sender == copyBut) {
    if (onCopyToLive) onCopyToLive(cm_movelayertolive, flayer);
  } else {
    return;
  }
  changed();
}

void TvisPage::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  if (!flayer) return;
  const TPoint p{x, y};
  auto inside = [&p](const TRect& r) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  };
  hit = -1;
  if (flayer->dropIn != visDefaultIn && inside(inBox))
    hit = 1;
  else if (flayer->dropOut != visDefaultOut && inside(outBox))
    hit = 2;
  SetCursor(hit > 0 ? crHandPoint : crDefault);
}

void TvisPage::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  if (!flayer) return;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  if (fontman) {
    TfontMan& f = *fontman;
    f.CaptionL(canvas, inEdit, osText().wd("layer", "drop-in scale") + " 1:");
    f.CaptionL(canvas, outEdit, osText().wd("layer", "drop-out scale") + " 1:");
    if (intensityBox->Visible()) f.CaptionL(canvas, intensityBox, intensityLabel());
    f.CaptionL(canvas, opacityBox, opacityLabel());
    if (greyBox->Visible()) f.CaptionL(canvas, greyBox, greyLabel());
    if (outIntensityBox->Visible())
      f.CaptionL(canvas, outIntensityBox,
                 osText().wd("layer", "image intensity outside mask polygons"));
    f.CaptionL(canvas, outOpacityBox, osText().wd("layer", "image opacity outside mask polygons"));
    if (outGreyBox->Visible())
      f.CaptionL(canvas, outGreyBox, osText().wd("layer", "outside mask in greyscale"));
  }
  const std::string& mf = flayer->mask->filename();
  if (!mf.empty()) {
    canvas.Font.Color = clBlue;
    canvas.Brush.Style = bsClear;
    const int32_t left = maskBut->Left() + maskBut->Width() + osScreen().gp(8);
    const std::string s =
        osScreen().shortenedFilename(canvas, ClientWidth() - left - osScreen().gp(8), mf);
    canvas.TextOut(left, maskBut->Top() + osScreen().gp(3), s);
  }
  canvas.Pen.Color = TColor(0xC0C0C0);
  canvas.Pen.Style = psDot;
  for (const int32_t y :
       {int32_t(maskBut->Top() - 6), int32_t(ClientHeight() - osScreen().gp(20) - 3)}) {
    canvas.MoveTo(0, y);
    canvas.LineTo(ClientWidth(), y);
  }
  canvas.Pen.Style = psSolid;
  TsymbolMark mark;
  if (symbolMark("Wingdings", char16_t(253), mark)) {
    canvas.Font.Name = mark.face;
    canvas.Font.Color = clRed;
    canvas.Font.SetSize(osScreen().ArialFontSize(11));
    canvas.Brush.Style = bsClear;
    auto cross = [&](const TRect& r) {
      const int32_t w = canvas.TextWidth(mark.text), h = canvas.TextHeight(mark.text);
      canvas.TextOut((r.left + r.right - w) / 2, (r.top + r.bottom - h) / 2, mark.text);
    };
    if (flayer->dropIn != defaultIn()) cross(inBox);
    if (flayer->dropOut != defaultOut()) cross(outBox);
  }
}

} // namespace korvane
