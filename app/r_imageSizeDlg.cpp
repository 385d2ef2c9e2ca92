// The image size dialog of the map export: TimagePage and its size texts.
#include "app/r_imageSizeDlg.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_edit.h"

namespace korvane {

namespace {
constexpr int32_t kImagePreviewW = 400; // preview width, pixels
constexpr int32_t kImageMinWidth = 50;  // widths up to this are ignored
} // namespace

std::string imageSizeMb(int32_t wid, int32_t hei) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f", double(wid) * double(hei) * 3 / 1048576.0);
  return buf; // "%.2f" of a double in the C locale, which this program never changes
}

TimagePage::TimagePage(Tcontrol* owner) : TZQcontrol(owner) {
  widedit = std::make_unique<Tedit>(this);
  widedit->onChange = [this](void*) { doClick(); };
  minibm = std::make_unique<Tbitmap>();
  minibm->SetPixelFormat(pf24bit);
  onResize = [this](Tcontrol&) { doResize(); };
  SetBounds(0, 0, 700, 300);
  doResize();
}

TimagePage::~TimagePage() {
  widedit.reset();
  minibm.reset();
  tbm.reset();
}

void TimagePage::doResize() {
  if (widedit) widedit->SetBounds(110, 8, 80, 20);
}

void TimagePage::doPreshow() {
  if (!sbm || sbm->Width() <= 0 || sbm->Height() <= 0) return;
  const int32_t mh =
      std::max(1, int32_t(std::lround(double(sbm->Height()) * kImagePreviewW / sbm->Width())));
  minibm->SetSize(kImagePreviewW, mh);
  minibm->Canvas().StretchDraw(TRect{0, 0, kImagePreviewW, mh}, *sbm);
  wid = sbm->Width();
  hei = sbm->Height();
  widedit->setText(std::to_string(wid));
  SetHeight(mh + 16);
  if (dlg && dlg->fwin == this) dlg->reSize(); // the form follows the page's new height
}

void TimagePage::doClick() {
  if (!sbm || sbm->Width() <= 0) return;
  const std::string t = widedit->Text();
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || v <= kImageMinWidth) return;
  wid = v;
  hei = int32_t(std::lround(double(sbm->Height()) * wid / sbm->Width()));
  Invalidate();
}

bool TimagePage::makeTarget() {
  if (wid <= 0 || hei <= 0) return false;
  tbm = std::make_unique<Tbitmap>();
  if (!tbm->SetSize(wid, hei)) {
    tbm.reset();
    seterr("an image of " + std::to_string(wid) + " x " + std::to_string(hei) +
           " pixels is too large for memory");
    return false;
  }
  if (onDraw) onDraw(*tbm);
  return true;
}

bool TimagePage::execute(int32_t screenx, int32_t screeny) {
  if (!sbm) return false;
  TZQdlg d;
  dlg = &d;
  d.onPreShow = [this](void*) { doPreshow(); };
  d.SetCaption(osText().wd("image", "Define extent of image"));
  const TModalResult result = screenx != 0
                                  ? d.showModal(TRect{screenx, screeny, screenx, screeny}, this)
                                  : d.showModal(this);
  dlg = nullptr;
  return result == mrOk && makeTarget();
}

std::string TimagePage::heightLine() const {
  return osText().wd("general", "height") + " = " + std::to_string(hei) + " " +
         osText().wd("general", "pixels");
}

std::string TimagePage::sizeLine() const {
  return osText().wd("image", "uncompressed size") + " = " + imageSizeMb(wid, hei) + " Mb";
}

void TimagePage::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(TRect{0, 0, Width(), Height()});
  const std::string label = osText().wd("image", "Width of image");
  fontman->CaptionL(canvas, widedit.get(), label);
  fontman->CaptionR(canvas, widedit.get(), osText().wd("general", "pixels"));
  if (minibm->Width() <= 100) return;
  canvas.Draw(Width() - minibm->Width() - 8, 8, *minibm);
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(appState().dlgFontColour);
  canvas.Brush.Style = bsClear;
  const int32_t x = widedit->Left() - canvas.TextWidth(label) - 8, y = widedit->Top() + 30;
  canvas.TextOut(x, y, heightLine());
  canvas.TextOut(x, y + 20, sizeLine());
}

} // namespace korvane
