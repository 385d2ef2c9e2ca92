// TminiToolStrip (tool buttons stacked from the right), TinfoPanel (wrapped
// text that sizes the panel) and ThyperLink (a label that opens an address).
#include "ui/controls/r_edit_strip.h"

#include <algorithm>

#include "foundation/r_base.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {
constexpr int32_t kInfoBack = 0xF0FAFF;  // #FFFAF0 as 0x00BBGGRR
constexpr int32_t kInfoText = 0x00283C;  // #3C2800
constexpr int32_t kInfoTitle = 0x800000; // navy #000080
constexpr int32_t kLinkBlue = 0xFF0000;  // #0000FF

// The face and size the tool buttons write their names in.
int32_t stripFontSize() {
  return osScreen().fontsize(8.0);
}
} // namespace

// ---------------------------------------------------------------------------
// TminiToolStrip

TminiToolStrip::TminiToolStrip(Tcontrol* owner) : TZQcontrol(owner) {
  initEditUnit();
  SetBounds(0, 0, owner ? owner->Width() : osScreen().gp(200), osScreen().gp(40));
  Hide();
}

TminiToolStrip::~TminiToolStrip() {
  clear();
}

void TminiToolStrip::place(Tbutton* b) {
  fwidth -= b->Width();
  b->setBounds(fwidth, 1, b->Width(), Height() - 2);
}

void TminiToolStrip::add(int32_t tool) {
  if (a.empty()) fwidth = Width() - 1;
  auto* b = new Tbutton(this);
  b->autoSize = false;
  b->Tag = tool;
  b->SetHint(osText().toolname(tool));
  b->SetShowHint(true);
  b->isStateBut = true;
  b->selectedColour = osBlend().FadeColour(0x0000FF, 0xFFFFFF, 80);
  b->SetCursor(crHandPoint);
  const int32_t textW =
      fontman ? fontman->TextWidth(osScreen().defFontName(), stripFontSize(), b->Hint()) : 0;
  b->SetBounds(0, 1, osScreen().gp(16) + textW + osScreen().gp(8), Height() - 2);
  b->onDrawing = [b](void*, int32_t, const TRect& r, TOwnerDrawState) {
    Tcanvas* c = b->backCanvas();
    if (!c || !fontman) return;
    c->Font.Name = osScreen().defFontName();
    c->Font.SetSize(stripFontSize());
    c->Font.Style = 0;
    c->Font.Color = 0;
    c->Brush.Style = bsClear;
    fontman->BaseTextOut(*c, r.left + osScreen().gp(8), r.top + b->Height() - 7, b->Hint());
  };
  b->onClick = [this](void* sender) {
    auto* btn = static_cast<Tbutton*>(sender);
    setTool(int32_t(btn->Tag));
    Tag = ftool;
    if (onTool) onTool(this);
  };
  a.push_back(b);
  place(b);
  Show();
}

void TminiToolStrip::clear() {
  for (Tbutton* b : a) delete b;
  a.clear();
  Hide();
}

void TminiToolStrip::setTool(int32_t value) {
  bool found = false;
  for (Tbutton* b : a) {
    const bool mine = b->Tag == value;
    found = found || mine;
    b->setState(mine ? butDown : butUp);
  }
  ftool = found ? value : 0;
}

void TminiToolStrip::Resize() {
  TZQcontrol::Resize();
  if (a.empty()) return;
  fwidth = Width() - 1;
  for (Tbutton* b : a) place(b);
}

void TminiToolStrip::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  const TRect r = ClientRect();
  osCanvas().NullFill(canvas, r);
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(r);
}

// ---------------------------------------------------------------------------
// TinfoPanel

TinfoPanel::TinfoPanel(Tcontrol* owner) : TZQcontrol(owner), ww(std::make_unique<TwordWrapLite>()) {
  initEditUnit();
  fsize = osScreen().fontsize(9.0);
  fontname = osScreen().ffontname;
  fontstyle = 0;
  ww->fontColour = kInfoText;
  ww->hangingIndent = osScreen().gp(8);
  ww->paraSpace = osScreen().gp(6);
  ww->setLinespacing(1.2);
  ww->setwidth(Width() - 4);
}

TinfoPanel::~TinfoPanel() = default;

// Lays the text out in the panel's font and takes the height it needs.
void TinfoPanel::wrap() {
  if (!fontman) return;
  Tcanvas& c = fontman->refCanvas(fontname, fsize);
  const TfontStyles oldStyle = c.Font.Style;
  c.Font.Style = fontstyle;
  c.Font.Color = kInfoText;
  ww->canvas = &c;
  ww->setvalue(value);
  ww->canvas = nullptr;
  c.Font.Style = oldStyle;
  SetHeight(ww->height() + 4 + (ftitle.empty() ? 0 : 16));
}

void TinfoPanel::setText(const std::string& text) {
  value = text;
  ww->setwidth(Width() - 4);
  if (!value.empty()) {
    ww->setLinespacing(1.2);
    wrap();
  }
  SetVisible(!value.empty());
  Invalidate();
}

void TinfoPanel::Resize() {
  TZQcontrol::Resize();
  if (!ww || ww->width() + 4 == Width()) return;
  ww->setwidth(Width() - 4);
  if (!value.empty()) wrap();
}

void TinfoPanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  const int32_t w = Width(), h = Height();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = kInfoBack;
  canvas.FillRect(TRect{0, 0, w, h});
  canvas.Brush.Style = bsClear;
  int32_t y = 2;
  if (fontman && !ftitle.empty()) {
    canvas.Font.Name = osScreen().ffontname;
    canvas.Font.SetSize(fsize);
    canvas.Font.Style = fsBold;
    canvas.Font.Color = kInfoTitle;
    fontman->TopTextOut(canvas, 2, 4, ftitle);
    y = 18;
  }
  if (!value.empty()) {
    canvas.Font.Name = fontname;
    canvas.Font.SetSize(fsize);
    canvas.Font.Style = fontstyle;
    canvas.Font.Color = kInfoText;
    ww->canvas = &canvas;
    ww->draw(2, y);
    ww->canvas = nullptr;
  }
  canvas.Pen.Color = 0x808080;
  canvas.Pen.Style = psDot;
  canvas.Pen.Width = 1;
  canvas.MoveTo(0, h - 1);
  canvas.LineTo(w, h - 1);
  canvas.Pen.Style = psSolid;
}

// ---------------------------------------------------------------------------
// ThyperLink

ThyperLink::ThyperLink(Tcontrol* owner) : TZQcontrol(owner) {
  initEditUnit();
  colour = appState().dlgColour;
  font.Name = osScreen().ffontname;
  font.SetSize(osScreen().fontsize());
  font.Color = kLinkBlue;
  font.Style = fsUnderline;
  SetCursor(crHandPoint);
  Tcontrol::onClick = [this](Tcontrol&) { open(); };
}

void ThyperLink::setAddress(const std::string& address) {
  faddress = address;
  if (text.empty()) text = address;
  const int32_t w = fontman ? fontman->TextWidth(font.Name, font.Size(), text) : 0;
  SetBounds(Left(), Top(), w, osScreen().gp(20));
}

void ThyperLink::open() {
  if (onLink) {
    onLink(this);
    return;
  }
  os.gotoWeb(faddress);
}

void ThyperLink::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(colour);
  canvas.FillRect(ClientRect());
  if (!fontman) return;
  canvas.Brush.Style = bsClear;
  canvas.Font = font;
  fontman->VCentredText(canvas, 0, 0, Height(), text);
}

} // namespace korvane
