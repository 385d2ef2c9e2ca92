// The Page tab's print panel (see r_printPanel.h). Operations:
// construction, refreshDpi, reenter, doClick, takeTrim, print, Resize, Paint.
#include "page/design/r_printPanel.h"

#include <cmath>
#include <cstdio>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "foundation/r_progress.h"
#include "graphics/r_Font.h"
#include "page/design/r_furniturePages.h"
#include "page/design/r_posterPanel.h"
#include "page/model/r_furniture.h"
#include "page/model/r_pageOutput.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

std::function<bool(TprinterInfo& info)> TprintPanel::getPrinter;
std::function<void(bool landscape)> TprintPanel::setLandscape;
std::function<bool()> TprintPanel::setUpPrinter;
std::function<bool(const std::string& pdf, std::string& why)> TprintPanel::sendJob;

namespace {

constexpr int32_t kPrintBlue = 0xFF0000, kPrintRed = 0x0000FF, kPrintGrey = 0x808080;

} // namespace

TprintPanel::TprintPanel(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  copies = 1;
  dpi = settings().readInteger("preferences", "dpi", 200);
  printBut = new Tbutton(this);
  printBut->bold = true;
  printBut->setCaption(os.wd("print", "Print"));
  editBut = new Tbutton(this);
  editBut->setCaption(os.wd("print", "Change or edit printer"));
  landBox = new TcheckBox(this);
  landBox->setcaption(os.wd("print", "Landscape orientation"));
  if (getPrinter && getPrinter(printer)) landBox->setchecked(printer.landscape);
  copiesBox = new TcomboBox(this);
  for (int32_t i = 1; i <= 20; ++i) copiesBox->add(std::to_string(i), i);
  dpiBox = new TcomboBox(this);
  trimEdit = new Tedit(this);
  overLapEdit = new Tedit(this);
  for (Tedit* e : {trimEdit, overLapEdit}) {
    e->delay = 500;
    e->onChange = [this, e](void*) { doClick(e); };
  }
  printBut->onClick = [this](void*) { doClick(printBut); };
  editBut->onClick = [this](void*) { doClick(editBut); };
  landBox->onClick = [this](void*) { doClick(landBox); };
  copiesBox->onClick = [this](void*) { doClick(copiesBox); };
  dpiBox->onClick = [this](void*) { doClick(dpiBox); };
  SetBounds(Left(), Top(), Width(), os.gp(266));
}

TprintPanel::~TprintPanel() = default;

void TprintPanel::refreshDpi() {
  if (!si) return;
  printer = TprinterInfo{};
  // The box shows the orientation the paper text names, however the
  // printer was turned since (the page turns it to itself before printing).
  if (getPrinter && getPrinter(printer)) landBox->setchecked(printer.landscape);
  dpiBox->Clear();
  for (int32_t q : printQualities(printer.dpi)) dpiBox->add(std::to_string(q), q);
  dpi = printQuality(printer.dpi, dpi);
  dpiBox->setselid(dpi);
  const double W = root ? root->fwidth : 0, H = root ? root->fheight : 0;
  fposterMode = root && printPosterMode(W, H, printer.paperWidth, printer.paperHeight);
  if (fposterMode && !posterPanel) {
    posterPanel = new TposterPanel(this);
    posterPanel->furniture = furniture;
    posterPanel->root = root;
    allBut = new Tbutton(this);
    allBut->setCaption(os.wd("page", "Select all"));
    allBut->setEnabled(false);
    noneBut = new Tbutton(this);
    noneBut->setCaption(os.wd("page", "De-select all"));
    allBut->onClick = [this](void*) { doClick(allBut); };
    noneBut->onClick = [this](void*) { doClick(noneBut); };
    posterPanel->allBut = allBut;
    posterPanel->noneBut = noneBut;
    posterPanel->printBut = printBut;
  }
  const int32_t before = Height();
  if (fposterMode) {
    SetBounds(Left(), Top(), Width(), os.gp(260) + posterPanel->Height());
    if (furniture) {
      trimEdit->setText(os.DoubleToStrUK(furniture->trimMM, 2));
      overLapEdit->setText(os.DoubleToStrUK(furniture->overlapMM, 2));
      posterPanel->trim = furniture->trimMM;
      posterPanel->overlap = furniture->overlapMM;
    }
    posterPanel->paperWidth = printer.paperWidth;
    posterPanel->paperHeight = printer.paperHeight;
  } else {
    SetBounds(Left(), Top(), Width(), os.gp(206));
    printBut->setCaption(os.wd("page", "Print"));
    printBut->setEnabled(true);
  }
  Resize();
  if (fposterMode) posterPanel->update();
  if (Height() != before) {
    si->fheight = si->capHt + Height();
    si->doChangeHeight(this);
  }
  logPlaces();
  Invalidate();
}

void TprintPanel::logPlaces() {
  pageLogPlaces("page print ",
                {{"copies box", copiesBox}, {"dpi box", dpiBox}, {"button", printBut}});
  if (!fposterMode) return;
  log(pageControlPlace("page poster panel", posterPanel));
  for (size_t i = 0; i < posterPanel->boxes.size(); ++i) {
    const TRect& r = posterPanel->boxes[i];
    log("page poster sheet " + std::to_string(i + 1) + " " + std::to_string(r.left) + " " +
        std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
        std::to_string(r.bottom - r.top));
    const paneRec part = posterPanel->pd.getItem(int32_t(i));
    char mm[120];
    std::snprintf(mm, sizeof mm, "page poster part %zu %.4f %.4f %.4f %.4f", i + 1, part.left2,
                  part.bottom2, part.right2, part.top2);
    log(mm);
  }
}

void TprintPanel::reenter() {
  refreshDpi();
}

void TprintPanel::takeTrim(Tedit* edit) {
  if (!furniture) return;
  double v = 0;
  const bool number = os.StrToDouble(os.Trim(edit->text()), v) && std::isfinite(v);
  const double trim = edit == trimEdit ? v : furniture->trimMM;
  const double overlap = edit == overLapEdit ? v : furniture->overlapMM;
  std::string why;
  const double W = root ? root->fwidth : 0, H = root ? root->fheight : 0;
  if (number &&
      posterSettingsValid(trim, overlap, W, H, printer.paperWidth, printer.paperHeight, why)) {
    furniture->trimMM = trim;
    furniture->overlapMM = overlap;
    refreshDpi();
    return;
  }
  // Refused as typed: the last good value comes back.
  lastMessage = number ? why : os.wd("print", "not a number") + ": " + edit->text();
  yo(lastMessage);
  edit->setText(os.DoubleToStrUK(edit == trimEdit ? furniture->trimMM : furniture->overlapMM, 2));
}

void TprintPanel::doClick(void* sender) {
  setproc("doClick");
  lastMessage.clear();
  if (sender == landBox) {
    if (setLandscape) setLandscape(landBox->checked());
    refreshDpi();
  } else if (sender == trimEdit || sender == overLapEdit) {
    takeTrim(static_cast<Tedit*>(sender));
  } else if (sender == editBut) {
    if (setUpPrinter && setUpPrinter()) {
      if (getPrinter && getPrinter(printer)) landBox->setchecked(printer.landscape);
      refreshDpi();
    }
  } else if (sender == copiesBox) {
    copies = std::max(1, copiesBox->getselId());
    log("page print copies " + std::to_string(copies));
  } else if (sender == dpiBox) {
    if (dpiBox->getselId() > 0) dpi = dpiBox->getselId();
    log("page print quality " + std::to_string(dpi));
    Invalidate();
  } else if (sender == allBut && posterPanel) {
    posterPanel->selectAll();
  } else if (sender == noneBut && posterPanel) {
    posterPanel->deselectAll();
  } else if (sender == printBut) {
    print();
  }
  setproc("");
}

bool TprintPanel::print() {
  settings().writeInteger("preferences", "dpi", dpi);
  std::string why;
  bool ok = false;
  if (!furniture || !root || !sendJob || printer.name.empty()) {
    why = os.wd("print", "no printer");
  } else {
    Tprogress busy(os.wd("general", "printing"));
    ok = fposterMode ? posterPanel->printSelected(copies, dpi, printer.dpi, sendJob, why)
                     : printPageJobs(*furniture, nullptr, copies, dpi, printer.dpi,
                                     printer.paperWidth, printer.paperHeight, sendJob, why);
  }
  log(ok ? "page printed" : "page not printed: " + why);
  if (ok) return true;
  lastMessage = os.wd("print", "The page was not printed") + ": " + why;
  yo(lastMessage);
  return false;
}

void TprintPanel::Resize() {
  TZQcontrol::Resize();
  const int32_t w = Width();
  editBut->SetBounds(os.gp(4), os.gp(86), editBut->Width(), os.gp(20));
  landBox->SetBounds(os.gp(4), os.gp(110), w - os.gp(8), os.gp(16));
  dpiBox->SetBounds(os.gp(80), os.gp(130), os.gp(50), os.gp(20));
  copiesBox->SetBounds(os.gp(80), os.gp(154), os.gp(50), os.gp(20));
  if (copiesBox->getIndex() < 0) copiesBox->setIndex(0);
  for (Tcontrol* c : {static_cast<Tcontrol*>(trimEdit), static_cast<Tcontrol*>(overLapEdit)})
    c->SetVisible(fposterMode);
  if (posterPanel) {
    posterPanel->SetVisible(fposterMode);
    allBut->SetVisible(fposterMode);
    noneBut->SetVisible(fposterMode);
  }
  if (fposterMode) {
    trimEdit->SetBounds(os.gp(180), os.gp(178), os.gp(45), os.gp(20));
    overLapEdit->SetBounds(os.gp(180), os.gp(202), os.gp(45), os.gp(20));
    posterPanel->SetBounds(0, os.gp(226), w, posterPanel->Height());
    const int32_t y = posterPanel->Top() + posterPanel->Height() + os.gp(4);
    allBut->SetBounds(os.gp(4), y, allBut->Width(), os.gp(20));
    noneBut->SetBounds(allBut->Left() + allBut->Width() + os.gp(4), y, noneBut->Width(), os.gp(20));
    printBut->SetBounds(w - os.gp(4) - printBut->Width(), y, printBut->Width(), os.gp(20));
  } else {
    printBut->SetBounds(w - os.gp(4) - printBut->Width(), os.gp(178), printBut->Width(), os.gp(20));
  }
}

void TprintPanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Font.SetSize(os.fontsize());
  canvas.Font.Color = 0;
  fontman->CaptionL(canvas, copiesBox, os.wd("print", "copies"));
  fontman->CaptionL(canvas, dpiBox, os.wd("print", "quality"));
  fontman->CaptionR(canvas, dpiBox, os.wd("print", "dpi"));
  if (fposterMode) {
    fontman->CaptionL(canvas, trimEdit, os.wd("print", "maximum edge trim"));
    fontman->CaptionR(canvas, trimEdit, "mm");
    fontman->CaptionL(canvas, overLapEdit, os.wd("print", "minimum overlap"));
    fontman->CaptionR(canvas, overLapEdit, "mm");
  }
  canvas.Font.Color = kPrintBlue;
  const int32_t x = os.gp(4);
  int32_t y = os.gp(4);
  const std::string name = printer.name.empty() ? os.wd("print", "no printer") : printer.name;
  fontman->TopTextOut(canvas, x, y, name);
  y += os.gp(16);
  fontman->TopTextOut(canvas, x, y, os.wd("print", "paper") + ": " + printer.paperName);
  y += os.gp(16);
  fontman->TopTextOut(canvas, x, y,
                      printer.sizeText + ", " + os.wd("print", "up to") + " " +
                          std::to_string(int32_t(std::lround(printer.dpi))) + "dpi");
  y += os.gp(16);
  const double mb = root ? printImageMegabytes(root->fwidth, root->fheight, dpi) : 0;
  fontman->TopTextOut(canvas, x, y,
                      os.wd("print", "image size") + ": " + os.DoubleToStr(mb, 2) + "Mb");
  if (fposterMode) {
    y += os.gp(16);
    canvas.Font.Color = kPrintRed;
    fontman->TopTextOut(canvas, x, y, os.wd("print", "Paper smaller than page"));
  }
  canvas.Pen.Color = kPrintGrey;
  canvas.MoveTo(0, Height() - 1);
  canvas.LineTo(Width(), Height() - 1);
}

} // namespace korvane
