// The copyright text editor and the Resources tab's copyright and
// live-layer option panels (see r_copyPanel.h).
#include "utilities/tabs/r_copyPanel.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "layers/r_layer.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_font.h"
#include "ui/frame/r_pick_buttons.h"

namespace korvane {

namespace {

// A copyright text file larger than this is refused: attribution lines come
// to a few hundred bytes, and a large file would become the map's text.
constexpr size_t kCopyrightFileMax = 64 * 1024;

// The grid spacing list: caption and metres (0: automatic spacing).
struct copyPanelStep {
  const char* caption;
  int32_t metres;
};
const copyPanelStep copyPanelSteps[] = {
    {"", 0},        {"10 km", 10000}, {"5 km", 5000}, {"2.5 km", 2500}, {"1 km", 1000},
    {"500 m", 500}, {"250 m", 250},   {"100 m", 100}, {"50 m", 50},     {"25 m", 25},
    {"10 m", 10},   {"5 m", 5},       {"1 m", 1},
};

const char* copyPanelYesNo(bool v) {
  return v ? "yes" : "no";
}

// The settings file is written at once, so that the next new project (or a
// crash) finds the change; a failed write is logged.
void copyPanelSave() {
  TZQini& s = settings();
  if (s.changed && !s.save()) log("settings not saved: " + s.err());
}

} // namespace

// ---------------------------------------------------------------------------
// TcopyRightPanel

TcopyRightPanel::TcopyRightPanel(Tcontrol* owner) : TZQcontrol(owner) {
  backColour = appState().dlgColour;
  memo = new TMemoPlus(this);
  memo->onChange = [this](void*) { doClick(memo); };
  but = new Tbutton(this);
  but->setCaption("\xC2\xA9");
  but->onClick = [this](void*) { doClick(but); };
  bSet in;
  in.set(file_geo);
  in.set(file_txt);
  importBut = new r_pick::TopenFileButton(this, "text", file_geo, in);
  importBut->setCaption(osText().wd("general", "Import"));
  importBut->onResult = [this](void*) { doClick(importBut); };
  bSet out;
  out.set(file_txt);
  exportBut = new r_pick::TsaveFileButton(this, "text", file_txt, out);
  exportBut->setCaption(osText().wd("general", "Export"));
  exportBut->onResult = [this](void*) { doClick(exportBut); };
}

TcopyRightPanel::~TcopyRightPanel() = default;

std::string TcopyRightPanel::getBarText() const {
  return memo->bartext();
}

void TcopyRightPanel::setBarText(const std::string& text) {
  memo->setBartext(text);
  if (onChange) onChange(this);
}

void TcopyRightPanel::doClick(void* sender) {
  if (sender == memo) {
    if (onChange) onChange(this);
  } else if (sender == but) {
    memo->insertAtCaret("\xC2\xA9 ");
    if (onChange) onChange(this);
  } else if (sender == importBut) {
    if (!importFile(importBut->filename())) yo(err());
    if (onChange) onChange(this);
  } else if (sender == exportBut) {
    if (!exportFile(exportBut->filename())) yo(err());
  }
}

bool TcopyRightPanel::importFile(const std::string& file) {
  setproc("importFile");
  const int32_t type = osFileTypes().getFileType(file);
  if (type == file_geo) {
    TZQini ini(file, true);
    if (!ini.valid) {
      seterr(osText().wd("general", "cannot read") + " " + file + ": " + ini.err());
      return false;
    }
    if (!ini.sectionExists("copyright messages")) return true;
    TStrings values;
    ini.ReadSectionValues("copyright messages", values);
    std::string bar;
    for (const std::string& v : values) {
      if (v.empty()) continue;
      if (!bar.empty()) bar += "|";
      bar += v;
    }
    memo->setBartext(bar);
    if (bar.empty()) memo->setList({});
    return true;
  }
  if (type == file_txt) {
    std::string text, why;
    if (!platform::readRegularFile(file, text, why, kCopyrightFileMax + 1)) {
      seterr(osText().wd("general", "cannot read") + " " + file + ": " + why);
      return false;
    }
    if (text.size() > kCopyrightFileMax) {
      seterr(osText().wd("general", "cannot read") + " " + file + ": " +
             "larger than 64 KB, too large for a copyright text");
      return false;
    }
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    memo->setList(lines);
    return true;
  }
  return true;
}

bool TcopyRightPanel::exportFile(const std::string& file) const {
  if (file.empty()) return false;
  std::vector<std::string> lines;
  memo->getLines(lines);
  std::string text, why;
  for (const std::string& l : lines) text += l + "\n";
  if (!platform::saveFileBytes(file, text, why)) {
    const_cast<TcopyRightPanel*>(this)->seterr(osText().wd("general", "cannot write") + " " + file +
                                               ": " + why);
    return false;
  }
  return true;
}

void TcopyRightPanel::Resize() {
  TZQcontrol::Resize();
  importBut->SetBounds(osScreen().gp(4), osScreen().gp(4),
                       std::max(importBut->Width(), osScreen().gp(60)), osScreen().gp(20));
  exportBut->SetBounds(importBut->Left() + importBut->Width() + osScreen().gp(2), osScreen().gp(4),
                       std::max(exportBut->Width(), osScreen().gp(60)), osScreen().gp(20));
  but->SetBounds(Width() - osScreen().gp(4) - osScreen().gp(24), osScreen().gp(4),
                 osScreen().gp(24), osScreen().gp(20));
  memo->SetBounds(osScreen().gp(4), osScreen().gp(28), std::max(1, Width() - osScreen().gp(8)),
                  std::max(1, Height() - osScreen().gp(28) - osScreen().gp(4)));
}

void TcopyRightPanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(backColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  TZQcontrol::Paint(canvas);
}

// ---------------------------------------------------------------------------
// TcopyPanel

TcopyPanel::TcopyPanel(Tcontrol* owner) : TZQcontrol(owner) {
  cp = new TcopyRightPanel(this);
  fs = new TfontSimple(this);
  cp->onChange = [this](void*) { doClick(cp); };
  fs->onChange = [this](void*) { doClick(fs); };
  SetBounds(0, 0, osScreen().gp(280), osScreen().gp(220));
  load();
}

void TcopyPanel::load() {
  floading = true;
  TZQini& s = settings();
  cp->setBarText(s.readString("preferences", "copyright messages", ""));
  fs->setname(s.readString("preferences", "copyright font", osScreen().fontname()));
  fs->setSize(s.readFloatUK("preferences", "copyright font size", 2.7));
  floading = false;
}

void TcopyPanel::doClick(void* sender) {
  if (floading) return;
  TZQini& s = settings();
  if (sender == cp) {
    s.writestring("preferences", "copyright messages", cp->getBarText());
  } else if (sender == fs) {
    s.writestring("preferences", "copyright font", fs->fontname());
    s.writeFloatUK("preferences", "copyright font size", fs->sizeMM());
  }
  copyPanelSave();
}

void TcopyPanel::Resize() {
  TZQcontrol::Resize();
  load();
  cp->SetBounds(0, osScreen().gp(18), Width(), osScreen().gp(132));
  fs->SetBounds(osScreen().gp(4), osScreen().gp(150), std::max(1, Width() - osScreen().gp(4)),
                std::max(1, Height() - osScreen().gp(150) - osScreen().gp(4)));
}

void TcopyPanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(osScreen().gp(2), osScreen().gp(2),
                 "  " + osText().wd("utility", "Default copyright text for new projects"));
  TZQcontrol::Paint(canvas);
}

// ---------------------------------------------------------------------------
// ToptionsPanel

ToptionsPanel::ToptionsPanel(Tcontrol* owner) : TZQcontrol(owner) {
  auto box = [this](const char* caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("live", caption));
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  gridBox = box("Show grid");
  stepBox = new TcomboBox(this);
  stepBox->onSelect = [this](TComboBox&) { doClick(stepBox); };
  colourBut = new TcolourButton(this);
  colourBut->setCaption(osText().wd("live", "Grid colour"));
  colourBut->onSelect = [this](void*) { doClick(colourBut); };
  centreBox = box("Show centre location");
  vBox = box("Show vertices");
  overlapBox = box("Highlight polygon overlaps in red");
  autoBox = box("Generate automatic serial number ID");
  prefixedit = new TeditPlus(this);
  prefixedit->onChange = [this](void*) { doClick(prefixedit); };
  SetBounds(0, 0, osScreen().gp(280), osScreen().gp(190));
}

void ToptionsPanel::load() {
  floading = true;
  TZQini& s = settings();
  if (!ffilled) {
    ffilled = true;
    for (const copyPanelStep& st : copyPanelSteps)
      stepBox->add(st.metres == 0 ? osText().wd("live", "automatic spacing")
                                  : std::string(st.caption),
                   st.metres);
  }
  gridBox->setchecked(s.readString("live", "show grid", "no") == "yes");
  const double step = s.readFloatUK("live", "grid step", 0);
  const int32_t want =
      std::isfinite(step) && std::fabs(step) < 1e9 ? int32_t(std::lround(step)) : -1;
  stepBox->setIndex(-1);
  stepBox->setselid(want);
  colourBut->setcoli(s.readInteger("live", "grid colour", 0));
  centreBox->setchecked(s.readString("live", "show centre", "no") == "yes");
  vBox->setchecked(s.readString("live", "show vertices", "no") == "yes");
  overlapBox->setchecked(s.readString("live", "show overlaps", "yes") != "no");
  autoBox->setchecked(s.readString("live", "auto ID", "yes") != "no");
  prefixedit->setText(autoIdPrefixRead(s.readString("live", "auto ID prefix", "")));
  enableControls();
  floading = false;
}

void ToptionsPanel::enableControls() {
  stepBox->setEnabled(gridBox->checked());
  colourBut->ffenabled = gridBox->checked();
  colourBut->SetEnabled(gridBox->checked());
  prefixedit->setEnabled(autoBox->checked());
  Invalidate();
}

void ToptionsPanel::doClick(void* sender) {
  if (floading) return;
  TZQini& s = settings();
  if (sender == gridBox) {
    s.writestring("live", "show grid", copyPanelYesNo(gridBox->checked()));
    enableControls();
  } else if (sender == colourBut) {
    s.writeInteger("live", "grid colour", colourBut->getcolI());
  } else if (sender == stepBox) {
    const int32_t id = stepBox->getselId();
    if (id >= 0) s.writeInteger("live", "grid step", id);
  } else if (sender == centreBox) {
    s.writestring("live", "show centre", copyPanelYesNo(centreBox->checked()));
  } else if (sender == vBox) {
    s.writestring("live", "show vertices", copyPanelYesNo(vBox->checked()));
  } else if (sender == overlapBox) {
    s.writestring("live", "show overlaps", copyPanelYesNo(overlapBox->checked()));
  } else if (sender == autoBox) {
    s.writestring("live", "auto ID", copyPanelYesNo(autoBox->checked()));
    enableControls();
  } else if (sender == prefixedit) {
    s.writestring("live", "auto ID prefix", autoIdPrefixStored(prefixedit->text()));
  }
  copyPanelSave();
}

void ToptionsPanel::Resize() {
  TZQcontrol::Resize();
  const int32_t w = Width();
  const int32_t h = osScreen().gp(20);
  auto place = [&](TcheckBox* b, int32_t y) {
    b->SetBounds(osScreen().gp(8), osScreen().gp(y), w - osScreen().gp(16), osScreen().gp(16));
  };
  place(gridBox, 8);
  stepBox->SetBounds(osScreen().gp(85), osScreen().gp(28),
                     std::max(1, w - osScreen().gp(85) - osScreen().gp(8)), h);
  colourBut->SetBounds(osScreen().gp(85), osScreen().gp(56),
                       std::max(1, w - osScreen().gp(85) - osScreen().gp(8)), h);
  place(centreBox, 80);
  place(vBox, 100);
  place(overlapBox, 120);
  place(autoBox, 140);
  prefixedit->SetBounds(osScreen().gp(70), osScreen().gp(160),
                        std::max(1, w - osScreen().gp(70) - osScreen().gp(4)), h);
  load();
}

void ToptionsPanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = gridBox->checked() ? clBlack : TColor(0xC0C0C0);
  canvas.TextOut(osScreen().gp(8), osScreen().gp(30), osText().wd("live", "grid spacing"));
  canvas.Font.Color = autoBox->checked() ? clBlack : TColor(0xC0C0C0);
  canvas.TextOut(osScreen().gp(8), osScreen().gp(162), osText().wd("live", "ID prefix"));
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
