// Font choosers and previews: the recent-fonts seam, TfontPick (setname,
// fill, drop-down, rows, the user's choice), TfontPreview (measuring with
// glyph outlines, dimension lines, labels) and TfontSimple (layout, change).
#include "ui/controls/r_edit_font.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_base.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/region.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

TrecentFonts* gFontRecent = nullptr;

constexpr int32_t kFntMaxRecent = 6;
constexpr int32_t kFntSilver = 0xC0C0C0;
constexpr int32_t kFntGrey = 0x808080;
constexpr int32_t kFntBlue = 0xFF0000; // 0x00BBGGRR

void fntLine(Tcanvas& cv, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  cv.MoveTo(x0, y0);
  cv.LineTo(x1, y1);
}

// A chevron of `len` pixels with its tip at (x, y), opening downwards
// (down true) or upwards.
void fntChevron(Tcanvas& cv, int32_t x, int32_t y, int32_t len, bool opensDown) {
  const int32_t d = opensDown ? len : -len;
  fntLine(cv, x - len, y + d, x, y);
  fntLine(cv, x, y, x + len + 1, y + d + (opensDown ? 1 : -1));
}

// The ink box of a text drawn with its top at (x, y) in the canvas's font,
// from the outline of its glyphs; empty when the text leaves no outline.
TRect fntInkBox(Tcanvas& cv, int32_t x, int32_t y, const std::string& s) {
  Tdc* dc = cv.Handle();
  TRect box{};
  if (!dc) return box;
  cv.applyFont();
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  dc->SetBkMode(TRANSPARENT);
  if (!dc->BeginPath()) return box;
  dc->TextOut(x, y, s);
  dc->EndPath();
  Trgn rgn;
  if (dc->PathToRegion(rgn)) rgn.box(box);
  return box;
}

} // namespace

void setRecentFonts(TrecentFonts* store) {
  gFontRecent = store;
}

TrecentFonts* recentFonts() {
  return gFontRecent;
}

// ---------------------------------------------------------------------------
// TfontPick

TfontPick::TfontPick(Tcontrol* owner) : TcomboBox(owner) {
  fbackColour = 0xFFFFFF;
  SetItemHeight(osScreen().gp(24));
  SetHeight(ItemHeight() + 6);
  TComboBox::onDropDown = [this](TComboBox&) { dropDown(); };
}

TfontPick::TfontPick(Tcontrol* owner, Tcontrol* placeholder)
    : TcomboBox(placeholder ? placeholder : owner) {
  fbackColour = 0;
  fown = false;
  if (placeholder) {
    SetItemHeight(std::max(1, placeholder->Height() - 6));
    SetParent(placeholder);
    SetBounds(0, 0, placeholder->Width(), placeholder->Height());
  }
}

void TfontPick::fill() {
  Clear();
  if (reducedList) {
    for (const std::string& f : *reducedList) add(f, font_installed);
  } else if (fontman) {
    for (const std::string& f : fontman->fonts())
      if (f.empty() || f[0] != '@') add(f, font_installed);
  }
  Font.SetSize(osScreen().fontsize(11));
  TComboBox::onDrawItem = [this](TComboBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
    if (Canvas()) drawRow(*Canvas(), i, r, st);
  };
  TcomboBox::onClick = [this](void*) { chooseStep(); };
}

void TfontPick::setname(const std::string& name) {
  os.delay(10);
  if (Count() == 0) fill();
  int32_t i = IndexOf(name);
  if (i < 0 && name != "Arial") {
    setname("Arial");
    return;
  }
  if (i < 0) {
    if (Count() == 0) {
      errmsg("setname");
      return;
    }
    i = 0;
  }
  ffontname = Strings(i);
  setIndex(i);
  ftext = ffontname;
}

void TfontPick::setBack(int32_t colour) {
  fbackColour = colour < 0 ? 0xFFFFFF : colour;
  Invalidate();
}

void TfontPick::dropDown() {
  if (!fown) return;
  TrecentFonts* store = recentFonts();
  if (Count() > 0 && store) {
    // Rebuilt from the installed rows: the recent rows of the last drop-down
    // go, the store's fonts come on top, the last of them marked.
    std::vector<std::string> installed;
    for (int32_t i = 0; i < Count(); ++i)
      if (getID(i) <= 0) installed.push_back(Strings(i));
    std::vector<std::string> recent = store->fonts();
    if (int32_t(recent.size()) > kFntMaxRecent) recent.resize(size_t(kFntMaxRecent));
    Clear();
    for (size_t k = 0; k < recent.size(); ++k)
      add(recent[k], k + 1 == recent.size() ? font_lastRecent : font_recent);
    for (const std::string& f : installed) add(f, font_installed);
    const int32_t i = IndexOf(ffontname);
    SetItemIndex(i >= 0 ? i : 0);
  }
  SetTopIndex(0);
}

void TfontPick::chooseStep() {
  const int32_t i = ItemIndex();
  if (i < 0) return;
  ffontname = Strings(i);
  if (TrecentFonts* store = recentFonts()) store->addfont(ffontname);
  if (onClick)
    onClick(this);
  else if (onChange)
    onChange(this);
}

void TfontPick::drawRow(Tcanvas& cv, int32_t index, const TRect& r, TOwnerDrawState state) {
  if (Count() == 0 || index < 0 || index >= Count()) return;
  const bool selected = (state & odSelected) != 0 && (state & odComboBoxEdit) == 0;
  const int32_t mark = getID(index);
  int32_t textColour = 0;
  cv.Brush.Style = bsSolid;
  if (!enabled()) {
    cv.Brush.Color = 0xDCDCDC;
    textColour = kFntGrey;
  } else if (selected) {
    cv.Brush.Color = clHighlightRGB;
    textColour = 0xFFFFFF;
  } else if (mark > 0 && DroppedDown()) {
    cv.Brush.Color = osBlend().FadeColour(0x00FF00, fbackColour, 95);
  } else {
    cv.Brush.Color = fbackColour;
  }
  cv.FillRect(r);
  cv.Brush.Style = bsClear;
  const std::string name = Strings(index);
  // The sample in the row's own font, clipped to its first 48 pixels.
  cv.Font.Name = name;
  cv.Font.Style = 0;
  cv.Font.SetSize(osScreen().fontsize(fontman ? fontman->fontfactor(name) : 1.0, 16));
  cv.Font.Color = textColour;
  const int32_t sh = cv.TextHeight("Abc");
  const TRect sample{r.left, r.top, std::min(r.right, r.left + osScreen().gp(48)), r.bottom};
  cv.TextRect(sample, r.left + 2, (r.top + r.bottom - sh) / 2, "Abc");
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(osScreen().fontsize());
  cv.TextRect(r, r.left + osScreen().gp(50), r.top + 2, "  " + name);
  if (mark == font_lastRecent) {
    cv.Pen.Color = 0;
    cv.Pen.Style = psSolid;
    cv.Pen.Width = 1;
    fntLine(cv, r.left, r.bottom - 1, r.right, r.bottom - 1);
  }
}

// ---------------------------------------------------------------------------
// TfontPreview

TfontPreview::TfontPreview(Tcontrol* owner)
    : TCustomControl(owner), bm(std::make_unique<Tbitmap>()) {
  initEditUnit();
  backcolour = appState().dlgColour;
  fontname = osScreen().fontname();
}

TfontPreview::~TfontPreview() = default;

void TfontPreview::setenable(bool on) {
  fenabled = on;
  refresh();
}

void TfontPreview::Resize() {
  TCustomControl::Resize();
  refresh();
}

std::string TfontPreview::label(double mm) const {
  if (sizeMode == 0) return osNumbers().DoubleToString(mm, 2) + "%";
  if (!units) return osNumbers().DoubleToString(mm, 2) + " mm";
  const std::string n = units->PaperDim(mm / 1000);
  return n + (sizeMode == 2 ? units->LinearUnitStr() : units->PaperUnitStr());
}

void TfontPreview::draw() {
  const int32_t W = 2 * Width(), H = 2 * Height();
  if (W <= 0 || H <= 0) return;
  if ((bm->Width() != W || bm->Height() != H) && !bm->SetSize(W, H)) return;
  Tcanvas& cv = bm->Canvas();
  if (!cv.Handle()) return;
  if (sizeMode == 0) sizemm = 100;
  if (!(sizemm > 0) || !std::isfinite(sizemm)) return;
  const double ppmm = H / (sizemm * 1.7);
  const int32_t y = osScreen().gp(8);
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = backcolour;
  cv.FillRect(TRect{0, 0, W, H});

  cv.Font.Name = fontname;
  cv.Font.Color = !fenabled ? kFntSilver : colour == 0xFFFFFF ? 0x404040 : colour;
  cv.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0);
  if (fontman) cv.Font.Height = fontman->fontHeight(cv, fontname, ppmm, sizemm);
  const int32_t w = cv.TextWidth("Ay");
  const int32_t x = (W - w) / 2, x1 = x - osScreen().gp(20);

  capBox = fntInkBox(cv, x, y, "A");
  yBox = fntInkBox(cv, x, y, "y");
  lowerMM = (capBox.bottom - yBox.top) / ppmm;
  descenderMM = (yBox.bottom - capBox.bottom) / ppmm;

  if (underline) cv.Font.Style = cv.Font.Style | fsUnderline;
  cv.Brush.Style = bsClear;
  cv.TextOut(x, y, "Ay");
  const int32_t wA = cv.TextWidth("A");

  // Dimension lines.
  cv.Font.Style = 0;
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(osScreen().fontsize(12));
  cv.Pen.Color = fenabled ? kFntBlue : kFntSilver;
  cv.Pen.Style = psSolid;
  cv.Pen.Width = 1;
  const int32_t aTop = capBox.top, aBot = capBox.bottom, yTop = yBox.top, yBot = yBox.bottom;
  const int32_t x3 = x + w + osScreen().gp(20), x2 = x - osScreen().gp(10),
                x2b = x3 - osScreen().gp(10);
  fntLine(cv, x1, aTop, x + wA, aTop);
  fntLine(cv, x1, aBot, x3, aBot);
  fntLine(cv, x2, aTop, x2, aBot);
  fntChevron(cv, x2, aTop, 6, true);
  fntChevron(cv, x2, aBot, 6, false);
  fntLine(cv, x + wA, yTop, x3, yTop);
  fntLine(cv, x + wA, yBot, x3, yBot);
  fntLine(cv, x2b, yTop, x2b, yBot);
  fntChevron(cv, x2b, yTop, 6, true);
  fntChevron(cv, x2b, yBot, 6, false);
  fntChevron(cv, x2b, aBot, 6, false);
  fntChevron(cv, x2b, aBot, 6, true);

  // Labels.
  sizeLabel = label(sizemm);
  lowerLabel = label(lowerMM);
  descenderLabel = label(descenderMM);
  cv.Font.Color = fenabled ? 0 : kFntSilver;
  const int32_t th = cv.TextHeight("Ag");
  cv.TextOut(x - osScreen().gp(22) - cv.TextWidth(sizeLabel), (aTop + aBot - th) / 2, sizeLabel);
  cv.TextOut(x2b + osScreen().gp(12), (yTop + aBot - th) / 2, lowerLabel);
  cv.TextOut(x2b + osScreen().gp(12), (aBot + yBot - th) / 2, descenderLabel);
}

void TfontPreview::Paint(Tcanvas& canvas) {
  draw();
  if (bm->Width() > 0) osBlend().BitmapToBox(canvas, *bm, TRect{0, 0, Width(), Height()});
}

// ---------------------------------------------------------------------------
// TfontSimple

TfontSimple::TfontSimple(Tcontrol* owner) : TZQcontrol(owner) {
  initEditUnit();
  fname = osScreen().fontname();
  backColour = appState().dlgColour;
  edit = new Tedit(this);
  edit->numeric = edit_realPositive;
  edit->setText(osNumbers().DoubleToString(2.7, 2));
  fp = new TfontPick(this);
  fp->setname(fname);
  edit->onChange = [this](void* s) { changed(s); };
  fp->onClick = [this](void* s) { changed(s); };
}

void TfontSimple::setname(const std::string& name) {
  fname = name;
  fp->setname(name);
}

void TfontSimple::setSize(double mm) {
  fsize = mm;
  edit->setText(osNumbers().DoubleToString(mm, 2));
}

void TfontSimple::changed(void* sender) {
  if (sender == fp) {
    fname = fp->ffontname;
  } else if (sender == edit) {
    double v = 0;
    if (osNumbers().StrToDouble(edit->text(), v) && v > 0 && std::isfinite(v)) fsize = v;
  }
  if (onChange) onChange(this);
}

void TfontSimple::Resize() {
  TZQcontrol::Resize();
  if (!fp || !edit || Width() < osScreen().gp(80) + osScreen().gp(8)) return;
  fp->SetBounds(osScreen().gp(80), osScreen().gp(8), Width() - osScreen().gp(80) - osScreen().gp(4),
                osScreen().gp(24));
  edit->SetBounds(osScreen().gp(80), osScreen().gp(8) + osScreen().gp(34), osScreen().gp(60),
                  osScreen().gp(20));
}

void TfontSimple::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = backColour;
  if (withBorder) {
    canvas.Pen.Color = kFntGrey;
    canvas.Rectangle(0, 0, Width(), Height());
  } else {
    canvas.FillRect(TRect{0, 0, Width(), Height()});
  }
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = 0;
  if (fontman) {
    fontman->CaptionL(canvas, fp, osText().wd("edit", "font name"));
    fontman->CaptionL(canvas, edit, osText().wd("edit", "size"));
    fontman->CaptionR(canvas, edit, "mm");
  }
}

} // namespace korvane
