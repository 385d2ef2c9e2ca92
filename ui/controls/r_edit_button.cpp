// The unit's start values, TCustomControl and
// TZQbutton (TZQbutton, setBounds, setBoundsR, caption, enabled, state,
// fontsize, redraw, painting and the mouse).
#include <algorithm>
#include <cmath>

#include "foundation/r_base.h"
#include "graphics/r_Font.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendTint.h"
#include "graphics/r_trans.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

int32_t varColour = 0xA0C8FF;
int32_t menucolour = 0xFCF5F5;
int32_t defaultTabColour = 0xFFFAF5;
int32_t briefMessageTime = 1000;
// Files and folders are chosen in the program's own window.
bool UseWindowsFilePicker = false;
bool showDocumentsFolder = false;
int32_t modalControlCount = 0;
TcontrolMan cm;

std::string notAvailableYet(const std::string& what) {
  return what + " " + osText().wd("general", "is not available yet");
}

void markNotAvailableYet(Tcontrol& control, const std::string& what) {
  control.SetEnabled(false);
  control.SetHint(notAvailableYet(what));
  control.SetShowHint(true);
}

void initEditUnit() {
  // dlgColour belongs to the foundation; the toolkit gives it its value.
  if (osExists()) appState().dlgColour = osBlend().FadeColour(0xEAC8AC, 0xFFFFFF, 70);
}

namespace {

std::string butUtf8(char32_t cp) {
  std::string s;
  appendUtf8(s, cp);
  return s;
}

// Selects a symbol font's mark into the canvas: the installed font when the
// desktop has it, else the table's symbol. Answers the text to draw.
std::string butSymbol(Tcanvas& c, const std::string& symbolFont, char16_t code) {
  if (fontman) {
    const std::string f = fontman->getFontName(symbolFont);
    if (f.rfind(symbolFont, 0) == 0) {
      c.Font.Name = f;
      return butUtf8(code);
    }
  }
  TsymbolMark m;
  if (!symbolMark(symbolFont, code, m)) return butUtf8(code);
  c.Font.Name = m.face;
  return m.text;
}

constexpr int32_t kButGrey = 0x808080, kButEdge = 0xDCDCDC, kButDownFace = 0xEAEAEA;

// Text drawn with its reference point given by the canvas alignment.
void butText(Tcanvas& c, uint32_t alignFlags, int32_t x, int32_t y, const std::string& s) {
  const uint32_t old = c.Handle()->SetTextAlign(alignFlags);
  c.Brush.Style = bsClear;
  c.TextOut(x, y, s);
  c.Handle()->SetTextAlign(old);
}

// Centred both ways at (x, y).
void butCentred(Tcanvas& c, int32_t x, int32_t y, const std::string& s) {
  const int32_t h = c.TextHeight(s);
  butText(c, TA_CENTER | TA_TOP, x, y - h / 2, s);
}

} // namespace

// ---------------------------------------------------------------------------

TCustomControl::TCustomControl(Tcontrol* owner) : Tcontrol(owner) {}

TCustomControl* TCustomControl::createUnparented(Tcontrol*) {
  return new TCustomControl(nullptr);
}

void TCustomControl::setWait(bool value) {
  fwait = value;
  fhand = false;
}

void TCustomControl::setHandpoint(bool value) {
  fhand = value;
  SetCursor(value ? crHandPoint : crDefault);
  fwait = false;
}

// ---------------------------------------------------------------------------
// TZQbutton

TZQbutton::TZQbutton(Tcontrol* owner) : TZQcontrol(owner) {
  init();
}

TZQbutton::TZQbutton(Tcontrol* owner, Tcontrol* placeholder)
    : TZQcontrol(placeholder ? placeholder->Parent() : owner) {
  init();
  autoSize = false;
  downLineColour = 0xFFFFFF;
  boldEdgeColour = kButGrey;
  selectedColour = 0xFFFFFF;
  SetTabStop(true);
  onKeyUp = [](Tcontrol&, uint16_t&, TShiftState) {};
  if (placeholder) {
    placeholder->Hide();
    placeholder->Tag = intptr_t(this);
    SetBounds(placeholder->Left(), placeholder->Top(), placeholder->Width(), placeholder->Height());
    SetAnchors(placeholder->Anchors());
    if (placeholder->onClick) {
      auto click = placeholder->onClick;
      Tcontrol* ph = placeholder;
      onClick = [click, ph](void*) { click(*ph); };
    }
    if (auto* zq = dynamic_cast<TZQbutton*>(placeholder)) setCaption(zq->caption());
  }
}

TZQbutton::~TZQbutton() = default;

void TZQbutton::init() {
  initEditUnit();
  ffenabled = true;
  SetCursor(crHandPoint);
  fsize = osScreen().fontsize();
  fontcolour = 0;
  fontHoverColour = 0xFF0000;
  colour = osBlend().levelcolour(1.8);
  disabledColour = osBlend().FadeColour(colour, 0xDCDCDC, 70);
  Transparent = true;
  SetBounds(Left(), Top(), Width() > 0 ? Width() : osScreen().gp(75), osScreen().gp(20));
}

bool TZQbutton::live() const {
  return ffenabled && (!Parent() || Parent()->EnabledInTree());
}

int32_t TZQbutton::setBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (auto* p = dynamic_cast<TZQcontrol*>(Parent())) {
    colour = osBlend().FadeColour(p->colour, 0xFFFFFF, 40);
    disabledColour = osBlend().FadeColour(p->colour, 0xDCDCDC, 60);
  }
  SetBounds(left, top, width, height);
  Invalidate();
  return left + width;
}

int32_t TZQbutton::setBounds(int32_t left, int32_t top) {
  return setBounds(left, top, Width(), osScreen().gp(20));
}

int32_t TZQbutton::setBoundsR(int32_t right, int32_t top) {
  setBounds(right - Width(), top, Width(), osScreen().gp(20));
  return Left();
}

int32_t TZQbutton::setBoundsR(int32_t right, int32_t top, int32_t width, int32_t height) {
  setBounds(right - width, top, width, height);
  return Left();
}

void TZQbutton::measure() {
  TdibSection scratch;
  TdibSection* bm = os.tempbm && os.tempbm->ok() ? os.tempbm.get() : nullptr;
  if (!bm) {
    scratch.create(1, 1, 32);
    bm = &scratch;
  }
  Tcanvas m(bm);
  m.Font.Name = osScreen().ffontname;
  if (bold) {
    m.Font.SetSize(int32_t(std::lround(1.2 * fsize)));
    m.Font.Style = fsBold;
  } else {
    m.Font.SetSize(fsize);
  }
  int32_t w = m.TextWidth(fcaption) + osScreen().gp(12);
  if (option == but_menu)
    w += osScreen().gp(12);
  else if (option == but_book)
    w += osScreen().gp(24);
  else if (option != 0)
    w += osScreen().gp(18);
  if (hasrightarrow || hasDownArrow) w += osScreen().gp(18);
  w = std::max(w, minwidth);
  SetBounds(Left(), Top(), w, Height());
}

void TZQbutton::setCaption(const std::string& text) {
  fcaption = text;
  if (!autoSize) return;
  measure();
  Invalidate();
}

void TZQbutton::setEnabled(bool value) {
  ffenabled = value;
  Invalidate();
  SetEnabled(value);
  SetCursor(value ? crHandPoint : crNo);
  if (onEnable) onEnable(this);
}

void TZQbutton::setState(int32_t value) {
  if (!live()) {
    if (MouseCapture()) ReleaseCapture();
    return;
  }
  fstate = value;
  if (value == butDown) {
    if (isStateBut) {
      fhover = false;
      Invalidate();
    } else {
      SetCapture();
    }
  } else if (value == butUp) {
    if (!fhover) {
      if (MouseCapture()) ReleaseCapture();
      Repaint();
    }
  } else {
    return;
  }
  Invalidate();
}

void TZQbutton::setFontsize(int32_t points) {
  fsize = points;
  Invalidate();
}

void TZQbutton::redraw() {
  Invalidate();
}

void TZQbutton::WndProc(Tmsg& msg) {
  if (msg.message == wm_rescale) {
    setFontsize(osScreen().fontsize());
    setCaption(fcaption);
    Invalidate();
    return;
  }
  TZQcontrol::WndProc(msg);
}

// ---- painting ----

void TZQbutton::Paint(Tcanvas& canvas) {
  const int32_t w = Width(), h = Height();
  if (w <= 0 || h <= 0) return;
  try {
    if (!os.tempbm) os.tempbm = std::make_unique<TdibSection>();
    TdibSection& bm = *os.tempbm;
    if (!bm.ok() || bm.width() < w || bm.height() < h) {
      TdibSection grown;
      if (!grown.create(std::max(w, bm.ok() ? bm.width() : 0),
                        std::max(h, bm.ok() ? bm.height() : 0), 32))
        return;
      bm = std::move(grown);
    }
    Tcanvas back(&bm);
    fback = &back;
    paintFace(back);
    const int32_t c = fstate == butDown && !isQuickBut ? osScreen().gp(2) : 0;
    const TRect shifted{c, c, w + c, h + c};
    const TOwnerDrawState st = fstate == butDown ? odSelected : 0;
    const HWND self = Handle();
    if (onDrawing) onDrawing(this, 0, shifted, st);
    fback = nullptr;
    if (Tcontrol::FromHandle(self) != this) return;
    canvas.Handle()->BitBlt(0, 0, w, h, back.Handle(), 0, 0, SRCCOPY);
    if (onDraw) onDraw(this, 0, shifted, st);
    if (Tcontrol::FromHandle(self) != this) return;
    if (Focused() && !isQuickBut) {
      canvas.Brush.Style = bsClear;
      canvas.Pen.Color = 0xFF0000;
      canvas.Pen.Width = 2;
      canvas.Pen.Style = psSolid;
      canvas.Rectangle(1, 1, w, h);
      canvas.Pen.Width = 1;
    }
  } catch (...) {
    fback = nullptr;
    yo("TZQbutton paint: \n" + std::to_string(w) + "\n" + std::to_string(h));
  }
}

void TZQbutton::paintFace(Tcanvas& cv) {
  const int32_t w = Width(), h = Height();
  const TRect r{0, 0, w, h};
  const bool on = live();
  int32_t c = 0;
  int32_t faceColour = colour;
  cv.Pen.Style = psSolid;
  cv.Pen.Width = 1;
  cv.Brush.Style = bsSolid;
  // 1. The face.
  if (fstate == butDown) {
    faceColour = (isStateBut || isQuickBut) ? selectedColour : kButDownFace;
    cv.Brush.Color = faceColour;
    cv.Pen.Color = kButGrey;
    cv.Rectangle(r);
    cv.Pen.Color = downLineColour;
    cv.MoveTo(0, h - 2);
    cv.LineTo(w - 2, h - 2);
    cv.LineTo(w - 2, 0);
    c = isQuickBut ? 0 : osScreen().gp(2);
  } else if (fstate == butUp) {
    if (fhover && on)
      faceColour = hovercolour ? hovercolour : osBlend().FadeColour(colour, 0xFFFFFF, 50);
    else if (on)
      faceColour = colour;
    else
      faceColour = disabledColour;
    cv.Brush.Color = faceColour;
    cv.Pen.Color = boldEdgeColour;
    cv.Rectangle(r);
    cv.Pen.Color = kButEdge;
    cv.MoveTo(0, h - 1);
    cv.LineTo(0, 0);
    cv.LineTo(w, 0);
    if (fhover && on && os.blend()) Tint(*os.blend(), cv, r, 0x0000FF, 3);
  }
  // 2. The icon's bitmap takes the face colour.
  if (toolicon) {
    if (!toolbm) toolbm = std::make_unique<Tbitmap>(32, 32, pf24bit);
    toolbm->Canvas().Brush.Color = faceColour;
    toolbm->Canvas().FillRect({0, 0, 32, 32});
  }
  // 3. The caption colour.
  int32_t fc = fhover ? fontHoverColour : fontcolour;
  if (!on) fc = kButGrey;
  cv.Font.Name = osScreen().ffontname;
  cv.Font.SetSize(osScreen().fontsize());
  cv.Font.Style = 0;
  cv.Font.Color = fc;
  cv.Font.Orientation = 0;
  cv.Brush.Style = bsClear;
  auto captionFont = [&] {
    cv.Font.Name = osScreen().ffontname;
    if (bold) {
      cv.Font.SetSize(int32_t(std::lround(1.2 * fsize)));
      cv.Font.Style = fsBold;
    } else {
      cv.Font.SetSize(fsize);
      cv.Font.Style = 0;
    }
  };
  // 4. One character.
  if (ch != 0) {
    cv.Font.SetSize(int32_t(std::lround(osScreen().fontsize() * widthLimit / 0.8)));
    butCentred(cv, w / 2 + c, h / 2 + c, butUtf8(ch));
    return;
  }
  // 5. The glyph.
  const int32_t o = option;
  const bool arrowFamily = o == but_left || o == but_right || o == but_up || o == but_down ||
                           o == but_fullleft || o == but_fullright || o == but_info ||
                           o == but_pause || o == but_home || o == but_x || o == but_help;
  const bool glyphCaption = o == but_load || o == but_save || o == but_goto || o == but_print ||
                            o == but_setup || o == but_new || o == but_download ||
                            o == but_upload || o == but_link || o == but_delete || o == but_book;
  if (arrowFamily) {
    int32_t size = osScreen().ArialFontSize(11);
    if (size > w * widthLimit) size = int32_t(std::lround(w * widthLimit));
    if (o == but_x) size = int32_t(std::lround(size * 0.8));
    cv.Font.SetSize(std::max(size, 1));
    static const std::pair<int32_t, char16_t> codes[] = {
        {but_left, '3'},     {but_right, '4'},     {but_up, '5'},   {but_down, '6'},
        {but_fullleft, '9'}, {but_fullright, ':'}, {but_info, 'i'}, {but_pause, ';'},
        {but_home, 'H'},     {but_x, 'r'},         {but_help, 's'}};
    char16_t code = '3';
    for (const auto& [k, v] : codes)
      if (k == o) code = v;
    const std::string s = butSymbol(cv, "Webdings", code);
    if (rotation != 0) {
      if (!trans) trans = std::make_unique<Ttrans>();
      trans->move(&cv, 0, h, rotation);
      butCentred(cv, w / 2 + c, h / 2 + c, s);
      trans->clearAll();
      cv.Handle()->SetGraphicsMode(GM_COMPATIBLE);
    } else {
      butCentred(cv, w / 2 + c, h / 2 + c, s);
    }
    return;
  }
  if (glyphCaption) {
    const bool web = o == but_goto || o == but_print || o == but_setup;
    char16_t code = 0;
    switch (o) {
    case but_load:
      code = 0xCA;
      break;
    case but_save:
      code = 0xC3;
      break;
    case but_goto:
      code = '~';
      break;
    case but_print:
      code = 0xCA;
      break;
    case but_setup:
      code = '@';
      break;
    case but_new:
      code = 0xF8;
      break;
    case but_download:
      code = 0xC4;
      break;
    case but_upload:
    case but_link:
      code = 0xC7;
      break;
    case but_delete:
      code = 0xFD;
      break;
    default:
      code = '&';
      break;
    }
    const int32_t saved = cv.Font.Color;
    cv.Font.SetSize(std::max(1, int32_t(std::lround(double(osScreen().ArialFontSize(13)) * fsize /
                                                    osScreen().fontsize()))));
    cv.Font.Color = on ? (o == but_delete ? 0x0000FF : 0xFF0000) : fc;
    const std::string s = butSymbol(cv, web ? "Webdings" : "Wingdings", code);
    const int32_t m = o == but_setup ? extraMargin : 0;
    butText(cv, TA_LEFT | TA_TOP, c + 5 + m, c + 1 + m, s);
    cv.Font.Color = saved;
    captionFont();
    const int32_t g = o == but_book ? 24 : 18;
    const int32_t th = cv.TextHeight("Ay");
    butText(cv, TA_LEFT | TA_TOP, osScreen().gp(c + g + 7), (h - th) / 2 + c, fcaption);
    return;
  }
  if (o == but_menu) {
    cv.Font.Name = osScreen().ffontname;
    const int32_t size = std::max(1, int32_t(std::lround(double(osScreen().ArialFontSize(13)) *
                                                         fsize / osScreen().fontsize())));
    cv.Font.SetSize(size);
    cv.Font.Style = fsBold;
    const int32_t th = cv.TextHeight("Ay");
    butText(cv, TA_LEFT | TA_TOP, osScreen().gp(c + 7), (h - th) / 2 + c, fcaption);
    cv.Font.Name = "Arial";
    cv.Font.Style = 0;
    cv.Font.SetSize(std::max(1, int32_t(std::lround(size * 0.9))));
    butText(cv, TA_LEFT | TA_TOP, w + c - osScreen().gp(13), c + osScreen().gp(4), "\u25BC");
    return;
  }
  if (o == but_extent) {
    const int32_t x = w / 2 + c - 1, y = h / 2 + c - 1, k = w / 3, k1 = w / 9;
    cv.Pen.Color = ffenabled ? 0 : kButGrey;
    cv.Pen.Width = 1;
    auto poly = [&](std::initializer_list<TPoint> pts) {
      std::vector<TPoint> v(pts);
      cv.Polyline(v.data(), int32_t(v.size()));
    };
    poly({{x - k, y}, {x + k, y}});
    poly({{x - k + k1, y + k1}, {x - k, y}, {x - k + k1 + 1, y - k1 - 1}});
    poly({{x + k - k1, y + k1}, {x + k, y}, {x + k - k1 - 1, y - k1 - 1}});
    poly({{x, y - k}, {x, y + k}});
    poly({{x - k1, y - k + k1}, {x, y - k}, {x + k1 + 1, y - k + k1 + 1}});
    poly({{x - k1, y + k - k1}, {x, y + k}, {x + k1 + 1, y + k - k1 - 1}});
    return;
  }
  if (o == but_plus || o == but_minus) {
    cv.Font.Name = "Arial";
    cv.Font.Style = fsBold;
    cv.Font.SetSize(osScreen().ArialFontSize(14));
    butCentred(cv, w / 2 + c, h / 2 + c, o == but_plus ? "+" : "-");
    return;
  }
  if (o == but_diamond) {
    const int32_t inset = h / 8;
    const TRect box{inset, inset, w - inset, h - inset};
    cv.Font.SetSize(std::max(1, box.height() * 72 / 96));
    const std::string s = butSymbol(cv, "Wingdings", 0xB0);
    butCentred(cv, (box.left + box.right) / 2 + c, (box.top + box.bottom) / 2 + c, s);
    return;
  }
  if (o == but_revert || o == but_file || o == but_token || o == but_refresh || o == but_one) {
    cv.Font.Color = (o == but_revert || o == but_file) ? 0xFF0000 : fc;
    cv.Font.SetSize(osScreen().ArialFontSize(o == but_one ? 7 : o == but_token ? 11 : 10));
    std::string s;
    if (o == but_one) {
      cv.Font.Name = "Times New Roman";
      s = "1:1";
    } else if (o == but_refresh) {
      s = butSymbol(cv, "Webdings", 'q');
    } else {
      s = butSymbol(cv, "Wingdings", o == but_revert ? 0xC5 : o == but_file ? '0' : '3');
    }
    butCentred(cv, w / 2 + c, h / 2 + c, s);
    return;
  }
  if (o == but_circle) {
    cv.Font.Name = "Arial";
    cv.Font.SetSize(osScreen().ArialFontSize(11));
    butText(cv, TA_CENTER | TA_TOP, w / 2 + fixx, c + fixy, "\u25CF");
    return;
  }
  // 6. The plain caption.
  captionFont();
  int32_t x = osScreen().gp(6) + c + fixx + (toolicon ? 34 : 0);
  const int32_t tw = cv.TextWidth(fcaption);
  if (align == 2)
    x = w - osScreen().gp(6) - tw - (hasOptions ? 12 : 0);
  else if (align == 6)
    x = (w - tw) / 2;
  const int32_t th = cv.TextHeight("Ay");
  const int32_t y = texttop != 0 ? texttop + c : (h - th) / 2 + c;
  if (!on) {
    cv.Font.Color = 0xFFFFFF;
    butText(cv, TA_LEFT | TA_TOP, x + 1, y + 1, fcaption);
    cv.Font.Color = kButGrey;
  }
  butText(cv, TA_LEFT | TA_TOP, x, y, fcaption);
  if (toolicon && toolicon->ok()) {
    Tdc src(const_cast<TdibSection*>(toolicon));
    toolbm->Canvas().Handle()->StretchBlt(0, 0, 32, 32, &src, 0, 0, toolicon->width(),
                                          toolicon->height(), SRCCOPY);
    cv.Handle()->StretchBlt(c + 3, c + 2, osScreen().gp(22), osScreen().gp(22),
                            toolbm->Canvas().Handle(), 0, 0, 32, 32, SRCCOPY);
    if (fstate == butDown) {
      cv.Pen.Color = downLineColour;
      cv.MoveTo(0, h - 2);
      cv.LineTo(w - 2, h - 2);
      cv.LineTo(w - 2, 0);
    }
  }
  if (hasOptions) {
    cv.Pen.Color = kButGrey;
    cv.MoveTo(w + c - 12, c);
    cv.LineTo(w + c - 12, h);
    cv.Pen.Color = 0xFFFFFF;
    cv.MoveTo(w + c - 11, c);
    cv.LineTo(w + c - 11, h - 2);
    cv.Font.Name = "Arial";
    cv.Font.Style = 0;
    butText(cv, TA_LEFT | TA_BASELINE, w + c - 11, h + c - 4, "\u25BA");
  }
  if (hasrightarrow || hasDownArrow) {
    cv.Font.Name = "Arial";
    cv.Font.Style = 0;
    cv.Font.SetSize(osScreen().fontsize(7));
    const std::string s = hasDownArrow ? "\u25BC" : "\u25BA";
    butText(cv, TA_LEFT | TA_TOP, w + c - 13, (h - cv.TextHeight(s)) / 2, s);
  }
}

// ---- mouse ----

void TZQbutton::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  if (!live()) return;
  const bool in = ClientRect().contains(x, y);
  if (in != fhover) {
    fhover = in;
    Invalidate();
  }
  if (fstate == butDown && MouseCapture()) {
    moveTp = {x, y};
    fshift = shift;
    if (onMove) onMove(this);
  }
}

void TZQbutton::MouseLeave() {
  TZQcontrol::MouseLeave();
  if (fhover && !MouseCapture()) {
    fhover = false;
    Invalidate();
  }
}

void TZQbutton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  if (!live()) {
    ReleaseCapture();
    return;
  }
  if (button != TMouseButton::mbLeft || isQuickBut) return;
  downTp = moveTp = {x, y};
  fstate = (isStateBut && fstate == butDown) ? butUp : butDown;
  fshift = shift;
  SetCapture();
  Invalidate();
  if (onDown) onDown(this);
}

void TZQbutton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (!live()) {
    ReleaseCapture();
    return;
  }
  if (button != TMouseButton::mbLeft || isQuickBut) return;
  doMouseUp(shift, x, y);
}

void TZQbutton::Press() {
  if (!live() || isQuickBut) return;
  const HWND self = Handle();
  auto alive = [&] { return Tcontrol::FromHandle(self) == this; };
  fshift = 0;
  // What was typed into an edit just before the key counts.
  flushWaitingEdits();
  if (!alive()) return;
  if (onClick)
    onClick(this);
  else if (modalResult != mrNone && Parent() && Parent()->IsForm())
    static_cast<Tform*>(Parent())->SetModalResult(modalResult);
}

void TZQbutton::doMouseUp(TShiftState shift, int32_t x, int32_t y) {
  if (!isStateBut) fstate = butUp;
  moveTp = {x, y};
  ReleaseCapture();
  Invalidate();
  const HWND self = Handle();
  auto alive = [&] { return Tcontrol::FromHandle(self) == this; };
  if (onMove) onMove(this);
  if (!alive()) return;
  fshift = shift;
  if (onUp) onUp(this);
  if (!alive()) return;
  if (onClick) {
    // What was typed into an edit just before the click counts.
    flushWaitingEdits();
    if (!alive()) return;
    fhover = false;
    onClick(this);
    if (!alive()) return;
    if (hasOptions && onOption && x >= Width() - 12 && x < Width()) onOption(this);
  } else if (modalResult != mrNone && Parent() && Parent()->IsForm()) {
    flushWaitingEdits();
    if (!alive()) return;
    static_cast<Tform*>(Parent())->SetModalResult(modalResult);
  }
}

} // namespace korvane
