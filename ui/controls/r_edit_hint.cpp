// Pop-up hints, input pop-ups and pick lists: ThintLabel (the hint's wrapped
// caption), TPopHint (placement, the show steps, setCap, hide, paint),
// Tinput and Input (asking, layout, change step, paint), TPopList2
// (creation, execute, clicks, paint) and done.
#include "ui/controls/r_edit_hint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_edit_pickers.h"
#include "ui/controls/r_edit_slider.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"

namespace korvane {

namespace {

constexpr int32_t kHntBack = 0xDCFFFF; // #FFFFDC
constexpr int32_t kHntBar = 0x500000;  // #000050

int32_t hntRound(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::nearbyint(std::clamp(v, -2e9, 2e9)));
}

// Trailing NUL, line feed, carriage return and blank removed.
std::string hntStrip(std::string s) {
  while (!s.empty() && (s.back() == 0 || s.back() == 10 || s.back() == 13 || s.back() == 32))
    s.pop_back();
  return s;
}

std::string hntTrim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

} // namespace

// ---------------------------------------------------------------------------
// ThintLabel: a caption that wraps words at its width and sizes itself.

class ThintLabel : public TCustomControl {
public:
  explicit ThintLabel(Tcontrol* owner) : TCustomControl(owner), fmeasure(1, 1) {}
  const char* ClassName() const override { return "ThintLabel"; }

  std::string text;
  bool wordWrap = true;
  int32_t fontsize = 8;
  int32_t colour = kHntBack;

  // The text's width on one line in the label's font.
  int32_t textWidth(const std::string& s) {
    Tcanvas& cv = measureCanvas();
    return cv.TextWidth(s);
  }
  // Sizes the label: wrapped at its current width (narrowed to the widest
  // line), or one line when not wrapping.
  void autoSize() {
    Tcanvas& cv = measureCanvas();
    if (!wordWrap || text.empty()) {
      const TSize e = cv.TextExtent(text.empty() ? " " : text);
      SetBounds(Left(), Top(), text.empty() ? 0 : e.cx + 1, e.cy);
      return;
    }
    TwordWrapLite w;
    w.canvas = &cv;
    w.fwidth = std::max(Width(), 21);
    w.setvalue(text);
    SetBounds(Left(), Top(), std::min(Width(), w.actualWidth() + 1), w.height());
  }
  void Paint(Tcanvas& cv) override {
    cv.Brush.Style = bsSolid;
    cv.Brush.Color = colour;
    cv.FillRect(TRect{0, 0, Width(), Height()});
    cv.Font.Name = osScreen().fontname();
    cv.Font.SetSize(fontsize);
    cv.Font.Color = 0;
    if (!wordWrap) {
      cv.Brush.Style = bsClear;
      cv.TextOut(0, 0, text);
      return;
    }
    TwordWrapLite w;
    w.canvas = &cv;
    w.fwidth = std::max(Width() + 1, 21);
    w.setvalue(text);
    w.draw(0, 0);
  }

private:
  Tcanvas& measureCanvas() {
    Tcanvas& cv = fmeasure.Canvas();
    cv.Font.Name = osScreen().fontname();
    cv.Font.SetSize(fontsize);
    return cv;
  }
  Tbitmap fmeasure;
};

// ---------------------------------------------------------------------------
// TPopHint

TPopHint::TPopHint(Tcontrol*) : Tform(TWindowKind::wkPopup) {
  initEditUnit();
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetColor(TColorRef(kHntBack));
  lab = new ThintLabel(this);
  lab->colour = 0xFFFFFF;
  lab->onMouseMove = [this](Tcontrol&, TShiftState, int32_t, int32_t) {
    if (closeOnMouse) hide();
  };
}

TPopHint::~TPopHint() = default;

TPoint TPopHint::getxy(const TRect& box, int32_t w, int32_t h) {
  int32_t x = box.right, y = box.top;
  if (x + w > Screen().Width()) x = box.left - w;
  if (y + h > Screen().Height()) y = box.bottom - h;
  return {x, y};
}

std::string TPopHint::labelText() const {
  return lab->text;
}

void TPopHint::place(int32_t x, int32_t y, int32_t w, int32_t h) {
  SetBounds(x, y, w, h);
}

void TPopHint::showWindow() {
  Show();
  BringToFront();
  Invalidate();
  os.delay(10);
}

void TPopHint::show(int32_t x, int32_t y, const std::string& c) {
  show(x, y, c, nullptr);
}

void TPopHint::show(int32_t x, int32_t y, const std::string& c, const Tbitmap* image) {
  show(TRect{x, y, x, y}, c, image);
}

void TPopHint::show(const TRect& box, const std::string& c) {
  show(box, c, nullptr);
}

void TPopHint::show(const TRect& box, const std::string& c, const Tbitmap* image) {
  if (c.empty()) {
    caption.clear();
    hide();
    return;
  }
  if (c == caption) return;
  caption = c;
  lab->wordWrap = true;
  lab->colour = int32_t(Color());
  lab->SetBounds(osScreen().gp(4), osScreen().gp(1), osScreen().gp(240), lab->Height());
  lab->fontsize = hntRound(osScreen().fontsize() * 0.9);
  lab->text = c;
  lab->autoSize();
  lab->Show();
  int32_t w = lab->Width() + osScreen().gp(8), h = lab->Height() + osScreen().gp(3);
  TPoint p = getxy(box, w, h);
  jpeg = image;
  if (jpeg) {
    w += jpeg->Width() + osScreen().gp(4);
    lab->SetBounds(jpeg->Width() + osScreen().gp(8), lab->Top(), lab->Width(), lab->Height());
    h = std::max(h, jpeg->Height() + osScreen().gp(8));
    p = getxy(box, w, h);
  } else {
    lab->SetBounds(osScreen().gp(4), lab->Top(), lab->Width(), lab->Height());
  }
  if (rightaligned) p.x -= w;
  place(p.x, p.y, w, h);
  bm = nullptr;
  showWindow();
}

void TPopHint::show(Tcontrol* owner, int32_t x, int32_t y, const std::string& c) {
  if (c.empty()) {
    hide();
    return;
  }
  const TPoint s = owner ? owner->ClientToScreen({x, y}) : TPoint{x, y};
  withborder = true;
  if (!Visible()) {
    show(s.x, s.y, c);
  } else if (c != caption) {
    setCap(c);
    place(s.x, s.y, Width(), Height());
  } else {
    place(s.x, s.y, Width(), Height());
  }
}

void TPopHint::show(const TRect& box, const Tbitmap* bitmap) {
  if (!bitmap) return;
  bm = bitmap;
  const TPoint p = getxy(box, bitmap->Width(), bitmap->Height());
  place(p.x, p.y, bitmap->Width(), bitmap->Height());
  lab->Hide();
  showWindow();
}

void TPopHint::showBelow(int32_t x, int32_t y, const Tbitmap* bitmap) {
  if (!bitmap) return;
  bm = bitmap;
  lab->Hide();
  place(x, y, bitmap->Width(), bitmap->Height());
  showWindow();
}

void TPopHint::showBelow(int32_t x, int32_t y, const Tbitmap* bitmap, const std::string& c) {
  if (!bitmap || bitmap->Width() == 0 || bitmap->Height() == 0) return;
  const bool changed = bitmap != bm;
  bm = bitmap;
  int32_t h = bitmap->Height();
  if (!c.empty()) {
    lab->wordWrap = true;
    lab->colour = int32_t(Color());
    lab->fontsize = hntRound(osScreen().fontsize() * 0.7);
    lab->SetBounds(osScreen().gp(2), bitmap->Height() + osScreen().gp(1),
                   bitmap->Width() - osScreen().gp(4), 1);
    lab->text = c;
    lab->autoSize();
    lab->Show();
    h = bitmap->Height() + lab->Height() + osScreen().gp(3);
  } else {
    lab->Hide();
  }
  place(x, y, bitmap->Width(), h);
  if (changed) Invalidate();
  Show();
}

void TPopHint::setCap(const std::string& c) {
  caption = c;
  lab->wordWrap = true;
  lab->SetBounds(lab->Left(), lab->Top(), fwidth > 0 ? fwidth : osScreen().gp(240), lab->Height());
  lab->text = c;
  lab->autoSize();
  int32_t w = Width();
  const int32_t need = lab->Width() + osScreen().gp(8);
  if (w < need || w > need + 10) w = need;
  int32_t left = Left();
  const TRect wa = os.workarea();
  if (wa.right > wa.left && left + w > wa.right) left = wa.right - w;
  place(left, Top(), w, lab->Height() + osScreen().gp(3));
  Invalidate();
}

void TPopHint::showFixedwidth(int32_t x, int32_t y, int32_t w, const std::string& c) {
  caption = hntStrip(c);
  if (caption.empty()) {
    hide();
    return;
  }
  lab->wordWrap = false;
  lab->fontsize = hntRound(osScreen().fontsize() * 0.9);
  if (w == 0) w = lab->textWidth(caption) + osScreen().gp(10);
  fwidth = w - osScreen().gp(8);
  lab->SetBounds(osScreen().gp(4), osScreen().gp(1), fwidth, lab->Height());
  lab->colour = int32_t(Color());
  lab->text = caption;
  lab->autoSize();
  lab->SetBounds(osScreen().gp(4), osScreen().gp(1), fwidth, lab->Height());
  lab->Show();
  place(x, y, w, lab->Height() + osScreen().gp(3));
  bm = nullptr;
  Show();
  setCap(caption);
}

void TPopHint::showAutoWidth(int32_t x, int32_t y, const std::string& c) {
  if (!Visible()) {
    showFixedwidth(x, y, 0, c);
    return;
  }
  place(Left(), y, Width(), Height());
  const std::string s = hntStrip(c);
  if (s == caption) return;
  caption = s;
  fwidth = lab->textWidth(s) + osScreen().gp(2);
  lab->SetBounds(lab->Left(), lab->Top(), fwidth, lab->Height());
  lab->text = s;
  lab->Invalidate();
  os.delay(20);
  place(Left(), Top(), fwidth + osScreen().gp(8), Height());
}

void TPopHint::setopacity(double percent) {
  alpha = hntRound(std::clamp(percent, 0.0, 100.0) / 100 * 255);
  SetAlphaBlendValue(uint8_t(alpha));
}

void TPopHint::hide() {
  if (!Visible()) return;
  Hide();
  caption.clear();
  lab->text.clear();
  fwidth = 0;
  closeOnMouse = false;
  os.delay(20);
}

void TPopHint::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = lab->colour;
  c.FillRect(TRect{0, 0, Width(), Height()});
  if (bm)
    c.Draw(0, 0, *bm);
  else if (jpeg)
    c.Draw(osScreen().gp(4), osScreen().gp(4), *jpeg);
  if (withborder) {
    c.Pen.Handle = osCanvas().dottedpen(0);
    c.Brush.Style = bsClear;
    c.Rectangle(0, 0, Width(), Height());
  }
}

void TPopHint::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  Tform::MouseMove(shift, x, y);
  if (closeOnMouse) hide();
}

void TPopHint::MouseLeave() {
  Tform::MouseLeave();
  if (onHintMouseDown) {
    hide();
    bm = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Tinput

Tinput::Tinput() : TCustomControl(nullptr) {
  init();
}

Tinput::Tinput(const TRect& at) : TCustomControl(nullptr) {
  init();
  t = at;
  box = &t;
}

Tinput::Tinput(Tcontrol* owner) : TCustomControl(nullptr) {
  init();
  if (owner) {
    const TPoint p = owner->ClientToScreen({0, 0});
    t = TRect{p.x, p.y, p.x + owner->Width(), p.y + owner->Height()};
    box = &t;
  }
}

Tinput::~Tinput() = default;

void Tinput::init() {
  initEditUnit();
  ed = new Tedit(this);
  ed->onChange = [this](void*) { changeStep(); };
  ed->onReturn = [this](void*) {
    if (dlg) dlg->ok();
  };
  setmag(1.0);
}

int32_t Tinput::sc(double px) const {
  return osScreen().gp(px * fmagnify);
}

void Tinput::setmag(double v) {
  fmagnify = v;
  SetBounds(Left(), Top(), sc(300), sc(40));
  if (ed) ed->setMagnify(v);
}

void Tinput::setOptionButton(const std::string& c, TeditEvent event) {
  foptCaption = c;
  fOnThird = std::move(event);
}

bool Tinput::entryValid(const std::string& text) const {
  if (text.empty() && !emptyAllowed) return false;
  if (ftType == ftInteger && !text.empty()) {
    char* end = nullptr;
    std::strtol(text.c_str(), &end, 10);
    if (!end || *end != 0) return false;
  }
  if (ftType == ftFloat && !text.empty()) {
    double d = 0;
    if (!osNumbers().StrToDouble(text, d)) return false;
  }
  if (prohibited) {
    const std::string s = hntTrim(text);
    if (std::find(prohibited->begin(), prohibited->end(), s) != prohibited->end()) return false;
  }
  return true;
}

void Tinput::changeStep() {
  const bool ok = entryValid(ed->text());
  if (dlg && dlg->okbut) dlg->okbut->setEnabled(ok);
  ed->colour = ok ? 0xF0FFF0 : 0xF0F0FF;
  ed->SetColor(TColorRef(ed->colour));
  ed->Font.Color = ok ? 0x00A000 : 0x0000B4;
  ed->Invalidate();
}

bool Tinput::getstr(const std::string& c, const std::string& p, std::string& v) {
  prompt = p;
  caption = c;
  std::string shown = v;
  if (!emptyAllowed && shown.empty()) shown = "?";
  value = shown;
  if (ftType == ftDate || ftType == ftTime || ftType == ftDateTime) {
    TpickDate pick;
    pick.asDate = ftType == ftDate;
    pick.wantTime = !pick.asDate;
    pick.setstamp(v);
    const bool ok = box ? pick.execute(*box) : pick.execute(TRect{});
    if (ok) v = value = pick.getstamp();
    return ok;
  }
  if (!ask(shown)) return false;
  v = shown;
  return true;
}

// Shows the dialog; on OK v and value take the entry (trimmed when a
// disallowed list exists).
bool Tinput::ask(std::string& v) {
  fstart = value;
  if (multiline && !memo) {
    memo = new Tmemo(this);
    SetHeight(sc(100));
  }
  if (ftType == ftBoolean) {
    SetWidth(sc(120));
    if (value.empty()) value = "no";
  }
  if (predefined) SetHeight(Height() + sc(16) * std::min<int32_t>(10, predefined->size()));
  auto d = std::make_unique<TZQdlg>();
  dlg = d.get();
  d->SetCaption(caption);
  d->onPreShow = [this](void*) { layoutStep(); };
  const TModalResult r = box ? d->showModal(*box, this) : d->showModal(this);
  dlg = nullptr;
  timer.reset();
  if (r != mrOk) return false;
  if (ftType == ftBoolean)
    v = value;
  else
    v = memo ? memo->Text() : ed->text();
  if (prohibited) v = hntTrim(v);
  value = v;
  return true;
}

bool Tinput::getStrAndDouble(const std::string& c, const std::string& p1, const std::string& p2,
                             std::string& v, double& valued) {
  prompt = p1;
  prompt2 = p2;
  caption = c;
  valueD = valued;
  SetHeight(sc(68));
  if (!ded) ded = new Tedit(this);
  value = v;
  std::string shown = v;
  if (!ask(shown)) return false;
  v = shown;
  double d = 0;
  if (osNumbers().StrToDouble(ded->text(), d)) valued = d;
  return true;
}

bool Tinput::getStrAndPercent(const std::string& c, const std::string& p1, const std::string& p2,
                              std::string& v, int32_t& vi, int32_t min, int32_t max) {
  prompt = p1;
  prompt2 = p2;
  caption = c;
  valuei = vi;
  SetHeight(sc(68));
  if (!percentSlider) percentSlider = new Tslider(this);
  percentSlider->min = min;
  percentSlider->max = max;
  percentSlider->units = "%";
  percentSlider->setpos(vi);
  value = v;
  std::string shown = v;
  if (!ask(shown)) return false;
  v = shown;
  vi = hntRound(percentSlider->getpos());
  return true;
}

void Tinput::layoutStep() {
  Tbitmap measure(1, 1);
  Tcanvas& cv = measure.Canvas();
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(osScreen().fontsize());
  int32_t w = cv.TextWidth(prompt);
  if ((ded || percentSlider) && cv.TextWidth(prompt2) > w) w = cv.TextWidth(prompt2);
  ed->SetVisible(ftType != ftBoolean && !multiline);
  if (multiline && memo) {
    memo->SetBounds(sc(8), sc(10), Width() - sc(16), sc(80));
    memo->SetText(value);
    memo->onChange = [this](TCustomEdit&) {
      if (dlg && dlg->okbut) dlg->okbut->setEnabled(true);
    };
  } else {
    ed->SetBounds(sc(12) + w, sc(10), Width() - w - sc(16), ed->Height());
    if (predefined) {
      if (!preBox) {
        preBox = new TlistBox(this);
        for (const std::string& s : *predefined) preBox->add(s, 0);
        preBox->onClick = [this](Tcontrol&) {
          const int32_t i = preBox->ItemIndex();
          if (i >= 0) ed->setText(preBox->Strings(i));
          changeStep();
          preBox->SetItemIndex(-1);
        };
      }
      const int32_t n = int32_t(predefined->size());
      preBox->SetBounds(ed->Left(), ed->Top() + ed->Height(), ed->Width(),
                        n <= 10 ? preBox->getNheight() : sc(160));
    }
    ed->setText(value);
    if (ded) {
      ded->SetBounds(sc(12) + w, Height() - sc(24), sc(80), sc(20));
      ded->setText(osNumbers().DoubleToString(valueD, 4));
    }
    if (percentSlider)
      percentSlider->SetBounds(sc(12) + w, Height() - sc(24), Width() - w - sc(16), sc(16));
    ed->SetSelStart(int32_t(ed->text().size()));
  }
  if (onShown) onShown(this);
  timer = std::make_unique<Ttimer>();
  timer->SetInterval(100);
  timer->SetOnTimer([this](Ttimer& tm) {
    tm.SetEnabled(false);
    if (memo && memo->Visible())
      memo->SetFocus();
    else if (ed->Visible())
      ed->SetFocus();
    else
      Invalidate();
    if (dlg && dlg->okbut) dlg->okbut->setEnabled(!fstart.empty());
  });
  timer->SetEnabled(true);
}

void Tinput::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (ftType != ftBoolean || button != TMouseButton::mbLeft) return;
  value = value == "yes" ? "no" : "yes";
  Invalidate();
}

void Tinput::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.FillRect(TRect{0, 0, Width(), Height()});
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = 0;
  if (ftType == ftBoolean) {
    TsymbolMark mark;
    if (symbolMark("Wingdings", value == "yes" ? 0xFE : 0xFD, mark)) {
      c.Font.Name = mark.face;
      c.Font.SetSize(osScreen().fontsize(15));
      c.Font.Color = value == "yes" ? 0x008000 : 0x000080;
      const TSize e = c.TextExtent(mark.text);
      c.TextOut((Width() - e.cx) / 2, (Height() - e.cy) / 2, mark.text);
    }
    return;
  }
  if (fontman) {
    if (ed->Visible()) fontman->CaptionL(c, ed, prompt);
    Tcontrol* second = ded ? static_cast<Tcontrol*>(ded) : percentSlider;
    if (second) {
      fontman->CaptionL(c, second, prompt2);
      if (!unitStr.empty()) fontman->CaptionR(c, second, unitStr);
    }
  }
}

bool Input(Tcontrol* owner, const std::string& caption, const std::string& prompt,
           std::string& text) {
  Tinput in(owner);
  return in.getstr(caption, prompt, text);
}

// ---------------------------------------------------------------------------
// TPopList2

TPopList2::TPopList2(Tcontrol* owner) : Tform(TWindowKind::wkNormal) {
  if (owner) {
    const TPoint p = owner->ClientToScreen({0, 0});
    t = TRect{p.x, p.y, p.x + owner->Width(), p.y + owner->Height()};
  }
  build();
}

TPopList2::TPopList2(int32_t x, int32_t y) : Tform(TWindowKind::wkNormal) {
  t = TRect{x, y, x, y};
  build();
}

void TPopList2::build() {
  initEditUnit();
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetColor(TColorRef(appState().dlgColour));
  lb = new TlistBox(this);
  lb->onClick = [this](Tcontrol&) { clickStep(); };
  KeyPreview = true;
  SetBounds(t.left, t.bottom, osScreen().gp(200), osScreen().gp(300));
  Resize();
}

void TPopList2::Resize() {
  Tform::Resize();
  if (lb) lb->SetBounds(0, osScreen().gp(16), Width(), std::max(0, Height() - osScreen().gp(16)));
}

bool TPopList2::execute() {
  if (totheright) SetBounds(t.right, t.top, Width(), Height());
  if (lb->Count() == 0) return false;
  const int32_t natural = lb->getNheight() + osScreen().gp(16);
  if (natural < Height()) SetBounds(Left(), Top(), Width(), natural);
  if (above) SetBounds(Left(), Top() - Height(), Width(), Height());
  lb->scrollToTop();
  if (onShown) Application().CallLater(0, [this] { onShown(this); });
  return ShowModal() == mrOk;
}

bool TPopList2::execute(Tcontrol* button) {
  if (button) {
    const TPoint p = button->ClientToScreen({0, 0});
    t = TRect{p.x, p.y, p.x + button->Width(), p.y + button->Height()};
  }
  return execute();
}

void TPopList2::clickStep() {
  if (lb->asCheckList()) {
    if (onCheckListClick) onCheckListClick(this);
    return;
  }
  SetModalResult(lb->ItemIndex() >= 0 ? mrOk : mrCancel);
}

void TPopList2::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  Tform::MouseMove(shift, x, y);
  SetCursor(x > Width() - osScreen().gp(16) && y < osScreen().gp(16) ? crHandPoint : crDefault);
}

void TPopList2::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tform::MouseUp(button, shift, x, y);
  if (x > Width() - osScreen().gp(16)) SetModalResult(lb->asCheckList() ? mrOk : mrCancel);
}

void TPopList2::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == VK_RETURN && ModalResult() == mrNone) {
    key = 0;
    SetModalResult(lb->asCheckList() || lb->ItemIndex() >= 0 ? mrOk : mrCancel);
    return;
  }
  Tform::KeyDown(key, shift);
}

void TPopList2::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = kHntBar;
  c.FillRect(TRect{0, 0, Width(), Height()});
  c.Pen.Color = 0xFFFFFF;
  osCanvas().drawCloseCross(c, TRect{0, 0, Width(), osScreen().gp(16)});
  if (!caption.empty()) {
    c.Brush.Style = bsClear;
    c.Font.Name = osScreen().fontname();
    c.Font.SetSize(osScreen().fontsize());
    c.Font.Color = 0xFFFFFF;
    c.TextOut(osScreen().gp(4), osScreen().gp(8) - c.TextHeight("Ag") / 2, caption);
  }
}

void done() {}

} // namespace korvane
