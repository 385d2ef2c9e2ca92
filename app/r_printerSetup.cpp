// The printer set-up dialog over the printer object.
#include "app/r_printerSetup.h"

#include <string>
#include <vector>

#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "page/output/r_print.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"

namespace korvane {

namespace {

Tform* shownSetup = nullptr;

class TprinterSetupForm : public Tform {
public:
  explicit TprinterSetupForm(TPrint& p) : Tform(TWindowKind::wkNormal), print(p) {
    SetCaption(osText().wd("print", "Printer set-up"));
    SetColor(0xF0F0F0);
    printerBox = new TcomboBox(this);
    paperBox = new TcomboBox(this);
    dpiBox = new TcomboBox(this);
    landBox = new TcheckBox(this);
    landBox->setcaption(osText().wd("print", "Landscape orientation"));
    okBut = new Tbutton(this);
    okBut->setCaption(osText().wd("general", "OK"));
    cancelBut = new Tbutton(this);
    cancelBut->setCaption(osText().wd("general", "Cancel"));
    names = print.printerNames();
    const std::string current = print.getPrinterName();
    for (size_t i = 0; i < names.size(); i++) printerBox->add(names[i], int32_t(i) + 1);
    for (size_t i = 0; i < names.size(); i++)
      if (names[i] == current) printerBox->setselid(int32_t(i) + 1);
    if (printerBox->getselId() < 1 && !names.empty()) printerBox->setselid(1);
    landBox->setchecked(print.landscape);
    printerBox->onClick = [this](void*) { choosePrinter(); };
    okBut->onClick = [this](void*) { confirm(); };
    DefaultButton = okBut;
    cancelBut->onClick = [this](void*) { SetModalResult(mrCancel); };
    const int32_t w = osScreen().gp(360), h = osScreen().gp(230);
    SetBounds((Screen().Width() - w) / 2, (Screen().Height() - h) / 3, w, h);
    const int32_t left = osScreen().gp(110), boxW = w - left - osScreen().gp(12);
    printerBox->SetBounds(left, osScreen().gp(12), boxW, osScreen().gp(24));
    paperBox->SetBounds(left, osScreen().gp(48), boxW, osScreen().gp(24));
    dpiBox->SetBounds(left, osScreen().gp(84), boxW, osScreen().gp(24));
    landBox->SetBounds(left, osScreen().gp(120), boxW, osScreen().gp(22));
    okBut->SetBounds(w - osScreen().gp(180), h - osScreen().gp(40), osScreen().gp(80),
                     osScreen().gp(26));
    cancelBut->SetBounds(w - osScreen().gp(92), h - osScreen().gp(40), osScreen().gp(80),
                         osScreen().gp(26));
    choosePrinter();
  }

  void Paint(Tcanvas& canvas) override {
    canvas.Brush.Color = TColor(0xF0F0F0);
    canvas.FillRect(ClientRect());
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = osScreen().fontname();
    canvas.Font.Color = TColor(0);
    canvas.Font.SetSize(osScreen().fontsize(9));
    canvas.TextOut(osScreen().gp(12), osScreen().gp(16), osText().wd("print", "Printer"));
    canvas.TextOut(osScreen().gp(12), osScreen().gp(52), osText().wd("print", "Paper"));
    canvas.TextOut(osScreen().gp(12), osScreen().gp(88), osText().wd("print", "Resolution"));
    if (names.empty())
      canvas.TextOut(osScreen().gp(12), osScreen().gp(156),
                     osText().wd("print", "No printer is available"));
  }

private:
  std::string chosenName() const {
    const int32_t id = printerBox->getselId();
    return id >= 1 && id <= int32_t(names.size()) ? names[size_t(id - 1)] : std::string();
  }

  // The paper and resolution lists of the printer chosen.
  void choosePrinter() {
    paperBox->Clear();
    dpiBox->Clear();
    media.clear();
    resolutions.clear();
    const std::string name = chosenName();
    TprintDest d;
    std::string why;
    if (name.empty() || !cupsDestInfo(name, d, why)) return;
    const std::string wanted =
        name == print.printername && !print.mediaName.empty() ? print.mediaName : d.media.name;
    for (const TprintMedia& m : d.mediaList) {
      char size[64];
      std::snprintf(size, sizeof size, "  (%.0f x %.0f mm)", m.widthMM, m.heightMM);
      media.push_back(m.name);
      paperBox->add(m.name + size, int32_t(media.size()));
      log("printer set-up paper " + std::to_string(media.size()) + " " + m.name);
      if (m.name == wanted) paperBox->setselid(int32_t(media.size()));
    }
    if (paperBox->getselId() < 1 && !media.empty()) paperBox->setselid(1);
    const int32_t wantedDpi = name == print.printername ? print.dpi : d.dpi;
    for (int32_t r : d.resolutions) {
      resolutions.push_back(r);
      dpiBox->add(std::to_string(r) + " dpi", r);
      log("printer set-up resolution " + std::to_string(resolutions.size()) + " " +
          std::to_string(r));
    }
    dpiBox->setselid(wantedDpi);
    if (dpiBox->getselId() < 1 && !resolutions.empty()) dpiBox->setselid(resolutions.front());
  }

  void confirm() {
    const std::string name = chosenName();
    if (name.empty()) {
      SetModalResult(mrCancel);
      return;
    }
    print.setPrinterName(name);
    const int32_t paper = paperBox->getselId();
    if (paper >= 1 && paper <= int32_t(media.size())) print.setMedia(media[size_t(paper - 1)]);
    if (dpiBox->getselId() > 0) print.setResolution(dpiBox->getselId());
    print.setlandscape(landBox->checked());
    print.storePrinter();
    log("printer set up: " + name + ", " + print.getPaperName() + ", " + std::to_string(print.dpi) +
        " dpi");
    SetModalResult(mrOk);
  }

  TPrint& print;
  std::vector<std::string> names, media;
  std::vector<int32_t> resolutions;
  TcomboBox *printerBox = nullptr, *paperBox = nullptr, *dpiBox = nullptr;
  TcheckBox* landBox = nullptr;
  Tbutton *okBut = nullptr, *cancelBut = nullptr;
};

} // namespace

Tform* printerSetupForm() {
  return shownSetup;
}

bool showPrinterSetup(TPrint& p) {
  TprinterSetupForm form(p);
  shownSetup = &form;
  log("printer set-up shown");
  const bool ok = form.ShowModal() == mrOk;
  shownSetup = nullptr;
  return ok;
}

} // namespace korvane
