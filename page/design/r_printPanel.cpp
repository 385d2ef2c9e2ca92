// The Page tab's print panel (see r_printPanel.h). Operations:
// construction, refreshDpi, reenter, doClick, takeTrim, print, Resize, Paint.
#include "page/design/r_printPanel.h"

#include <cmath>
#include <cstdio>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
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

// The printer's facts into `printer`; the box names the orientation the
// paper line shows, also without a printer (it stayed unticked beside
// "(landscape)").
void printPanelTakePrinter(TprinterInfo& printer, TcheckBox* landBox) {
  if (!TprintPanel::getPrinter) return;
  TprintPanel::getPrinter(printer);
  landBox->setchecked(printer.landscape);
}

} // namespace

TprintPanel::TprintPanel(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  copies = 1;
  dpi = settings().readInteger("preferences", "dpi", 200);
  printBut = new Tbutton(this);
  printBut->bold = true;
  printBut->setCaption(osText().wd("print", "Print"));
  editBut = new Tbutton(this);
  editBut->setCaption(osText().wd("print", "Change or edit printer"));
  landBox = new TcheckBox(this);
  landBox->setcaption(osText().wd("print", "Landscape orientation"));
  printPanelTakePrinter(printer, landBox);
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
  SetBounds(Left(), Top(), Width(), osScreen().gp(266));
}

TprintPanel::~TprintPanel() = default;

void TprintPanel::refreshDpi() {
  if (!si) return;
  printer = TprinterInfo{};
  // The box shows the orientation the paper text names, however the
  // printer was turned since (the page turns it to itself before printing).
  printPanelTakePrinter(printer, landBox);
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
    allBut->setCaption(osText().wd("page", "Select all"));
    allBut->setEnabled(false);
    noneBut = new Tbutton(this);
    noneBut->setCaption(osText().wd("page", "De-select all"));
    allBut->onClick = [this](void*) { doClick(allBut); };
    noneBut->onClick = [this](void*) { doClick(noneBut); };
    posterPanel->allBut = allBut;
    posterPanel->noneBut = noneBut;
    posterPanel->printBut = printBut;
  }
  const int32_t before = Height();
  if (fposterMode) {
    SetBounds(Left(), Top(), Width(), osScreen().gp(260) + posterPanel->Height());
    if (furniture) {
      trimEdit->setText(osNumbers().DoubleToStrUK(furniture->trimMM, 2));
      overLapEdit->setText(osNumbers().DoubleToStrUK(furniture->overlapMM, 2));
      posterPanel->trim = furniture->trimMM;
      posterPanel->overlap = furniture->overlapMM;
    }
    posterPanel->paperWidth = printer.paperWidth;
    posterPanel->paperHeight = printer.paperHeight;
  } else {
    SetBounds(Left(), Top(), Width(), osScreen().gp(206));
    printBut->setCaption(osText().wd("page", "Print"));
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
  const bool number = osNumbers().StrToDouble(osText().Trim(edit->text()), v) && std::isfinite(v);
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
  lastMessage = number ? why : osText().wd("print", "not a number") + ": " + edit->text();
  yo(lastMessage);
  edit->setText(
      osNumbers().DoubleToStrUK(edit == trimEdit ? furniture->trimMM : furniture->overlapMM, 2));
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
    if (printer.name.empty()) {
      // Nothing to change: said, where the button opened nothing.
      lastMessage = osText().wd("print", "No printer is set up") +
                    ": add a print queue to CUPS (lpadmin, or the desktop's printer settings), "
                    "then open this section again";
      yo(lastMessage);
    } else if (setUpPrinter && setUpPrinter()) {
      printPanelTakePrinter(printer, landBox);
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
    why = osText().wd("print", "no printer");
  } else {
    Tprogress busy(osText().wd("general", "printing"));
    ok = fposterMode ? posterPanel->printSelected(copies, dpi, printer.dpi, sendJob, why)
                     : printPageJobs(*furniture, nullptr, copies, dpi, printer.dpi,
                                     printer.paperWidth, printer.paperHeight, sendJob, why);
  }
  log(ok ? "page printed" : "page not printed: " + why);
  if (ok) return true;
  lastMessage = osText().wd("print", "The page was not printed") + ": " + why;
  yo(lastMessage);
  return false;
}

void TprintPanel::Resize() {
  TZQcontrol::Resize();
  const int32_t w = Width();
  editBut->SetBounds(osScreen().gp(4), osScreen().gp(86), editBut->Width(), osScreen().gp(20));
  landBox->SetBounds(osScreen().gp(4), osScreen().gp(110), w - osScreen().gp(8), osScreen().gp(16));
  dpiBox->SetBounds(osScreen().gp(80), osScreen().gp(130), osScreen().gp(50), osScreen().gp(20));
  copiesBox->SetBounds(osScreen().gp(80), osScreen().gp(154), osScreen().gp(50), osScreen().gp(20));
  if (copiesBox->getIndex() < 0) copiesBox->setIndex(0);
  for (Tcontrol* c : {static_cast<Tcontrol*>(trimEdit), static_cast<Tcontrol*>(overLapEdit)})
    c->SetVisible(fposterMode);
  if (posterPanel) {
    posterPanel->SetVisible(fposterMode);
    allBut->SetVisible(fposterMode);
    noneBut->SetVisible(fposterMode);
  }
  if (fposterMode) {
    trimEdit->SetBounds(osScreen().gp(180), osScreen().gp(178), osScreen().gp(45),
                        osScreen().gp(20));
    overLapEdit->SetBounds(osScreen().gp(180), osScreen().gp(202), osScreen().gp(45),
                           osScreen().gp(20));
    posterPanel->SetBounds(0, osScreen().gp(226), w, posterPanel->Height());
    const int32_t y = posterPanel->Top() + posterPanel->Height() + osScreen().gp(4);
    allBut->SetBounds(osScreen().gp(4), y, allBut->Width(), osScreen().gp(20));
    noneBut->SetBounds(allBut->Left() + allBut->Width() + osScreen().gp(4), y, noneBut->Width(),
                       osScreen().gp(20));
    printBut->SetBounds(w - osScreen().gp(4) - printBut->Width(), y, printBut->Width(),
                        osScreen().gp(20));
  } else {
    printBut->SetBounds(w - osScreen().gp(4) - printBut->Width(), osScreen().gp(178),
                        printBut->Width(), osScreen().gp(20));
  }
}

void TprintPanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = 0;
  fontman->CaptionL(canvas, copiesBox, osText().wd("print", "copies"));
  fontman->CaptionL(canvas, dpiBox, osText().wd("print", "quality"));
  fontman->CaptionR(canvas, dpiBox, osText().wd("print", "dpi"));
  if (fposterMode) {
    fontman->CaptionL(canvas, trimEdit, osText().wd("print", "maximum edge trim"));
    fontman->CaptionR(canvas, trimEdit, "mm");
    fontman->CaptionL(canvas, overLapEdit, osText().wd("print", "minimum overlap"));
    fontman->CaptionR(canvas, overLapEdit, "mm");
  }
  canvas.Font.Color = kPrintBlue;
  const int32_t x = osScreen().gp(4);
  int32_t y = osScreen().gp(4);
  const std::string name = printer.name.empty() ? osText().wd("print", "no printer") : printer.name;
  fontman->TopTextOut(canvas, x, y, name);
  y += osScreen().gp(16);
  fontman->TopTextOut(canvas, x, y, osText().wd("print", "paper") + ": " + printer.paperName);
  y += osScreen().gp(16);
  fontman->TopTextOut(canvas, x, y,
                      printer.sizeText + ", " + osText().wd("print", "up to") + " " +
                          std::to_string(int32_t(std::lround(printer.dpi))) + "dpi");
  y += osScreen().gp(16);
  const double mb = root ? printImageMegabytes(root->fwidth, root->fheight, dpi) : 0;
  fontman->TopTextOut(canvas, x, y,
                      osText().wd("print", "image size") + ": " + osNumbers().DoubleToStr(mb, 2) +
                          "Mb");
  if (fposterMode) {
    y += osScreen().gp(16);
    canvas.Font.Color = kPrintRed;
    fontman->TopTextOut(canvas, x, y, osText().wd("print", "Paper smaller than page"));
  }
  canvas.Pen.Color = kPrintGrey;
  canvas.MoveTo(0, Height() - 1);
  canvas.LineTo(Width(), Height() - 1);
}

} // namespace korvane
