// The printer set-up dialog over the printer object.
#include "app/r_printerSetup.h"

#include <string>
#include <vector>

#include "foundation/r_base.h"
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
    SetCaption(os.wd("print", "Printer set-up"));
    SetColor(0xF0F0F0);
    printerBox = new TcomboBox(this);
    paperBox = new TcomboBox(this);
    dpiBox = new TcomboBox(this);
    landBox = new TcheckBox(this);
    landBox->setcaption(os.wd("print", "Landscape orientation"));
    okBut = new Tbutton(this);
    okBut->setCaption(os.wd("general", "OK"));
    cancelBut = new Tbutton(this);
    cancelBut->setCaption(os.wd("general", "Cancel"));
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
    const int32_t w = os.gp(360), h = os.gp(230);
    SetBounds((Screen().Width() - w) / 2, (Screen().Height() - h) / 3, w, h);
    const int32_t left = os.gp(110), boxW = w - left - os.gp(12);
    printerBox->SetBounds(left, os.gp(12), boxW, os.gp(24));
    paperBox->SetBounds(left, os.gp(48), boxW, os.gp(24));
    dpiBox->SetBounds(left, os.gp(84), boxW, os.gp(24));
    landBox->SetBounds(left, os.gp(120), boxW, os.gp(22));
    okBut->SetBounds(w - os.gp(180), h - os.gp(40), os.gp(80), os.gp(26));
    cancelBut->SetBounds(w - os.gp(92), h - os.gp(40), os.gp(80), os.gp(26));
    choosePrinter();
  }

  void Paint(Tcanvas& canvas) override {
    canvas.Brush.Color = TColor(0xF0F0F0);
    canvas.FillRect(ClientRect());
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = os.fontname();
    canvas.Font.Color = TColor(0);
    canvas.Font.SetSize(os.fontsize(9));
    canvas.TextOut(os.gp(12), os.gp(16), os.wd("print", "Printer"));
    canvas.TextOut(os.gp(12), os.gp(52), os.wd("print", "Paper"));
    canvas.TextOut(os.gp(12), os.gp(88), os.wd("print", "Resolution"));
    if (names.empty())
      canvas.TextOut(os.gp(12), os.gp(156), os.wd("print", "No printer is available"));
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
