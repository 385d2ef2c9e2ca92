// The north point and scale bar pages.
// Operations: pageControlPlace, pagePaintAnchors, inkedFontCharacters, scaleBarMaxima,
// TnorthPage (construction, setP, doClick, refreshCharList, drawItem,
// doResize, Paint), TscalePage (construction, setP, updateMax, doClick,
// drawItem, doResize, Paint).
#include "page/design/r_furniturePages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "page/design/r_pageEdits.h"
#include "page/model/ui/r_fontPanel.h"
#include "page/model/r_furniture.h"
#include "page/model/r_scaleBar.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/font.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_font.h"
#include "ui/frame/r_pick_buttons.h"

namespace korvane {

namespace {

// The styles the north point page offers, in list order.
constexpr int32_t kNorthStyles[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, n_font, n_bmp};
// The scale bar types in list order.
constexpr int32_t kScaleTypes[] = {sc_simplest, sc_simple, sc_wiggle, sc_bar, sc_twinbar};

bool northIsRose(int32_t style) {
  return style >= n_rose0 && style <= n_rose7;
}

} // namespace

bSet pageFileTypes(std::initializer_list<int32_t> types) {
  bSet set;
  for (int32_t t : types) set.set(size_t(t));
  return set;
}

std::string pageControlPlace(const std::string& what, const Tcontrol* c) {
  int32_t x = 0, y = 0;
  const int32_t w = c->Width(), h = c->Height();
  for (; c && !c->IsForm(); c = c->Parent()) {
    x += c->Left();
    y += c->Top();
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, " %d %d %d %d", x, y, w, h);
  return what + buf;
}

void pageLogPlaces(const std::string& prefix,
                   std::initializer_list<std::pair<const char*, const Tcontrol*>> controls) {
  for (const auto& [name, c] : controls) log(pageControlPlace(prefix + name, c));
}

void pagePaintBack(Tcanvas& canvas, const Tcontrol& page) {
  pageBackground(canvas, page.ClientWidth(), page.ClientHeight());
  canvas.Brush.Style = bsClear;
}

void pagePaintAnchors(Tcanvas& canvas, const TRect& square, const Tpageitem* box) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clWhite;
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  canvas.Rectangle(square);
  const std::string a = osText().wd("print", "anchors");
  canvas.Brush.Style = bsClear;
  canvas.TextOut((square.left + square.right - canvas.TextWidth(a)) / 2,
                 (square.top + square.bottom - canvas.TextHeight(a)) / 2, a);
  if (!box) return;
  canvas.Pen.Color = TColor(0x0000FF);
  canvas.Pen.Width = 2;
  const TcornerPoints c = rectCorners(square);
  for (int32_t i = 0; i < 4; ++i)
    if (box->fanchor & (1 << i)) osCanvas().anchor(canvas, c.x[i], c.y[i]);
  canvas.Pen.Width = 1;
}

std::vector<uint32_t> inkedFontCharacters(const std::string& fontname, size_t limit) {
  std::vector<uint32_t> out;
  TlogFont lf;
  lf.faceName = fontname;
  lf.height = -32;
  const Tfont font(lf);
  TglyphOutline outline;
  for (const auto& [first, count] : font.unicodeRanges()) {
    for (uint32_t c = first; c < first + count && out.size() < limit; ++c) {
      if (c < 33 || (c >= 0x7F && c < 0xA1)) continue;
      std::string text;
      appendUtf8(text, char32_t(c));
      outline.contours.clear();
      if (!font.outline(text, outline)) return out;
      double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
      for (const auto& contour : outline.contours)
        for (const TPointF& p : contour) {
          x0 = std::min(x0, double(p.x));
          x1 = std::max(x1, double(p.x));
          y0 = std::min(y0, double(p.y));
          y1 = std::max(y1, double(p.y));
        }
      if (x1 > x0 && y1 > y0) out.push_back(c);
    }
    if (out.size() >= limit) break;
  }
  return out;
}

std::vector<std::pair<int32_t, std::string>> scaleBarMaxima(int32_t step) {
  std::vector<std::pair<int32_t, std::string>> out;
  const auto add = [&](int32_t metres) {
    out.emplace_back(metres, metres >= 1000 ? std::to_string(metres / 1000) + "km"
                                            : std::to_string(metres) + "m");
  };
  if (step != 1 && step != 10 && step != 100 && step != 1000 && step != 10000) return out;
  for (int32_t i = 2; i <= 5; ++i) add(i * step);
  for (int32_t i = 1; i <= 5; ++i) add(i * step * 10);
  return out;
}

// ---------------------------------------------------------------------------
// TnorthPage

TnorthPage::TnorthPage(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(300));
  northBox = new TcomboBox(this);
  northBox->SetItemHeight(osScreen().gp(80));
  for (int32_t s : kNorthStyles) northBox->add(std::to_string(s), s);
  northBox->TComboBox::onDrawItem = [this](TComboBox&, int32_t i, const TRect& r,
                                           TOwnerDrawState st) {
    drawItem(*northBox, i, r, st & odSelected, false);
  };
  northBox->onClick = [this](void* s) { doClick(s); };
  charBox = new TcomboBox(this);
  charBox->SetItemHeight(osScreen().gp(60));
  charBox->setEnabled(false);
  charBox->TComboBox::onDrawItem = [this](TComboBox&, int32_t i, const TRect& r,
                                          TOwnerDrawState st) {
    drawItem(*charBox, i, r, st & odSelected, true);
  };
  charBox->onClick = [this](void* s) { doClick(s); };
  colourBut = new TcolourButton(this);
  colourBut->setCaption(osText().wd("styles", "Colour"));
  colourBut->onSelect = [this](void*) { doClick(colourBut); };
  fontPick = new TfontPick(this);
  fontPick->onClick = [this](void*) { doClick(fontPick); };
  fontPick2 = new TfontPick(this);
  fontPick2->setEnabled(false);
  fontPick2->onClick = [this](void*) { doClick(fontPick2); };
  const auto check = [this](const char* caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("style", caption));
    b->colour = appState().dlgColour;
    b->onClick = [this](void* s) { doClick(s); };
    return b;
  };
  boldBox = check("bold");
  italicBox = check("italic");
  trueBox = check("show true north");
  openBut = new r_pick::TopenFileButton(this, "north", file_bmp,
                                        pageFileTypes({file_bmp, file_tif, file_jpeg, file_emf}));
  openBut->setCaption("Choose image file");
  openBut->onResult = [this](void* s) { doClick(s); };
  onResize = [this](Tcontrol&) { doResize(); };
}

TnorthPage::~TnorthPage() = default;

void TnorthPage::showStyle() {
  const int32_t style = fp && fp->northData ? fp->northData->option : n_arrow0;
  fontPick2->SetVisible(style == n_font);
  charBox->SetVisible(style == n_font);
  fontPick2->setEnabled(style == n_font);
  charBox->setEnabled(style == n_font);
  openBut->SetVisible(style == n_bmp || style == n_emf);
  trueBox->SetVisible(northIsRose(style));
  Invalidate();
}

void TnorthPage::setP(Tpageitem* box) {
  fp = box;
  Tnorthdata* n = fp ? fp->northData.get() : nullptr;
  if (!n) return;
  fbinding = true;
  northBox->setIndex(-1);
  northBox->setselid(n->option);
  if (northBox->getselId() != n->option) northBox->setIndex(-1);
  fontPick->setname(n->fontname.empty() ? osScreen().defFontName() : n->fontname);
  fontPick2->setname(n->symbolfont);
  colourBut->setcoli(n->colour);
  boldBox->setchecked(n->bold);
  italicBox->setchecked(n->italic);
  trueBox->setchecked(n->showTrueNorth);
  showStyle();
  refreshCharList();
  fbinding = false;
}

void TnorthPage::refreshCharList() {
  Tnorthdata* n = fp ? fp->northData.get() : nullptr;
  charBox->Clear();
  if (!n || n->option != n_font) return;
  for (uint32_t c : inkedFontCharacters(n->symbolfont)) {
    std::string text;
    appendUtf8(text, char32_t(c));
    charBox->add(text, int32_t(c));
  }
  charBox->setselid(n->ch);
  if (charBox->getselId() != n->ch) charBox->setIndex(0);
  log("page north characters " + std::to_string(charBox->Count()));
}

void TnorthPage::doClick(void* sender) {
  Tnorthdata* n = fp ? fp->northData.get() : nullptr;
  if (!n || fbinding) return;
  if (sender == northBox) {
    if (northBox->getselId() < 0) return;
    n->option = northBox->getselId();
    n->loadImage("");
    showStyle();
    refreshCharList();
    log("page north style " + std::to_string(n->option));
  } else if (sender == colourBut) {
    if (colourBut->selectedColour >= 0) n->colour = colourBut->getcolI();
    northBox->Invalidate();
    charBox->Invalidate();
  } else if (sender == fontPick) {
    n->fontname = fontPick->fontname();
    northBox->Invalidate();
  } else if (sender == fontPick2) {
    n->symbolfont = fontPick2->fontname();
    refreshCharList();
  } else if (sender == charBox) {
    if (charBox->getselId() > 0) n->ch = charBox->getselId();
  } else if (sender == boldBox || sender == italicBox) {
    n->bold = boldBox->checked();
    n->italic = italicBox->checked();
    northBox->Invalidate();
    charBox->Invalidate();
  } else if (sender == trueBox) {
    n->showTrueNorth = trueBox->checked();
  } else if (sender == openBut) {
    if (openBut->filename().empty()) return;
    n->loadImage(openBut->filename());
    northBox->setselid(n->option);
    showStyle();
  } else {
    return;
  }
  Invalidate();
  if (onChange) onChange(this);
}

void TnorthPage::drawItem(TcomboBox& box, int32_t index, const TRect& rect, bool selected,
                          bool chars) {
  Tcanvas* c = box.Canvas();
  Tnorthdata* n = fp ? fp->northData.get() : nullptr;
  if (!c) return;
  c->Brush.Style = bsSolid;
  c->Brush.Color = selected ? TColor(osBlend().selColour) : TColor(0xFFFFFF);
  c->FillRect(rect);
  const int32_t id = index >= 0 ? box.getID(index) : box.getselId();
  if (!n || id < 0 || (index < 0 && box.getIndex() < 0)) return;
  if (!north) return;
  north->assign(*n);
  const TRect inner{rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4};
  if (chars) {
    north->ch = id;
    north->colour = box.enabled() ? n->colour : 0x808080;
    north->Draw(*c, n_font, inner, osScreen().getppmm());
  } else if (id == n_font || id == n_bmp) {
    c->Font.Name = osScreen().fontname();
    c->Font.SetSize(osScreen().fontsize());
    c->Font.Color = selected ? TColor(0xFFFFFF) : TColor(clBlack);
    c->Brush.Style = bsClear;
    const std::string text = osText().wd("general", id == n_font ? "Font symbol" : "Image file");
    c->TextOut((rect.left + rect.right - c->TextWidth(text)) / 2,
               (rect.top + rect.bottom - c->TextHeight(text)) / 2, text);
    c->Brush.Style = bsSolid;
  } else {
    north->Draw(*c, id, inner, osScreen().getppmm());
  }
}

void TnorthPage::doResize() {
  const int32_t w = ClientWidth();
  northBox->SetBounds(w - osScreen().gp(104), osScreen().gp(4), osScreen().gp(100),
                      osScreen().gp(24));
  colourBut->SetBounds(osScreen().gp(4), northBox->Top() + northBox->Height() - osScreen().gp(20),
                       osScreen().gp(90), osScreen().gp(20));
  const int32_t fy = colourBut->Top() + colourBut->Height() + osScreen().gp(36);
  fontPick->SetBounds(osScreen().gp(4), fy, w - osScreen().gp(8), osScreen().gp(22));
  boldBox->SetBounds(osScreen().gp(4), fy + osScreen().gp(30), osScreen().gp(120),
                     osScreen().gp(18));
  italicBox->SetBounds(osScreen().gp(4), fy + osScreen().gp(50), osScreen().gp(120),
                       osScreen().gp(18));
  trueBox->SetBounds(osScreen().gp(4), fy + osScreen().gp(70), osScreen().gp(160),
                     osScreen().gp(18));
  const int32_t sy = fy + osScreen().gp(70 + 37 + 16);
  fontPick2->SetBounds(osScreen().gp(4), sy, w - osScreen().gp(8), osScreen().gp(22));
  openBut->SetBounds(osScreen().gp(4), sy, osScreen().gp(140), osScreen().gp(20));
  charBox->SetBounds(w - osScreen().gp(104), sy + osScreen().gp(36), osScreen().gp(100),
                     osScreen().gp(24));
}

void TnorthPage::logPlaces() {
  pageLogPlaces("page north ", {{"northBox", northBox},
                                {"colourBut", colourBut},
                                {"fontPick", fontPick},
                                {"boldBox", boldBox},
                                {"italicBox", italicBox},
                                {"trueBox", trueBox},
                                {"fontPick2", fontPick2},
                                {"openBut", openBut},
                                {"charBox", charBox}});
}

void TnorthPage::Paint(Tcanvas& canvas) {
  pagePaintBack(canvas, *this);
  TfontMan& fm = *fontman;
  fm.CaptionL(canvas, northBox, osText().wd("print", "North point style"));
  fm.CaptionT(canvas, fontPick, osText().wd("styles", "Font"));
  if (fontPick2->Visible()) {
    fm.CaptionT(canvas, fontPick2, osText().wd("styles", "Symbol font"));
    fm.CaptionL(canvas, charBox, osText().wd("print", "Symbol character"));
  }
  Tnorthdata* n = fp ? fp->northData.get() : nullptr;
  if (openBut->Visible() && n && !n->filename.empty()) {
    canvas.Font.Color = TColor(0xFF0000);
    canvas.TextOut(
        openBut->Left(), openBut->Top() + openBut->Height() + osScreen().gp(2),
        osScreen().shortenedFilename(canvas, ClientWidth() - osScreen().gp(20), n->filename));
    // The loaded picture, fitted beside the button.
    const TRect pic{openBut->Left() + openBut->Width() + 4,
                    openBut->Top() + openBut->Height() + osScreen().gp(20), ClientWidth() - 4,
                    ClientHeight() - 4};
    if (north && pic.right > pic.left && pic.bottom > pic.top && (n->fbm || !n->meta.empty())) {
      north->assign(*n);
      north->Draw(canvas, n->option, pic, osScreen().getppmm());
    }
  }
  canvas.Brush.Style = bsSolid;
  TZQcontrol::Paint(canvas);
}

// ---------------------------------------------------------------------------
// TscalePage

TscalePage::TscalePage(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(300));
  scaleBox = new TcomboBox(this);
  scaleBox->SetItemHeight(osScreen().gp(40));
  for (int32_t t : kScaleTypes) scaleBox->add(std::to_string(t), t);
  scaleBox->TComboBox::onDrawItem = [this](TComboBox&, int32_t i, const TRect& r,
                                           TOwnerDrawState st) { drawItem(i, r, st & odSelected); };
  stepBox = new TcomboBox(this);
  for (const auto& [text, id] : {std::pair<const char*, int32_t>{"1m", 1},
                                 {"10m", 10},
                                 {"100m", 100},
                                 {"1km", 1000},
                                 {"10km", 10000}})
    stepBox->add(text, id);
  stepBox->setselid(100);
  maxBox = new TcomboBox(this);
  justifyBox = new TcomboBox(this);
  justifyBox->add(osText().wd("general", "left"), 0);
  justifyBox->add(osText().wd("general", "right"), 2);
  justifyBox->add(osText().wd("general", "centre"), 6);
  for (TcomboBox* b : {scaleBox, stepBox, maxBox, justifyBox})
    b->onClick = [this](void* s) { doClick(s); };
  fontPanel = new TfontPanel(this);
  fontPanel->withPreview = false;
  fontPanel->onchange = [this](TfontPanel* s) { doClick(s); };
  numericalBox = new TcheckBox(this);
  numericalBox->setcaption(osText().wd("print", "Show numerical scale"));
  numericalBox->colour = appState().dlgColour;
  numericalBox->setchecked(true);
  numericalBox->onClick = [this](void* s) { doClick(s); };
  updateMax();
  onResize = [this](Tcontrol&) { doResize(); };
}

TscalePage::~TscalePage() = default;

void TscalePage::updateMax() {
  maxBox->Clear();
  for (const auto& [id, text] : scaleBarMaxima(stepBox->getselId())) maxBox->add(text, id);
}

void TscalePage::setP(Tpageitem* box) {
  fp = box;
  TscaleData* d = fp ? fp->scaleData.get() : nullptr;
  if (!d) return;
  fbinding = true;
  scaleBox->setIndex(-1);
  scaleBox->setselid(d->option);
  const int32_t step = int32_t(std::lround(std::isfinite(d->step) ? d->step : 0));
  stepBox->setIndex(-1);
  stepBox->setselid(step);
  updateMax();
  maxBox->setIndex(-1);
  const double maxv = std::isfinite(d->max) ? d->max : -1;
  for (int32_t i = 0; i < maxBox->Count(); ++i)
    if (maxBox->getID(i) == maxv) maxBox->setIndex(i);
  justifyBox->setIndex(-1);
  justifyBox->setselid(d->justify);
  numericalBox->setchecked(d->showNumericScale);
  fontPanel->fontname = d->fontname.empty() ? osScreen().defFontName() : d->fontname;
  fontPanel->colour = d->colour;
  fontPanel->size = d->fontsizeMM;
  fontPanel->bold = d->bold;
  fontPanel->italic = d->italic;
  fontPanel->SetBounds(fontPanel->Left(), fontPanel->Top(), fontPanel->Width(),
                       fontPanel->naturalHeight());
  doResize();
  fbinding = false;
  Invalidate();
  log("page scale page step " + stepBox->gettext() + " max " + maxBox->gettext());
}

void TscalePage::doClick(void* sender) {
  TscaleData* d = fp ? fp->scaleData.get() : nullptr;
  if (!d || fbinding) return;
  if (sender == scaleBox) {
    if (scaleBox->getselId() < 0) return;
    d->option = scaleBox->getselId();
  } else if (sender == stepBox) {
    if (stepBox->getselId() <= 0) return;
    d->step = stepBox->getselId();
    int32_t at = maxBox->getIndex();
    if (at < 0) at = 3;
    updateMax();
    if (maxBox->Count() > 0) {
      maxBox->setIndex(std::min(at, maxBox->Count() - 1));
      d->max = maxBox->getselId();
    }
  } else if (sender == maxBox) {
    if (maxBox->getselId() <= 0) return;
    d->max = maxBox->getselId();
  } else if (sender == justifyBox) {
    if (justifyBox->getselId() < 0) return;
    d->justify = justifyBox->getselId();
  } else if (sender == fontPanel) {
    d->colour = fontPanel->colour;
    d->fontname = fontPanel->fontname;
    d->bold = fontPanel->bold;
    d->italic = fontPanel->italic;
    if (fontPanel->size > 0.1) d->fontsizeMM = fontPanel->size;
    scaleBox->Invalidate();
  } else if (sender == numericalBox) {
    d->showNumericScale = numericalBox->checked();
    scaleBox->Invalidate();
  } else {
    return;
  }
  log("page scale bar type " + std::to_string(d->option) + " step " + numberText(d->step) +
      " max " + numberText(d->max));
  Invalidate();
  if (onChange) onChange(this);
}

void TscalePage::drawItem(int32_t index, const TRect& rect, bool selected) {
  Tcanvas* c = scaleBox->Canvas();
  TscaleData* d = fp ? fp->scaleData.get() : nullptr;
  if (!c) return;
  c->Brush.Style = bsSolid;
  c->Brush.Color = selected ? TColor(osBlend().selColour) : TColor(0xFFFFFF);
  c->FillRect(rect);
  const int32_t type = index >= 0 ? scaleBox->getID(index) : scaleBox->getselId();
  if (!d || !scaleBar || type < 0) return;
  scaleBar->assign(*d);
  // The preview is always a bar of 40 mm.
  const int32_t step = int32_t(std::lround(std::isfinite(d->step) ? d->step : 0));
  double scale = 50000;
  scaleBar->max = 2000;
  if (step == 1) {
    scaleBar->max = 2;
    scale = 50;
  } else if (step == 10) {
    scaleBar->max = 20;
    scale = 500;
  } else if (step == 100) {
    scaleBar->max = 200;
    scale = 5000;
  }
  c->Pen.Color = selected ? TColor(0xFFFFFF) : TColor(d->colour);
  const int32_t mid = (rect.top + rect.bottom) / 2;
  scaleBar->Draw(*c, scale, osScreen().getppmm(), type, rect.left + osScreen().gp(8),
                 mid - osScreen().gp(12), rect.right - rect.left - osScreen().gp(16));
}

void TscalePage::doResize() {
  const int32_t w = ClientWidth();
  scaleBox->SetBounds(osScreen().gp(4), osScreen().gp(20), w - osScreen().gp(8), osScreen().gp(44));
  const int32_t top = scaleBox->Top() + scaleBox->Height() + osScreen().gp(8);
  stepBox->SetBounds(w - osScreen().gp(84), top, osScreen().gp(80), osScreen().gp(20));
  maxBox->SetBounds(w - osScreen().gp(84), top + osScreen().gp(24), osScreen().gp(80),
                    osScreen().gp(20));
  justifyBox->SetBounds(w - osScreen().gp(84), top + osScreen().gp(48), osScreen().gp(80),
                        osScreen().gp(20));
  fontPanel->SetBounds(osScreen().gp(4), top + osScreen().gp(48 + 40), w - osScreen().gp(8),
                       fontPanel->naturalHeight());
  numericalBox->SetBounds(osScreen().gp(4),
                          fontPanel->Top() + fontPanel->Height() + osScreen().gp(6),
                          osScreen().gp(200), osScreen().gp(18));
}

void TscalePage::logPlaces() {
  pageLogPlaces("page scale ", {{"scaleBox", scaleBox},
                                {"stepBox", stepBox},
                                {"maxBox", maxBox},
                                {"justifyBox", justifyBox},
                                {"numericalBox", numericalBox}});
}

void TscalePage::Paint(Tcanvas& canvas) {
  pagePaintBack(canvas, *this);
  TfontMan& fm = *fontman;
  fm.CaptionT(canvas, scaleBox, osText().wd("print", "scale bar type"));
  fm.CaptionL(canvas, stepBox, osText().wd("print", "default step"));
  fm.CaptionL(canvas, maxBox, osText().wd("print", "maximum"));
  fm.CaptionL(canvas, justifyBox, osText().wd("print", "justification"));
  fm.CaptionT(canvas, fontPanel, osText().wd("print", "font"));
  canvas.Brush.Style = bsSolid;
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
