// The message dialog Tyo and its label, the hint window TZQhintWindow, the
// message presenter over Tyo and the install of both.
#include "ui/controls/r_yoDialog.h"

#include <algorithm>

#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/screen.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

constexpr TColor kNavy = 0x800000, kGreen = 0x008000, kMaroon = 0x000080, kWhite = 0xFFFFFF;

int32_t gpx(int32_t v) {
  return osExists() ? osScreen().gp(v) : v;
}

std::string yoWord(const std::string& group, const std::string& term) {
  return osExists() ? osText().wd(group, term) : term;
}

std::string dialogFont() {
  return osExists() && !osScreen().fontname().empty() ? osScreen().fontname()
                                                      : std::string("Open Sans");
}

int32_t baseFontSize() {
  return osExists() ? osScreen().fontsize() : 8;
}

// A canvas for measuring text, kept for the run (main thread only).
Tcanvas& measureCanvas() {
  static TdibSection one(1, 1, 32);
  static Tcanvas c(&one);
  return c;
}

void setFont(Tcanvas& c, const std::string& name, int32_t points, TColor colour) {
  c.Font.Name = name;
  c.Font.SetSize(points);
  c.Font.Color = colour;
  c.Font.Style = 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The label.

void TyoLabel::setText(const std::string& text, int32_t wrapWidth) {
  Tcanvas& c = measureCanvas();
  setFont(c, fontName, fontSize, fontColour);
  lineHeight = c.TextHeight("Ag");
  flines.clear();
  // paragraphs at CR, LF or CR LF
  std::vector<std::string> paras(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      paras.emplace_back();
    } else {
      paras.back() += ch;
    }
  }
  for (const std::string& p : paras) {
    std::string line;
    size_t pos = 0;
    bool any = false;
    while (pos <= p.size()) {
      size_t end = p.find(' ', pos);
      if (end == std::string::npos) end = p.size();
      const std::string word = p.substr(pos, end - pos);
      const std::string candidate = any ? line + " " + word : word;
      if (!any || c.TextWidth(candidate) <= wrapWidth) {
        line = candidate;
      } else {
        flines.push_back(line);
        line = word;
      }
      any = true;
      pos = end + 1;
    }
    flines.push_back(line);
  }
  int32_t w = 0;
  for (const std::string& l : flines) w = std::max(w, c.TextWidth(l));
  SetBounds(Left(), Top(), w, lineHeight * int32_t(flines.size()));
}

void TyoLabel::Paint(Tcanvas& canvas) {
  setFont(canvas, fontName, fontSize, fontColour);
  canvas.Brush.Style = bsClear;
  for (size_t i = 0; i < flines.size(); ++i) canvas.TextOut(0, int32_t(i) * lineHeight, flines[i]);
  canvas.Brush.Style = bsSolid;
}

// ---------------------------------------------------------------------------
// The dialog.

int32_t Tyo::dialogTextSize() {
  return std::max(baseFontSize(), 11);
}

Tyo::Tyo() {
  labelwidth = gpx(240);
  cap1 = yoWord("general", "OK");
  lab = std::make_unique<TyoLabel>(this);
  lab->fontName = dialogFont();
  lab->fontSize = dialogTextSize();
  lab->SetColor(TColorRef(colour));
  lab->Transparent = true;
  lab->SetCursor(crHandPoint);
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetCaption(appState().appTitle.empty() ? std::string("Korvane") : appState().appTitle);
  SetCursor(crHandPoint);
  KeyPreview = true;
  // the label's presses, moves and releases act as the dialog's own
  auto toDialog = [this](int32_t& x, int32_t& y) {
    x += lab->Left();
    y += lab->Top();
  };
  lab->onMouseDown = [this, toDialog](Tcontrol&, TMouseButton b, TShiftState s, int32_t x,
                                      int32_t y) {
    toDialog(x, y);
    MouseDown(b, s, x, y);
  };
  lab->onMouseUp = [this, toDialog](Tcontrol&, TMouseButton b, TShiftState s, int32_t x,
                                    int32_t y) {
    toDialog(x, y);
    MouseUp(b, s, x, y);
  };
  lab->onMouseMove = [this, toDialog](Tcontrol&, TShiftState s, int32_t x, int32_t y) {
    toDialog(x, y);
    MouseMove(s, x, y);
  };
}

// The label, a child of the dialog, goes with it before the form itself.
Tyo::~Tyo() = default;

void Tyo::setFirstButton(const std::string& v) {
  cap1 = v;
  layoutButtons();
}
void Tyo::setSecondButton(const std::string& v) {
  cap2 = v;
  layoutButtons();
}
void Tyo::setThirdButton(const std::string& v) {
  cap3 = v;
  layoutButtons();
}

void Tyo::setcaption(const std::string& text) {
  fcaption = text;
  SetColor(TColorRef(colour));
  lab->SetColor(TColorRef(colour));
  lab->fontColour = fontcolour;
  lab->setText(text, labelwidth);
  if (lab->Width() < gpx(120)) lab->SetBounds(lab->Left(), lab->Top(), gpx(120), lab->Height());
  sizeToLabel();
  lab->Invalidate();
}

void Tyo::sizeToLabel() {
  SetBounds(Left(), Top(), lab->Width() + gpx(12), lab->Height() + gpx(32));
  layoutButtons();
}

void Tyo::layoutButtons() {
  Tcanvas& c = measureCanvas();
  setFont(c, dialogFont(), dialogTextSize(), fontcolour);
  const int32_t bottom = Height() - gpx(4), top = bottom - gpx(18);
  int32_t right = Width() - gpx(4);
  box1 = {right - gpx(8) - c.TextWidth(cap1), top, right, bottom};
  box2 = box3 = TRect{};
  if (!cap2.empty()) {
    right = box1.left - gpx(4);
    box2 = {right - gpx(8) - c.TextWidth(cap2), top, right, bottom};
    if (!cap3.empty()) {
      right = box2.left - gpx(4);
      box3 = {right - gpx(8) - c.TextWidth(cap3), top, right, bottom};
    }
  } else if (!cap3.empty()) {
    // a third button without a second stands where the second would
    right = box1.left - gpx(4);
    box3 = {right - gpx(8) - c.TextWidth(cap3), top, right, bottom};
  }
  if (lab) lab->SetBounds(gpx(6), gpx(4), lab->Width(), lab->Height());
  Invalidate();
}

void Tyo::Resize() {
  layoutButtons();
  Tform::Resize();
}

TModalResult Tyo::ShowModal() {
  SetColor(TColorRef(colour));
  layoutButtons();
  if (centred) {
    const TRect area = Screen().PrimaryMonitor().WorkareaRect;
    SetBounds(area.left + (area.width() - Width()) / 2, area.top + (area.height() - Height()) / 2,
              Width(), Height());
  }
  dragging = gonedown = false;
  return Tform::ShowModal();
}

void Tyo::Paint(Tcanvas& canvas) {
  Tform::Paint(canvas);
  setFont(canvas, dialogFont(), baseFontSize(), fontcolour);
  canvas.Brush.Color = colour;
  canvas.Brush.Style = bsSolid;
  canvas.Pen = TcanvasPen{};
  canvas.Pen.Color = clBlack;
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Pen.Color = fontcolour;
  canvas.Rectangle(1, 1, Width() - 1, Height() - 1);
  const std::pair<const TRect*, const std::string*> boxes[] = {
      {&box1, &cap1}, {&box2, &cap2}, {&box3, &cap3}};
  for (size_t i = 0; i < 3; ++i) {
    const TRect& b = *boxes[i].first;
    const std::string& cap = *boxes[i].second;
    if (i > 0 && cap.empty()) continue;
    canvas.Brush.Style = bsSolid;
    canvas.Rectangle(b);
    canvas.Brush.Style = bsClear;
    const int32_t h = canvas.TextHeight(cap.empty() ? std::string("Ag") : cap);
    canvas.TextOut(b.left + gpx(3), (b.top + b.bottom - h) / 2, cap);
  }
  canvas.Brush.Style = bsSolid;
}

void Tyo::MouseDown(TMouseButton, TShiftState, int32_t x, int32_t y) {
  downx = x;
  downy = y;
  dragging = true;
}

void Tyo::MouseMove(TShiftState, int32_t x, int32_t y) {
  if (!dragging) return;
  SetBounds(Left() + x - downx, Top() + y - downy, Width(), Height());
}

void Tyo::MouseUp(TMouseButton button, TShiftState, int32_t x, int32_t y) {
  dragging = false;
  if (button == TMouseButton::mbRight) {
    SetModalResult(mrCancel);
  } else if (box1.contains(x, y)) {
    SetModalResult(mrOk);
  } else if (!cap2.empty() && box2.contains(x, y)) {
    SetModalResult(mrCancel);
  } else if (!cap3.empty() && box3.contains(x, y)) {
    SetModalResult(mrNo);
  }
}

void Tyo::KeyDown(uint16_t& key, TShiftState) {
  gonedown = true;
  key = 0;
}

void Tyo::KeyUp(uint16_t& key, TShiftState) {
  if (gonedown) SetModalResult(mrCancel);
  key = 0;
}

// ---------------------------------------------------------------------------
// The hint window.

namespace {
constexpr TColor kHintLine = 0x808080, kHintBack = 0xDCFFFF; // grey; pale yellow (255, 255, 220)

int32_t hintFontSize() {
  return osExists() ? osScreen().fontsize(9.0) : 9;
}
} // namespace

TZQhintWindow::TZQhintWindow() {
  Transparent = true; // the paint covers the whole window itself
}

TRect TZQhintWindow::CalcHintRect(int32_t, const std::string& hint) {
  if (hint.empty()) return {0, 0, 1, 1};
  Tcanvas& c = measureCanvas();
  setFont(c, dialogFont(), hintFontSize(), clBlack);
  const TSize s = c.TextExtent(hint);
  return {0, 0, s.cx + gpx(9), s.cy + gpx(2)};
}

void TZQhintWindow::ActivateHint(const TRect& rect, const std::string& hint) {
  ThintWindow::ActivateHint(rect, hint);
  setcaption(hint);
}

void TZQhintWindow::setcaption(const std::string& text) {
  fcaption = text;
  ftext = text;
  const TRect r = CalcHintRect(0, text);
  SetBounds(Left(), Top(), r.width(), r.height());
  Invalidate();
}

void TZQhintWindow::Paint(Tcanvas& canvas) {
  canvas.Pen = TcanvasPen{};
  canvas.Pen.Color = kHintLine;
  canvas.Brush.Color = kHintBack;
  canvas.Brush.Style = bsSolid;
  canvas.Rectangle(ClientRect());
  setFont(canvas, dialogFont(), hintFontSize(), clBlack);
  canvas.Brush.Style = bsClear;
  canvas.TextOut(gpx(4), 0, fcaption);
  canvas.Brush.Style = bsSolid;
}

// ---------------------------------------------------------------------------
// The presenter.

namespace {

// Where a question of `w` x `h` pixels opens: its top-left corner at (x, y),
// or with no position (0, 0) centred over the main window (the work area's
// centre without one); either way moved wholly inside the work area.
TPoint questionPlace(int32_t x, int32_t y, int32_t w, int32_t h) {
  const TRect area = Screen().WorkAreaRect();
  if (x == 0 && y == 0) {
    TRect over = area;
    if (Tform* m = Application().MainForm(); m && m->Visible()) over = m->BoundsRect();
    x = over.left + (over.width() - w) / 2;
    y = over.top + (over.height() - h) / 2;
  }
  x = std::max(area.left, std::min(x, area.right - w));
  y = std::max(area.top, std::min(y, area.bottom - h));
  return {x, y};
}

} // namespace

bool TyoPresenter::windowsPossible(bool automatic) {
  Tapplication& app = Application();
  if (app.Terminated()) return false;
  if (automatic && !app.MainForm()) return false;
  return app.Initialize();
}

TmessageAnswer TyoPresenter::show(const TmessageRequest& request) {
  if (request.kind == TmessageKind::error) ClipCursor(nullptr);
  Tyo dlg;
  switch (request.kind) {
  case TmessageKind::info:
    dlg.colour = kNavy;
    dlg.fontcolour = kWhite;
    break;
  case TmessageKind::question:
    dlg.colour = kGreen;
    dlg.fontcolour = kWhite;
    break;
  case TmessageKind::error:
    dlg.colour = kMaroon;
    dlg.fontcolour = kWhite;
    dlg.labelwidth = gpx(500);
    break;
  case TmessageKind::fallback:
    dlg.colour = clSilver;
    dlg.fontcolour = clBlack;
    break;
  }
  std::string* caps[] = {&dlg.cap1, &dlg.cap2, &dlg.cap3};
  for (size_t i = 0; i < request.buttons.size() && i < 3; ++i) *caps[i] = request.buttons[i];
  dlg.setcaption(request.text);
  if (request.kind == TmessageKind::question) {
    dlg.centred = false;
    const TPoint at = questionPlace(request.x, request.y, dlg.Width(), dlg.Height());
    dlg.SetBounds(at.x, at.y, dlg.Width(), dlg.Height());
  }
  switch (dlg.ShowModal()) {
  case mrOk:
    return TmessageAnswer::first;
  case mrCancel:
    return TmessageAnswer::second;
  case mrNo:
    return TmessageAnswer::third;
  default:
    return TmessageAnswer::none;
  }
}

void TyoPresenter::copyText(const std::string& text) {
  Clipboard().SetAsText(text);
}

void TyoPresenter::setMainCaption(const std::string& caption) {
  if (Tform* f = Application().MainForm()) f->SetCaption(caption);
}

// ---------------------------------------------------------------------------
// The install.

TmessageWindows::TmessageWindows() {
  setMessagePresenter(&fpresenter);
  addOsService(
      "hint window",
      [this] {
        // the program's own hint window, in place of the platform's
        Tapplication& app = Application();
        app.ShowHints = false;
        hintclass = app.HintWindowClass;
        app.HintWindowClass = [] { return std::unique_ptr<ThintWindow>(new TZQhintWindow); };
        app.ShowHints = true;
        app.onShowHint = [](std::string& hintStr, bool& canShow, THintInfo& hintInfo) {
          os.doShowHint(hintStr, canShow, hintInfo);
        };
      },
      [this] {
        Application().onShowHint = nullptr;
        Application().CancelHint();
        Application().HintWindowClass = hintclass;
      });
}

TmessageWindows::~TmessageWindows() {
  addOsService("hint window", nullptr, nullptr);
  if (messagePresenter() == &fpresenter) setMessagePresenter(nullptr);
}

} // namespace korvane
