// TsizeOptions: the factor's range test, the target names, resizing one
// image or a batch, layout and painting.
#include "utilities/bitmap/r_sizeOptions.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "graphics/r_Font.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "raster/r_imageMan.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick.h"
#include "utilities/bitmap/r_bitmapPanel.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

constexpr int32_t kFormatsSO[3] = {file_tif, file_jpeg, file_bmp};

} // namespace

TsizeOptions::TsizeOptions(Tcontrol* owner) : TZQcontrol(owner) {
  SetColor(TColorRef(appState().dlgColour));
  SetBounds(0, 0, osScreen().gp(400), osScreen().gp(180));
  multedit = new Tedit(this);
  multedit->setText(osNumbers().DoubleToStr(1, 4));
  multedit->onChange = [this](void*) { doClick(multedit); };
  formatBox = new TlistBox(this);
  for (int32_t t : kFormatsSO) formatBox->Add(osFileTypes().fileDescription(t));
  formatBox->SetItemIndex(0);
  auto button = [this](const char* caption, bool enabled) {
    auto* b = new Tbutton(this);
    b->setCaption(osText().wd("general", caption));
    b->setEnabled(enabled);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  dirBut = button("Choose target directory", true);
  saveBut = button("Save as", false);
  okBut = button("OK", false);
  cancelBut = button("Cancel", true);
  doResize();
}

TsizeOptions::~TsizeOptions() = default;

void TsizeOptions::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void TsizeOptions::finishLater() {
  TZQevent event = onFinish;
  void* self = this;
  if (event) os.delay(10, [event, self](TzqObject*) { event(self); });
}

void TsizeOptions::setSource(const std::string& folder, const std::vector<std::string>& names) {
  files = names;
  sourcedir = targetdir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  fname = names.size() == 1 ? sourcedir + names[0] : std::string();
  saveBut->SetVisible(names.size() == 1);
  dirBut->SetVisible(names.size() > 1);
  okBut->SetVisible(names.size() > 1);
  doResize();
  Invalidate();
}

int32_t TsizeOptions::format() const {
  const int32_t i = formatBox ? formatBox->ItemIndex() : 0;
  return kFormatsSO[std::clamp(i, 0, 2)];
}

std::string TsizeOptions::targetFor(const std::string& source, const std::string& chosen) const {
  const std::string ext = osFileTypes().getEXT(format());
  const size_t slash = source.find_last_of('/');
  const std::string stem =
      imageStem(slash == std::string::npos ? source : source.substr(slash + 1));
  std::string target = fname.empty() ? targetdir + stem + "." + ext : chosen;
  if (target == source)
    target = (fname.empty() ? targetdir + stem : imageStem(source)) + "(1)." + ext;
  return target;
}

bool TsizeOptions::resizeOne(const std::string& source, const std::string& target,
                             std::string& why) {
  TimageMan& man = imageManGet();
  int32_t k = man.find(source);
  int32_t depth = 24;
  bool ok = false;
  if (k >= 0 && man.getItem(k)) {
    depth = int32_t(man.getItem(k)->depth);
    ok = depth == 1 || depth == 8 || depth == 24;
  } else {
    ok = recognised(source);
    depth = lastDepth ? lastDepth : 24;
  }
  if (!ok) {
    why = std::to_string(depth) + " bit depth images not supported";
    return false;
  }
  const bool opened = k < 0;
  if (opened) k = man.add(source);
  TimageOb* ob = k >= 0 ? man.getItem(k) : nullptr;
  if (!ob) {
    why = "\"" + source + "\" cannot be read";
    return false;
  }
  std::unique_ptr<Tbitmap> bm;
  ok = man.resize(bm, f, *ob) && bm;
  if (!ok) why = "\"" + source + "\" could not be resized by " + osNumbers().DoubleToString(f, 4);
  if (ok && !BMsave(*bm, target)) {
    why = "\"" + target + "\" could not be written";
    ok = false;
  }
  if (ok && !MakeWorldFile(target, bm->Width(), bm->Height(), ob->x1, ob->y1, ob->mp / f)) {
    why = "the world file of \"" + target + "\" could not be written: " + imageFileError();
    ok = false;
  }
  if (opened) man.delete_(ob);
  return ok;
}

std::vector<std::string> TsizeOptions::resizeAll() {
  std::vector<std::string> failed;
  for (const std::string& name : files) {
    const std::string source = sourcedir + name;
    std::string why;
    if (!resizeOne(source, targetFor(source, std::string()), why)) {
      failed.push_back(source + (why.empty() ? std::string() : ": " + why));
      log("resize failed: " + failed.back());
    }
  }
  return failed;
}

void TsizeOptions::doClick(void* sender) {
  if (!sender) return;
  if (sender == multedit) {
    double v = 0;
    const bool number = osNumbers().StrToDouble(multedit->text(), v) && std::isfinite(v);
    // A single image from above 0.01 up to 5 (the image manager's range);
    // a batch only reduces.
    const bool single = !fname.empty();
    const bool inRange = number && v > 0.01 && (single ? v <= 5 : v < 1);
    (single ? saveBut : okBut)->setEnabled(inRange);
    if (inRange) f = v;
    return;
  }
  if (sender == saveBut) {
    Tpick p(this);
    p.defaultPrefix = osFiles().ExtractFilePrefix(fname);
    if (!p.Save(ClientToScreen(TPoint{0, 0}).x, ClientToScreen(TPoint{0, 0}).y, "raster",
                format()) ||
        p.filename().empty())
      return;
    std::string why;
    bool ok = false;
    {
      Tprogress busy(osText().wd("utility", "processing"));
      ok = resizeOne(fname, targetFor(fname, p.filename()), why);
    }
    if (!ok) {
      message(why);
      return;
    }
    done();
    finishLater();
    return;
  }
  if (sender == dirBut) {
    Tpick p(this);
    if (p.chooseDir(ClientToScreen(TPoint{0, 0}).x, ClientToScreen(TPoint{0, 0}).y, "raster",
                    format()) &&
        !p.path().empty()) {
      targetdir = p.path();
      if (targetdir.back() != '/') targetdir += '/';
      Invalidate();
    }
    return;
  }
  if (sender == okBut) {
    std::vector<std::string> failed;
    {
      Tprogress busy(osText().wd("utility", "processing"));
      failed = resizeAll();
    }
    if (failed.empty()) {
      done();
    } else {
      std::string text = osText().wd("utility", "These images could not be resized:");
      for (const std::string& f : failed) text += "\n" + f;
      message(text);
    }
    finishLater();
    return;
  }
  if (sender == cancelBut) finishLater();
}

void TsizeOptions::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TsizeOptions::doResize() {
  if (!cancelBut) return;
  const int32_t w = ClientWidth(), h = ClientHeight();
  multedit->SetBounds(osScreen().gp(180), osScreen().gp(4), osScreen().gp(80), osScreen().gp(20));
  formatBox->SetBounds(osScreen().gp(8), osScreen().gp(48),
                       std::max(osScreen().gp(40), w - osScreen().gp(16)), osScreen().gp(60));
  const int32_t by = osScreen().gp(48) + osScreen().gp(60) + osScreen().gp(4);
  dirBut->SetBounds(osScreen().gp(8), by, osScreen().gp(160), osScreen().gp(20));
  saveBut->SetBounds(osScreen().gp(8), by, osScreen().gp(80), osScreen().gp(20));
  const bool batch = okBut->Visible();
  int32_t right = w - osScreen().gp(batch ? 8 : 4);
  if (batch) {
    okBut->SetBounds(right - osScreen().gp(50), h - osScreen().gp(24), osScreen().gp(50),
                     osScreen().gp(20));
    right -= osScreen().gp(54);
  }
  cancelBut->SetBounds(right - osScreen().gp(60), h - osScreen().gp(24), osScreen().gp(60),
                       osScreen().gp(20));
}

void TsizeOptions::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(ClientRect());
  fontman->CaptionL(canvas, multedit, osText().wd("utility", "multiply dimensions by"));
  fontman->CaptionT(canvas, formatBox, osText().wd("utility", "target file format"));
  if (dirBut->Visible()) {
    canvas.Font.Color = clBlue;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(osScreen().gp(8), dirBut->Top() + dirBut->Height() + osScreen().gp(4),
                   targetdir);
  }
}

} // namespace korvane
