// The Page tab's save panel (see r_pageSavePanel.h). Operations:
// construction, Resize, updatesize, doClick, saveTo, Paint.
#include "page/design/r_pageSavePanel.h"

#include <charconv>
#include <cmath>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_progress.h"
#include "graphics/r_Font.h"
#include "page/model/r_furniture.h"
#include "page/model/r_pageOutput.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

constexpr int32_t kPageSaveBlue = 0xFF0000; // 0x00BBGGRR
constexpr int32_t kPageSaveDefaultWidth = 3000;

struct TpageSaveRow {
  const char* caption;
  int32_t id;
  const char* extension;
};

constexpr TpageSaveRow kPageSaveRows[] = {
    {"Save to PDF file", pageSave_pdf, ".pdf"},
    {"Save to BMP file", pageSave_bmp, ".bmp"},
    {"Save to TIF file", pageSave_tif, ".tif"},
    {"Save to JPG file", pageSave_jpg, ".jpg"},
    {"Save to \"Avenza\" compatible zip file", pageSave_zip, ".zip"}};

// A whole number of at least 1 that fits 31 bits; 0 for any other text.
int32_t pageSaveWidth(const std::string& text) {
  const std::string t = osText().Trim(text);
  int32_t v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || v < 1) return 0;
  return v;
}

// A finite number, or false.
bool pageSaveNumber(const std::string& text, double& v) {
  return osNumbers().StrToDouble(osText().Trim(text), v) && std::isfinite(v);
}

} // namespace

TpageSavePanel::TpageSavePanel(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  widthBox = new Tedit(this);
  widthBox->numeric = edit_cardinal;
  dpiBox = new Tedit(this);
  saveMenu = new Tsidemenu(this);
  for (const TpageSaveRow& r : kPageSaveRows) saveMenu->add(osText().wd("print", r.caption), r.id);
  widthBox->onChange = [this](void*) { doClick(widthBox); };
  dpiBox->onChange = [this](void*) { doClick(dpiBox); };
  saveMenu->onClick = [this](Tcontrol*) { doClick(saveMenu); };
  imageWidth = settings().readInteger("preferences", "image width", kPageSaveDefaultWidth);
  if (imageWidth <= 50) imageWidth = kPageSaveDefaultWidth;
  widthBox->setText(std::to_string(imageWidth));
  SetBounds(Left(), Top(), Width(), osScreen().gp(90) + saveMenu->naturalHeight());
}

TpageSavePanel::~TpageSavePanel() = default;

void TpageSavePanel::Resize() {
  TZQcontrol::Resize();
  const int32_t x = Width() / 2;
  widthBox->SetBounds(x, osScreen().gp(8), osScreen().gp(50), osScreen().gp(20));
  dpiBox->SetBounds(x, osScreen().gp(8 + 24), osScreen().gp(50), osScreen().gp(20));
  saveMenu->SetBounds(0, osScreen().gp(8 + 24 + 58), Width(), saveMenu->naturalHeight());
  updatesize(this);
}

void TpageSavePanel::updatesize(void* sender) {
  if (!root) return;
  const double W = root->fwidth, H = root->fheight;
  const int32_t width = pageSaveWidth(widthBox->text());
  imageWidth = width;
  const bool number = width >= 1 && W > 0 && H > 0 && std::isfinite(W) && std::isfinite(H);
  for (const TpageSaveRow& r : kPageSaveRows) saveMenu->enable(r.id, number);
  if (!number) {
    heightText.clear();
    sizeText.clear();
    dpiBox->setText("300");
  } else {
    if (sender == dpiBox) {
      double dpi = 0;
      if (!pageSaveNumber(dpiBox->text(), dpi) || !(dpi > 0)) return;
    } else {
      dpiBox->setText(std::to_string(int64_t(std::lround(width / (W / 25.4)))));
    }
    imageHeight = int32_t(std::clamp(std::nearbyint(width * H / W), 0.0, 2147483647.0));
    heightText = std::to_string(imageHeight) + " " + osText().wd("print", "pixels");
    const double mb = double(width) * double(imageHeight) * 3 / 1048576;
    sizeText =
        osText().wd("print", "uncompressed size") + ": " + osNumbers().DoubleToStr(mb, 2) + " Mb";
  }
  Invalidate();
}

void TpageSavePanel::doClick(void* sender) {
  setproc("doClick");
  if (sender == widthBox || sender == dpiBox) lastMessage.clear();
  if (sender == widthBox) {
    updatesize(widthBox);
  } else if (sender == dpiBox) {
    double dpi = 0;
    if (!root || !dpiBox->Focused() || !pageSaveNumber(dpiBox->text(), dpi)) return setproc("");
    if (dpi >= 60 && dpi <= 600) {
      const int32_t width = int32_t(std::lround(root->fwidth / 25.4 * dpi));
      widthBox->setText(std::to_string(width));
      updatesize(dpiBox);
    } else if (dpi > 600) {
      lastMessage = osText().wd("print", "dpi must be in the range 60-600");
      yo(lastMessage);
    }
  } else if (sender == saveMenu) {
    const int32_t type = int32_t(saveMenu->id());
    if (furniture) furniture->UpdateMapViews();
    Tpick p;
    if (imageWidth >= 1 && p.Save(saveMenu, "saveimage", type) && !p.filename().empty()) {
      std::string file = p.filename();
      for (const TpageSaveRow& r : kPageSaveRows)
        if (r.id == type && osFileTypes().getFileType(file) != type) file += r.extension;
      settings().writeInteger("preferences", "image width", imageWidth);
      saveTo(type, file);
    }
    saveMenu->clearSel();
  }
  setproc("");
}

bool TpageSavePanel::saveTo(int32_t fileType, const std::string& file) {
  lastMessage.clear();
  if (!furniture || !root || imageWidth < 1) {
    lastMessage = "no page to save";
    return false;
  }
  TpageSaveRequest rq;
  rq.fileType = fileType;
  rq.filename = file;
  rq.width = imageWidth;
  if (fileType == pageSave_pdf)
    readPdfCorrection(osFiles().basedir() + "PDFcorrection.txt", rq.shiftLeftMM, rq.shiftTopMM);
  std::string why;
  bool ok = false;
  {
    Tprogress busy(osText().wd("general", "saving"));
    ok = savePage(*furniture, rq, why);
  }
  log(ok ? "page saved " + file : "page not saved " + file + ": " + why);
  if (ok) return true;
  lastMessage = osText().wd("general", "cannot write") + " " + file + ": " + why;
  yo(lastMessage);
  return false;
}

void TpageSavePanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Color = appState().dlgColour;
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = 0;
  fontman->CaptionL(canvas, widthBox, osText().wd("print", "image width"));
  fontman->CaptionR(canvas, widthBox, osText().wd("print", "pixels"));
  fontman->CaptionL(canvas, dpiBox, osText().wd("print", "dpi"));
  canvas.Font.Color = kPageSaveBlue;
  const int32_t y = osScreen().gp(56), x = widthBox->Left();
  const std::string label = osText().wd("print", "image height") + ":  ";
  fontman->TopTextOut(canvas, x - canvas.TextWidth(label), y, label);
  fontman->TopTextOut(canvas, x, y, heightText);
  fontman->TopTextOut(canvas, osScreen().gp(4), y + osScreen().gp(16), sizeText);
}

} // namespace korvane
