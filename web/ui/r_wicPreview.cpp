// The image preview.
#include "web/ui/r_wicPreview.h"

#include <cmath>

#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"

namespace korvane {

bool previewSize(int32_t w, int32_t h, int32_t& pw, int32_t& ph) {
  if (w <= 0 || h <= 0) return false;
  const double r = double(w) / h;
  if (h < w) {
    pw = 500;
    ph = int32_t(std::lround(500 / r));
  } else {
    pw = int32_t(std::lround(500 * r));
    ph = 500;
  }
  pw = std::max(1, pw);
  ph = std::max(1, ph);
  return true;
}

TpreviewImage::TpreviewImage() {
  withClose = true;
  okbut->SetVisible(false);
  cancelBut->SetVisible(false);
  SetCaption("preview");
}

TpreviewImage::~TpreviewImage() = default;

bool TpreviewImage::setFile(const std::string& filename, std::string& why) {
  fname = filename;
  picture.reset();
  TimageInfo info;
  int32_t pw = 0, ph = 0;
  if (!probeImage(filename, info) || !previewSize(info.width, info.height, pw, ph)) {
    why = osText().wd("utility", "The image cannot be shown") + ": " + filename;
    return false;
  }
  Twic wic(filename);
  if (wic.width() != info.width || wic.height() != info.height) {
    why = osText().wd("utility", "The image cannot be shown") + ": " + filename;
    return false;
  }
  auto bm = std::make_unique<Tbm24>();
  bm->setsize(pw, ph);
  bm->fillWhite();
  if (!wic.DrawExtract(*bm, TRect{0, 0, pw, ph}, TRect{0, 0, info.width, info.height})) {
    why = osText().wd("utility", "The image cannot be shown") + ": " + filename;
    return false;
  }
  picture = std::move(bm);
  box = TRect{1, osScreen().gp(20), pw + 1, ph + osScreen().gp(20)};
  SetBounds(Left(), Top(), box.right + 1, box.bottom + 1);
  return true;
}

void TpreviewImage::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  hit = closeBox.contains(x, y) ? 1 : 0;
  TmodalControl::MouseUp(button, shift, x, y);
}

void TpreviewImage::Paint(Tcanvas& canvas) {
  TmodalControl::Paint(canvas);
  if (picture) picture->Draw(&canvas, box.left, box.top);
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(0);
  const std::string shown =
      osScreen().shortenedFilename(canvas, Width() - osScreen().gp(24), fname);
  fontman->VCentredText(canvas, osScreen().gp(4), osScreen().gp(10), shown);
}

void previewImage(const std::string& filename) {
  TpreviewImage p;
  std::string why;
  if (!p.setFile(filename, why)) {
    errmsg(why);
    return;
  }
  p.execute(500, 400);
}

} // namespace korvane
