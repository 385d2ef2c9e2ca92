// The colour button and chooser: colour files (saveColourFile,
// loadColourFile), TcolourButton (construction, colour setters, various,
// doExecute, painting) and TcolourPick (construction and layout, colour and
// intensity setters, texts, palette, dochange, the mouse, painting, execute).
#include "ui/controls/r_edit_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_colourLib.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_file.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_edit_slider.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

TlegacyColours legacyColours;
std::function<void(TcolourPick&)> onColourPickShowing = [](TcolourPick&) {};

namespace {

constexpr int32_t kCpkBack = 0xDCDCDC; // the chooser's background
constexpr int32_t kCpkWhite = 0xFFFFFF;
constexpr int32_t kCpkBlue = 0xFF0000;   // #0000FF
constexpr int32_t kCpkMaroon = 0x000080; // #800000
constexpr const char* kCpkSection = "unnamed colour";

int32_t cpkRed(int32_t c) {
  return c & 0xFF;
}
int32_t cpkGreen(int32_t c) {
  return (c >> 8) & 0xFF;
}
int32_t cpkBlue(int32_t c) {
  return (c >> 16) & 0xFF;
}
int32_t cpkRGB(int32_t r, int32_t g, int32_t b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// Reads a colour text with the legacy engine's parser, else the graphics
// layer's grammar.
void cpkParse(const std::string& text, int32_t& colour, int32_t& tint) {
  colour = 0;
  tint = 100;
  if (legacyColours.colourFromName) {
    legacyColours.colourFromName(text, colour, tint);
    return;
  }
  TutilColour u;
  u.colourFromName(text, colour, tint);
}

// A whole number 0..255 of decimal digits only; false otherwise.
bool cpkByte(const std::string& s, int32_t& v) {
  if (s.empty() || s.size() > 3) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v <= 255;
}

int32_t cpkHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

} // namespace

// "r:g:b", each a whole number 0..255.
static bool colourPickParseRGB(const std::string& text, int32_t& colour) {
  int32_t v[3];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? text.find(':', start) : text.size();
    if (end == std::string::npos) return false;
    if (!cpkByte(text.substr(start, end - start), v[i])) return false;
    start = end + 1;
  }
  colour = cpkRGB(v[0], v[1], v[2]);
  return true;
}

// Exactly six hexadecimal digits, red first.
static bool colourPickParseHex(const std::string& text, int32_t& colour) {
  if (text.size() != 6) return false;
  int32_t v[3];
  for (int i = 0; i < 3; ++i) {
    const int32_t hi = cpkHexDigit(text[size_t(2 * i)]), lo = cpkHexDigit(text[size_t(2 * i + 1)]);
    if (hi < 0 || lo < 0) return false;
    v[i] = hi * 16 + lo;
  }
  colour = cpkRGB(v[0], v[1], v[2]);
  return true;
}

// ---------------------------------------------------------------------------
// Colour files

// Layout (a settings text):
//   [unnamed colour]
//   red=0..255
//   green=0..255
//   blue=0..255
//   intensity=0..100
bool saveColourFile(const std::string& filename, int32_t colour, int32_t intensity) {
  if (filename.empty()) {
    os.seterr("no colour file named");
    return false;
  }
  TZQini ini;
  ini.writeInteger(kCpkSection, "red", cpkRed(colour));
  ini.writeInteger(kCpkSection, "green", cpkGreen(colour));
  ini.writeInteger(kCpkSection, "blue", cpkBlue(colour));
  ini.writeInteger(kCpkSection, "intensity", intensity);
  // Written beside the target and renamed over it: a failure leaves the
  // previous file in place.
  return ini.saveAs(filename);
}

bool loadColourFile(const std::string& filename, int32_t& colour, int32_t& intensity) {
  TZQini ini(filename, true);
  if (!ini.err().empty() || !ini.sectionExists(kCpkSection)) {
    os.seterr("not a colour file: \"" + filename + "\"");
    return false;
  }
  intensity = std::clamp(ini.readInteger(kCpkSection, "intensity", 100), 0, 100);
  colour = cpkRGB(std::clamp(ini.readInteger(kCpkSection, "red", 0), 0, 255),
                  std::clamp(ini.readInteger(kCpkSection, "green", 0), 0, 255),
                  std::clamp(ini.readInteger(kCpkSection, "blue", 0), 0, 255));
  return true;
}

// ---------------------------------------------------------------------------
// TcolourButton

TcolourButton::TcolourButton(Tcontrol* owner) : TZQbutton(owner) {
  option = but_dummy;
  selectedColour = 0;
  selectedTint = 50;
  returnCursor = true;
  onClick = [this](void*) { doExecute(); };
  if (legacyColours.makeStyleman) legacyColours.makeStyleman();
}

TcolourButton::~TcolourButton() = default;

void TcolourButton::setcolour(int32_t colour, int32_t tint) {
  selectedColour = colour;
  selectedTint = tint;
  redraw();
}

int32_t TcolourButton::getcolI() const {
  if (selectedColour == -1) return -1;
  return osBlend().FadeColour(kCpkWhite, selectedColour, std::clamp(selectedTint, 0, 100));
}

void TcolourButton::setcoli(int32_t rgb) {
  setcolour(rgb, 100);
}

void TcolourButton::setstr(const std::string& text) {
  fstr = text;
  int32_t c = 0, t = 100;
  cpkParse(text, c, t);
  setcolour(c, t);
}

void TcolourButton::setVarious(bool value) {
  if (!fvarious) fsavedCaption = caption();
  if (value) {
    setCaption(fsavedCaption + " - " + osText().wd("general", "Various"));
    fontcolour = kCpkMaroon;
  } else {
    setCaption(fsavedCaption);
    fontcolour = 0;
  }
  fvarious = value;
  redraw();
}

void TcolourButton::doExecute() {
  setproc("Execute");
  const HWND self = Handle();
  const TPoint was = GetCursorPos();
  bool chose = false;
  {
    TcolourPick pick(nullptr);
    pick.setintensity(selectedTint);
    pick.setcolour(selectedColour);
    pick.oldColour = selectedColour;
    pick.oldIntensity = selectedTint;
    pick.withNoColour = withNoColour;
    pick.setNoColour(selectedColour == -1);
    chose = pick.execute(this);
    if (Tcontrol::FromHandle(self) != this) return;
    if (chose) {
      if (pick.NoColour()) {
        selectedColour = -1;
        selectedTint = 100;
      } else {
        selectedColour = pick.colour();
        selectedTint = pick.intensity();
      }
      fstr = pick.getstr();
    }
  }
  if (chose) {
    redraw();
    if (onSelect) onSelect(this);
    if (Tcontrol::FromHandle(self) != this) return;
  }
  if (returnCursor) SetCursorPos(was.x, was.y);
  setproc("");
}

void TcolourButton::Paint(Tcanvas& canvas) {
  TZQbutton::Paint(canvas);
  const int32_t h = Height(), w = Width();
  const int32_t r = h / 2 - 3;
  if (r <= 0) return;
  const int32_t cx = w - h / 2, cy = h / 2;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 1;
  // A hatched circle: white ground, then the hatch over it.
  auto hatched = [&](int32_t hatch, int32_t outline) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(kCpkWhite);
    canvas.Pen.Color = TColor(outline);
    canvas.Ellipse(cx - r, cy - r, cx + r, cy + r);
    canvas.Brush.Style = bsDiagCross;
    canvas.Brush.Color = TColor(hatch);
    canvas.Ellipse(cx - r, cy - r, cx + r, cy + r);
    canvas.Brush.Style = bsSolid;
  };
  if (fvarious && enabled()) {
    hatched(varColour, 0);
  } else if (selectedColour == -1 || !enabled()) {
    hatched(0xC0C0C0, 0x808080);
  } else {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(getcolI());
    canvas.Pen.Color = 0;
    canvas.Ellipse(cx - r, cy - r, cx + r, cy + r);
  }
}

// ---------------------------------------------------------------------------
// TcolourPick: construction and layout

TcolourPick::TcolourPick(Tcontrol* owner) : TZQcontrol(owner) {
  setproc("create");
  initEditUnit();
  ++modalControlCount;
  SetColor(TColorRef(kCpkBack));
  const int32_t G4 = osScreen().gp(4);
  int32_t panelH = osScreen().gp(228);
  seterr("a");
  if (colourLibrary && colourLibrary->count() > 0) {
    fillLibraryList();
    panelH += listHeight();
  } else {
    panelH += osScreen().gp(24);
  }
  SetBounds(0, 0, osScreen().gp(560), panelH);
  seterr("b");
  whiteness = blackness = 0;
  {
    TZQini& st = settings();
    whiteness = std::clamp(st.readInteger("preferences", "whiteness", 0), 0, 75);
    blackness = std::clamp(st.readInteger("preferences", "blackness", 0), 0, 20);
  }
  seterr("c");
  const int32_t palW = osScreen().gp(354), palH = osScreen().gp(152);
  bm = std::make_unique<Tbitmap>(palW, palH);
  palBox = {G4, osScreen().gp(24), G4 + palW, osScreen().gp(24) + palH};
  seterr("d");
  const int32_t q = palW / 4;
  whiteSlide = new TsliderLite(this);
  whiteSlide->units = "%";
  whiteSlide->max = 75;
  whiteSlide->backColour = kCpkBack;
  whiteSlide->SetBounds(osScreen().gp(34) + q, G4, q, osScreen().gp(12));
  whiteSlide->setPos(whiteness);
  blackSlide = new TsliderLite(this);
  blackSlide->units = "%";
  blackSlide->max = 20;
  blackSlide->backColour = kCpkBack;
  blackSlide->SetBounds(G4 + palW - q, G4, q, osScreen().gp(12));
  blackSlide->setPos(blackness);
  seterr("e");
  Tslider** slides[4] = {&rslide, &gslide, &bslide, &islide};
  const int32_t bars[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (int i = 0; i < 4; ++i) {
    Tslider* s = new Tslider(this);
    s->format = slide_percent;
    s->SetBounds(osScreen().gp(368), osScreen().gp(12 + 36 * i), osScreen().gp(180),
                 osScreen().gp(24));
    if (i < 3) s->barcolour = bars[i];
    *slides[i] = s;
  }
  seterr("e1");
  openBut = new r_edit::TopenFileButton(this, colour_fileGroup, file_ZQcolour, [] {
    bSet s;
    s.set(size_t(file_ZQcolour));
    return s;
  }());
  openBut->setCaption(osText().wd("styles", "Load saved colour"));
  saveBut = new r_edit::TsaveFileButton(this, colour_fileGroup, file_ZQcolour, openBut->filter());
  saveBut->setCaption(osText().wd("styles", "Save colour to file"));
  const int32_t fbw = std::max(openBut->Width(), saveBut->Width());
  openBut->setBounds(G4, osScreen().gp(184), fbw, osScreen().gp(20));
  saveBut->setBounds(G4, osScreen().gp(206), fbw, osScreen().gp(20));
  if (legacyColours.lastcolour && legacyColours.lastcolour() >= 0)
    osText().addListID(*openBut->customList, osText().wd("styles", "Colour selected from map"),
                       colour_fromMap);
  seterr("e2");
  saveBut2 = new Tbutton(this);
  saveBut2->setCaption(osText().wd("styles", "Save colour as"));
  seterr("f");
  noBox = new TcheckBox(this);
  noBox->setcaption(osText().wd("styles", "No colour"));
  noBox->setAutosize(false);
  noBox->SetBounds(osScreen().gp(190), osScreen().gp(182), osScreen().gp(120), osScreen().gp(20));
  noBox->setColour(kCpkBack);
  noBox->sethand(true);
  const int32_t il = islide->Left(), ib = islide->Top() + islide->Height();
  for (Tedit** e : {&rgbEdit, &hexedit}) {
    Tedit* ed = new Tedit(this);
    ed->Border = false;
    ed->colour = kCpkBack;
    ed->fontcolour = kCpkBlue;
    ed->Font.SetSize(8);
    *e = ed;
  }
  rgbEdit->SetBounds(il - osScreen().gp(74), ib + osScreen().gp(46), osScreen().gp(70),
                     osScreen().gp(16));
  hexedit->SetBounds(il - osScreen().gp(74), ib + osScreen().gp(60), osScreen().gp(70),
                     osScreen().gp(16));
  seterr("g");
  upBut = new Tbutton(this);
  upBut->option = but_up;
  upBut->SetHint(osText().wd("general", "lighter"));
  upBut->setBounds(il, ib + osScreen().gp(28), 13, osScreen().gp(24));
  downBut = new Tbutton(this);
  downBut->option = but_down;
  downBut->SetHint(osText().wd("general", "darker"));
  downBut->setBounds(il, ib + osScreen().gp(28) + osScreen().gp(24), 13, osScreen().gp(24));
  if (listBox) {
    listBox->SetBounds(palBox.left, panelH - listBox->Height(), palW, listBox->Height());
    openBut->Hide();
    saveBut->Hide();
    saveBut2->setBounds(upBut->Left() + 13, palBox.bottom + osScreen().gp(48), saveBut2->Width(),
                        osScreen().gp(20));
  } else {
    saveBut2->Hide();
  }
  placeSelBox();
  fillBox = new TcomboBox(this);
  for (int32_t i = 1; i <= 7; ++i) fillBox->add(std::to_string(i), i);
  fillBox->setIndex(0);
  fillBox->SetBounds(selbox.left, selbox.top, selbox.right - selbox.left, osScreen().gp(44));
  fillBox->Hide();
  seterr("h");
  // Every control's change or click goes to dochange.
  auto change = [this](void* s) { dochange(s); };
  whiteSlide->onChange = blackSlide->onChange = change;
  for (Tslider* s : {rslide, gslide, bslide, islide}) s->onChange = change;
  openBut->onResult = saveBut->onResult = change;
  saveBut2->onClick = upBut->onClick = downBut->onClick = change;
  noBox->onClick = change;
  rgbEdit->onChange = hexedit->onChange = change;
  fillBox->onClick = change;
  openBut->onDrawItem = saveBut->onDrawItem = [this](void* m, int32_t id, const TRect& r,
                                                     TOwnerDrawState) { drawFileRow(m, id, r); };
  setintensity(100);
  setcolour(0);
  oldColour = -1;
  redraw();
  setproc("");
}

TcolourPick::~TcolourPick() {
  bm.reset();
  basebm.reset();
  --modalControlCount;
}

void TcolourPick::fillLibraryList() {
  if (!colourLibrary) return;
  if (!listBox) {
    listBox = new TlistBox(this);
    listBox->hideFocusRect = true;
    listBox->onClick = [this](Tcontrol&) { dochange(listBox); };
    listBox->onPostDrawItem = [this](void*, int32_t index, const TRect& r, TOwnerDrawState) {
      if (!listBox || !colourLibrary || !listBox->Canvas()) return;
      Tcanvas& c = *listBox->Canvas();
      c.Brush.Style = bsSolid;
      c.Brush.Color = TColor(kCpkWhite);
      c.FillRect(r);
      c.Brush.Color = TColor(colourLibrary->colourI(listBox->getID(index)));
      c.Pen.Color = 0;
      c.Rectangle(r.left + 1, r.top + 1, r.left + 40 - 1, r.bottom - 1);
      c.Brush.Style = bsClear;
      c.Font.Color = 0;
      const std::string nm = colourLibrary->getname(listBox->getID(index));
      c.TextOut(r.left + 44, r.top + (r.bottom - r.top - c.TextHeight("Ay")) / 2, nm);
    };
  }
  listBox->Clear();
  for (int32_t i = 0; i < colourLibrary->count(); ++i) listBox->add(colourLibrary->getname(i), i);
  listBox->SetHeight(listHeight());
}

int32_t TcolourPick::listHeight() const {
  if (!listBox) return 0;
  return std::min(listBox->Count() * listBox->ItemHeight() + 4, osScreen().gp(100));
}

void TcolourPick::placeSelBox() {
  const int32_t il = islide->Left(), ib = islide->Top() + islide->Height();
  selbox = {il + 13, ib + osScreen().gp(28), il + islide->getBarRight(), ib + osScreen().gp(76)};
}

// ---------------------------------------------------------------------------
// Colour, intensity and texts

int32_t TcolourPick::fadedColour() const {
  if (fcolour == -1) return kCpkWhite;
  return osBlend().FadeColour(kCpkWhite, fcolour, std::clamp(fintensity, 0, 100));
}

std::string TcolourPick::RGBstr() const {
  const int32_t c = fNoColour ? kCpkWhite : fadedColour();
  return std::to_string(cpkRed(c)) + ":" + std::to_string(cpkGreen(c)) + ":" +
         std::to_string(cpkBlue(c));
}

std::string TcolourPick::Hexstr() const {
  const int32_t c = fNoColour ? kCpkWhite : fadedColour();
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", unsigned(cpkRed(c)), unsigned(cpkGreen(c)),
                unsigned(cpkBlue(c)));
  return buf;
}

std::string TcolourPick::getstr() const {
  if (fNoColour) return "none";
  return colourNameFromRGB(fcolour) + ":" + std::to_string(fintensity);
}

void TcolourPick::setstr(const std::string& text) {
  int32_t c = 0, t = 100;
  cpkParse(text, c, t);
  setintensity(t);
  setcolour(c);
}

Trgbp TcolourPick::getRGBP() const {
  Trgbp p;
  p.r = uint8_t(cpkRed(fcolour));
  p.g = uint8_t(cpkGreen(fcolour));
  p.b = uint8_t(cpkBlue(fcolour));
  p.p = uint8_t(std::clamp(fintensity, 0, 255));
  return p;
}

void TcolourPick::setrgbp(const Trgbp& value) {
  setintensity(value.p);
  setcolour(cpkRGB(value.r, value.g, value.b));
}

void TcolourPick::setintensity(int32_t value) {
  fintensity = std::clamp(value, 0, 100);
  const bool was = supress;
  supress = true;
  if (islide) islide->setpos(fintensity);
  for (Tslider* s : {rslide, gslide, bslide})
    if (s) {
      s->barIntensity = fintensity;
      s->Invalidate();
    }
  if (rgbEdit) rgbEdit->setText(RGBstr());
  if (hexedit) hexedit->setText(Hexstr());
  supress = was;
}

void TcolourPick::setNoColour(bool value) {
  fNoColour = value;
  const bool was = supress;
  supress = true;
  if (noBox) noBox->setchecked(value);
  for (Tslider* s : {rslide, gslide, bslide, islide})
    if (s) {
      s->SetEnabled(!value);
      s->Invalidate();
    }
  if (openBut) openBut->setEnabled(!value);
  if (saveBut) saveBut->setEnabled(!value);
  supress = was;
}

void TcolourPick::setcolour(int32_t value) {
  setproc("setcolour");
  fcolour = value;
  supress = true;
  setNoColour(value == -1);
  const int32_t c = value == -1 ? kCpkWhite : value;
  const int32_t ch[3] = {cpkRed(c), cpkGreen(c), cpkBlue(c)};
  Tslider* s3[3] = {rslide, gslide, bslide};
  if (rslide && islide && rgbEdit && hexedit) {
    for (int i = 0; i < 3; ++i) {
      const int32_t shift = 8 * i;
      s3[i]->bargrad1 = c & ~(0xFF << shift);
      s3[i]->bargrad2 = c | (0xFF << shift);
      s3[i]->barIntensity = fintensity;
      s3[i]->setpos(std::round(ch[i] / 2.55));
    }
    islide->setpos(fintensity);
    islide->bargrad1 = kCpkWhite;
    islide->bargrad2 = c;
    islide->barcolour = c;
    rgbEdit->fontcolour = kCpkBlue;
    hexedit->fontcolour = kCpkBlue;
    rgbEdit->setText(RGBstr());
    hexedit->setText(Hexstr());
  } else {
    fileNotice("The colour could not be shown in the colour picker");
  }
  updatespot();
  supress = false;
  if (selbox.right > selbox.left) Invalidate();
  setproc("");
}

// ---------------------------------------------------------------------------
// Palette

int32_t TcolourPick::determineColour(int32_t col, int32_t row) const {
  auto level = [](int32_t n) { return n >= 4 ? 255 : 64 * n; };
  int32_t c = cpkRGB(level(row), level(col / 5), level(col % 5));
  if (whiteness > 0) c = osBlend().FadeColour(c, kCpkWhite, whiteness);
  if (blackness > 0) c = osBlend().FadeColour(c, 0, blackness);
  return c;
}

void TcolourPick::redraw() {
  if (!bm) return;
  Tcanvas& c = bm->Canvas();
  const double W = bm->Width(), H = bm->Height();
  c.Brush.Style = bsSolid;
  for (int32_t col = 0; col < 25; ++col)
    for (int32_t row = 0; row < 5; ++row) {
      c.Brush.Color = TColor(determineColour(col, row));
      c.FillRect({int32_t(std::lround(col * W / 25)), int32_t(std::lround(row * H / 5)),
                  int32_t(std::lround((col + 1) * W / 25)),
                  int32_t(std::lround((row + 1) * H / 5))});
    }
}

void TcolourPick::updatespot() {
  spotx = -1;
  spoty = 5;
  for (int32_t col = 0; col < 25; ++col)
    for (int32_t row = 0; row < 5; ++row)
      if (determineColour(col, row) == fcolour) {
        spotx = col;
        spoty = row;
      }
  if (withFillstyle && fillBox) fillBox->Invalidate();
}

// ---------------------------------------------------------------------------
// Changes

void TcolourPick::changed() {
  if (dlg && dlg->okbut) dlg->okbut->setEnabled(true);
  if (onChange) onChange(this);
}

void TcolourPick::dochange(void* sender) {
  if (supress || !sender) return;
  if (sender == listBox) {
    const int32_t i = listBox->ItemIndex();
    if (i >= 0 && colourLibrary) {
      const Trgbp p = colourLibrary->getcolour(listBox->getID(i));
      setintensity(p.p);
      setcolour(cpkRGB(p.r, p.g, p.b));
    }
    listBox->SetItemIndex(-1);
    if (CanFocus()) SetFocus();
    Invalidate();
  } else if (sender == saveBut2) {
    std::string nm;
    if (!Input(this, osText().wd("styles", "New colour name"), osText().wd("general", "name"),
               nm) ||
        nm.empty())
      return;
    if (!colourLibrary) return;
    colourLibrary->add(nm, fcolour, fintensity);
    const int32_t before = listBox ? listBox->Height() : 0;
    fillLibraryList();
    const int32_t after = listHeight();
    listBox->SetBounds(palBox.left, osScreen().gp(228), bm->Width(), after);
    SetHeight(osScreen().gp(228) + after);
    if (dlg) dlg->SetHeight(dlg->Height() + after - before);
  } else if (sender == rslide || sender == gslide || sender == bslide) {
    auto ch = [](Tslider* s) { return int32_t(std::lround(s->getpos() * 2.55)); };
    setcolour(cpkRGB(ch(rslide), ch(gslide), ch(bslide)));
    Invalidate();
  } else if (sender == islide) {
    setintensity(int32_t(std::lround(islide->getpos())));
    Invalidate();
  } else if (sender == rgbEdit || sender == hexedit) {
    Tedit* e = static_cast<Tedit*>(sender);
    int32_t c = 0;
    const bool ok =
        sender == rgbEdit ? colourPickParseRGB(e->text(), c) : colourPickParseHex(e->text(), c);
    if (!ok) {
      e->fontcolour = kCpkMaroon;
      e->Invalidate();
      return;
    }
    // The text the user typed stays as typed.
    const std::string typed = e->text();
    fintensity = 100;
    setcolour(c);
    supress = true;
    e->setText(typed);
    supress = false;
    e->fontcolour = kCpkBlue;
    e->Invalidate();
    Invalidate();
  } else if (sender == noBox) {
    setNoColour(noBox->checked());
    Invalidate();
  } else if (sender == saveBut) {
    if (!saveColourFile(saveBut->filename(), fcolour, fintensity))
      fileNotice("Cannot write the colour file \"" + saveBut->filename() + "\"");
    return;
  } else if (sender == openBut) {
    int32_t c = 0, t = 100;
    if (openBut->isCustom && openBut->resultID() == colour_fromMap) {
      c = legacyColours.lastcolour ? legacyColours.lastcolour() : 0;
      if (c < 0) return;
    } else if (!loadColourFile(openBut->filename(), c, t)) {
      fileNotice("Cannot read the colour file \"" + openBut->filename() + "\"");
      return;
    }
    setintensity(t);
    setcolour(c);
    redraw();
    Invalidate();
  } else if (sender == upBut || sender == downBut) {
    if (fcolour == -1) return;
    setcolour(osBlend().FadeColour(fcolour, sender == upBut ? kCpkWhite : 0, 2));
    Invalidate();
  } else if (sender == whiteSlide || sender == blackSlide) {
    const bool white = sender == whiteSlide;
    const int32_t v = static_cast<TsliderLite*>(sender)->getPosi();
    (white ? whiteness : blackness) = v;
    settings().writeInteger("preferences", white ? "whiteness" : "blackness", v);
    redraw();
    updatespot();
    Invalidate();
  } else if (sender == fillBox) {
    fillStyle = fillBox->getselId();
  } else {
    return;
  }
  changed();
}

// ---------------------------------------------------------------------------
// Mouse

void TcolourPick::pointerUp(int32_t x, int32_t y) {
  const TPoint p{x, y};
  if (palBox.contains(p.x, p.y) && bm) {
    const double cw = bm->Width() / 25.0, rh = bm->Height() / 5.0;
    const int32_t col = std::clamp(int32_t((x - palBox.left) / cw), 0, 24);
    const int32_t row = std::clamp(int32_t((y - palBox.top) / rh), 0, 4);
    setcolour(determineColour(col, row));
    if (dlg && dlg->okbut) dlg->okbut->setEnabled(true);
    Invalidate();
  } else if (oldColour >= 0 && oldBox.contains(p.x, p.y)) {
    setintensity(oldIntensity);
    setcolour(oldColour);
    Invalidate();
  }
  if (onChange) onChange(this);
}

void TcolourPick::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  pointerUp(x, y);
}

void TcolourPick::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  const TPoint p{x, y};
  const bool hand = palBox.contains(p.x, p.y) || (oldColour >= 0 && oldBox.contains(p.x, p.y));
  SetCursor(hand ? crHandPoint : crDefault);
}

// ---------------------------------------------------------------------------
// Painting

void TcolourPick::drawFileRow(void* sender, int32_t id, const TRect& box) {
  auto* menu = static_cast<TpopUpMenu3*>(sender);
  if (!menu || !menu->pendingCanvas || !menu->pendingItem) return;
  int32_t base = 0, t = 100;
  if (id == r_edit::fb_customBase + colour_fromMap) {
    base = legacyColours.lastcolour ? legacyColours.lastcolour() : -1;
    if (base < 0) return;
  } else if (id >= r_edit::fb_recentBase && id < r_edit::fb_customBase) {
    if (!loadColourFile(menu->pendingItem->hint, base, t)) return;
  } else {
    return;
  }
  Tcanvas& c = *menu->pendingCanvas;
  const int32_t s = std::max(box.bottom - box.top - 2, 2);
  const TRect sw{box.left + 1, box.top + 1, box.left + 1 + s, box.top + 1 + s};
  const int32_t mid = sw.top + s / 2;
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(base);
  c.FillRect({sw.left, sw.top, sw.right, mid});
  c.Brush.Color = TColor(osBlend().FadeColour(kCpkWhite, base, std::clamp(t, 0, 100)));
  c.FillRect({sw.left, mid, sw.right, sw.bottom});
  c.Brush.Style = bsClear;
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Pen.Color = 0;
  c.Rectangle(sw);
  // The name is drawn after the swatch.
  const int32_t blank = std::max(c.TextWidth(" "), 1);
  const int32_t room = sw.right + 4 - (box.left + osScreen().gp(6));
  if (room > 0)
    menu->pendingCaption =
        std::string(size_t((room + blank - 1) / blank), ' ') + menu->pendingCaption;
}

void TcolourPick::paintPanel(Tcanvas& c) {
  const int32_t w = Width(), h = Height();
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(kCpkBack);
  c.FillRect({0, 0, w, h});
  if (bm) c.Draw(palBox.left, palBox.top, *bm);
  if (spotx >= 0 && bm) {
    const int32_t x = int32_t(std::lround((spotx + 0.5) * bm->Width() / 25)) + palBox.left;
    const int32_t y = int32_t(std::lround((spoty + 0.5) * bm->Height() / 5)) + palBox.top;
    c.Brush.Color = TColor(kCpkWhite);
    c.Pen.Color = 0;
    c.Pen.Style = psSolid;
    c.Ellipse(x - 3, y - 3, x + 4, y + 4);
  }
  c.Brush.Style = bsClear;
  c.Pen.Color = 0;
  c.Rectangle(palBox);
  c.Font.Name = osScreen().ffontname;
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = 0;
  auto leftOf = [&](Tcontrol* k, const std::string& text) {
    c.TextOut(k->Left() - c.TextWidth(text) - 4, k->Top() + (k->Height() - c.TextHeight("Ay")) / 2,
              text);
  };
  leftOf(whiteSlide, osText().wd("styles", "Palette whiteness"));
  leftOf(blackSlide, osText().wd("styles", "blackness"));
  if (listBox)
    c.TextOut(listBox->Left(), listBox->Top() - c.TextHeight("Ay") - 2,
              osText().wd("styles", "user specified pre-defined colours"));
  const char* names[4] = {"Red", "Green", "Blue", "Intensity"};
  const int32_t colours[3] = {0x0000FF, 0x008000, 0xFF0000};
  Tslider* s4[4] = {rslide, gslide, bslide, islide};
  for (int i = 0; i < 4; ++i) {
    c.Font.Color = i == 3 ? 0 : TColor(fNoColour ? 0xC0C0C0 : colours[i]);
    c.TextOut(s4[i]->Left(), s4[i]->Top() - c.TextHeight("Ay"), osText().wd("styles", names[i]));
  }
  if (fNoColour) {
    const std::string t = osText().wd("styles", "No colour currently selected");
    c.Font.Color = 0x0000FF;
    c.TextOut(w - 4 - c.TextWidth(t), h - 2 - c.TextHeight("Ay"), t);
  }
  placeSelBox();
  c.Font.Color = 0;
  const std::string cap =
      osText().wd("styles", withFillstyle ? "Selected colour and fill style" : "Selected colour");
  c.TextOut(selbox.left, selbox.top - c.TextHeight("Ay"), cap);
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(fNoColour ? kCpkWhite : fadedColour());
  c.Rectangle(selbox);
  if (oldColour >= 0) {
    const int32_t il = islide->Left(), ib = islide->Top() + islide->Height();
    oldBox = {il + islide->getBarRight() + 8, ib + osScreen().gp(28),
              islide->Left() + islide->Width() - 4, ib + osScreen().gp(55)};
    c.Brush.Color =
        TColor(osBlend().FadeColour(kCpkWhite, oldColour, std::clamp(oldIntensity, 0, 100)));
    c.Rectangle(oldBox);
    c.Brush.Style = bsClear;
    c.Font.Color = TColor(osBlend().FadeColour(appState().dlgColour, 0, 40));
    c.TextOut(oldBox.left, oldBox.bottom + 1, osText().wd("styles", "Previous"));
  } else {
    oldBox = {};
  }
}

void TcolourPick::Paint(Tcanvas& canvas) {
  const int32_t w = Width(), h = Height();
  if (w <= 0 || h <= 0) return;
  if (!basebm || basebm->Width() != w || basebm->Height() != h)
    basebm = std::make_unique<Tbitmap>(w, h);
  paintPanel(basebm->Canvas());
  canvas.Draw(0, 0, *basebm);
}

// ---------------------------------------------------------------------------
// execute

bool TcolourPick::execute() {
  return execute(TRect{});
}

bool TcolourPick::execute(Tcontrol* beside) {
  if (!beside) return execute(TRect{});
  const TPoint tl = beside->ClientToScreen({0, 0});
  return execute(TRect{tl.x, tl.y, tl.x + beside->Width(), tl.y + beside->Height()});
}

bool TcolourPick::execute(const TRect& ownerBox) {
  setproc("execute");
  seterr("a");
  TZQdlg d(nullptr);
  dlg = &d;
  d.rightalign = rightalign;
  d.SetCaption(osText().wd("general", "Choose colour"));
  d.SetColor(TColorRef(kCpkBack));
  fpreshowDeferred = false;
  d.onPreShow = [this](void* s) { doPreshow(s); };
  seterr("b");
  noBox->Hide();
  if (withNoColour) d.noBut->setCaption(osText().wd("general", "No colour"));
  seterr("c");
  const bool empty = ownerBox.right <= ownerBox.left && ownerBox.bottom <= ownerBox.top;
  const TModalResult r = empty ? d.showModal(this) : d.showModal(ownerBox, this);
  dlg = nullptr;
  bool result = false;
  if (r == mrOk) {
    result = true;
  } else if (r == mrNo) {
    setintensity(100);
    setcolour(-1);
    setNoColour(true);
    result = true;
  }
  setproc("");
  return result;
}

void TcolourPick::doPreshow(void*) {
  if (!fpreshowDeferred) {
    fpreshowDeferred = true;
    const HWND self = Handle();
    Application().CallLater(40, [this, self] {
      if (Tcontrol::FromHandle(self) == this && dlg) doPreshow(this);
    });
    return;
  }
  if (listBox) {
    listBox->SetItemIndex(-1);
    listBox->Invalidate();
  }
  if (CanFocus()) SetFocus();
  if (withNoColour && dlg) {
    dlg->noBut->setBoundsR(dlg->okbut->Left() - 2, dlg->okbut->Top());
    dlg->cancelBut->setBoundsR(dlg->noBut->Left() - 2, dlg->cancelBut->Top());
  }
  if (onColourPickShowing) onColourPickShowing(*this);
}

} // namespace korvane
