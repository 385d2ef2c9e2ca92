// The system page's preferences (option 4): start project, project menu,
// maximised start and monitor, overwrite prompts, the projection of new
// projects, the what3words key and the function keys. Every change is written
// at once; the key goes to the secret store. Operations: buildPreferences,
// layoutPreferences, paintPreferences, clickPreferences, writeStartup,
// storeW3wKey.
#include <memory>

#include "coords/r_LL.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "layers/ui/r_projChoose.h"
#include "platform/gdi/canvas.h"
#include "project/r_fkeys.h"
#include "project/r_navKeys.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_pick.h"
#include "utilities/tabs/r_systemPage.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

bool prefYes(const std::string& v) {
  const std::string l = asciiLower(v);
  return l == "yes" || l == "true" || l == "1" || l == "y" || l == "t";
}

} // namespace

void TsystemPage::buildPreferences() {
  TZQini& ini = settings();
  if (!noneBox) {
    auto box = [this](const char* caption, bool radio) {
      auto* b = new TcheckBox(this);
      b->setcaption(osText().wd("system", caption));
      b->asRadio = radio;
      b->onClick = [this, b](void*) { doClick(b); };
      return b;
    };
    const std::string start = ini.readString("preferences", "start project", "none");
    noneBox = box("Start with a new empty project", true);
    noneBox->setchecked(start == "none");
    showmenuBox = box("Show the open project menu", false);
    showmenuBox->setchecked(prefYes(ini.readString("preferences", "show project menu", "yes")));
    lastBox = box("Start with the last used project", true);
    lastBox->setchecked(start == "last");
    namedBox = box("Start with a specified project", true);
    if (!noneBox->checked() && !lastBox->checked()) {
      if (osFiles().FileExists(start)) {
        filename = start;
        namedBox->setchecked(true);
      } else {
        noneBox->setchecked(true);
      }
    }
    showmenuBox->setenabled(noneBox->checked());
    overwriteBox = box("Prompt when overwriting existing files", false);
    overwriteBox->setchecked(!prefYes(ini.readString("settings", "allow overwrite", "no")));
    maxBox = box("Start maximized", false);
    maxBox->setchecked(prefYes(ini.readString("preferences", "maximized", "yes")));
    // the panel works on a converter of its own: the open project keeps its system
    int32_t type = p_UKgrid, epsg = 27700;
    projCode(ini.readString("preferences", "projection", "Great Britain National Grid"), type,
             epsg);
    prefLL = std::make_unique<TlatLong2>();
    if (type == p_epsg)
      prefLL->setEpsg(epsg);
    else
      prefLL->setProj(type);
    projPanel = new TprojPanelLite(this, prefLL.get());
    projPanel->onChange = [this](void*) { doClick(projPanel); };
    w3wEdit = new Tedit(this);
    w3wEdit->PasswordChar = U'\u2022';
    w3wEdit->setText(what3wordsKey());
    w3wEdit->onReturn = [this](void*) { storeW3wKey(); };
    w3wEdit->onExit = [this](Tcontrol&) { storeW3wKey(); };
    w3wShow = box("show", false);
    makeMonitorBox();
    TidStrings actions;
    Tfkey::getoptions(actions);
    for (int32_t i = 0; i < 12; ++i) {
      auto* cb = new TcomboBox(this);
      for (const TidItem& a : actions) cb->add(a.text, int32_t(a.id));
      cb->setselid(fkeys ? fkeys->getkey(i + 1) : 0);
      cb->Tag = i;
      cb->onSelect = [this, cb](TComboBox&) { doClick(cb); };
      fk[size_t(i)] = cb;
    }
  }
  for (Tcontrol* c :
       std::initializer_list<Tcontrol*>{noneBox, showmenuBox, lastBox, namedBox, overwriteBox,
                                        maxBox, projPanel, w3wEdit, w3wShow})
    c->Show();
  for (TcomboBox* cb : fk) cb->Show();
  monitorBox->SetVisible(monitorCount() > 1);
  reenter();
}

void TsystemPage::storeW3wKey() {
  if (!w3wEdit) return;
  std::string key = w3wEdit->text();
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
  while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.erase(0, 1);
  if (key == what3wordsKey()) return;
  if (storeWhat3wordsKey(key))
    log(key.empty() ? "the what3words key was removed" : "the what3words key was stored");
  else
    log("** the what3words key could not be stored in the secret store");
}

void TsystemPage::writeStartup() {
  TZQini& ini = settings();
  ini.writestring("preferences", "maximized", maxBox->checked() ? "yes" : "no");
  ini.writestring("preferences", "start project",
                  noneBox->checked()   ? "none"
                  : lastBox->checked() ? "last"
                                       : filename);
  showmenuBox->setenabled(noneBox->checked());
  ini.save();
  Invalidate();
}

bool TsystemPage::clickPreferences(Tcontrol* sender) {
  if (!noneBox) return false;
  TZQini& ini = settings();
  if (sender == noneBox || sender == lastBox) {
    noneBox->setchecked(sender == noneBox);
    lastBox->setchecked(sender == lastBox);
    namedBox->setchecked(false);
    writeStartup();
  } else if (sender == namedBox) {
    noneBox->setchecked(false);
    lastBox->setchecked(false);
    namedBox->setchecked(true);
    showmenuBox->setenabled(false);
    Tpick pick;
    const TPoint p = namedBox->ClientToScreen({namedBox->Width(), 0});
    if (pick.Open(p.x, p.y, "projects", file_geo) && !pick.filename().empty()) {
      filename = pick.filename();
      writeStartup();
    } else {
      filename.clear();
      clickPreferences(noneBox);
    }
  } else if (sender == maxBox) {
    writeStartup();
  } else if (sender == showmenuBox) {
    ini.writestring("preferences", "show project menu", showmenuBox->checked() ? "yes" : "no");
    ini.save();
  } else if (sender == overwriteBox) {
    ini.writestring("settings", "allow overwrite", overwriteBox->checked() ? "no" : "yes");
    ini.save();
  } else if (sender == projPanel) {
    TlatLong2* ll = projPanel->latLong();
    ini.writestring("preferences", "projection", projString(ll->projType(), ll->epsgcode()));
    ini.save();
  } else if (sender == w3wShow) {
    w3wEdit->PasswordChar = w3wShow->checked() ? 0 : U'\u2022';
    w3wEdit->Invalidate();
  } else if (sender == monitorBox && foption == 4) {
    ini.writestring("settings", "monitor", monitorBox->gettext());
    ini.save();
  } else if (auto* cb = dynamic_cast<TcomboBox*>(sender)) {
    if (fkeys && cb->Tag >= 0 && cb->Tag < 12) {
      fkeys->setkey(int32_t(cb->Tag) + 1, cb->getselId());
      fkeys->saveToIni(ini, "fkeys");
      ini.save();
    }
  } else {
    return false;
  }
  return true;
}

void TsystemPage::layoutPreferences() {
  if (!noneBox) return;
  const int32_t m = osScreen().gp(4);
  int32_t y = topY + osScreen().gp(8);
  noneBox->SetBounds(m, y, osScreen().gp(300), osScreen().gp(18));
  showmenuBox->SetBounds(m + osScreen().gp(12), y + osScreen().gp(18), osScreen().gp(288),
                         osScreen().gp(18));
  lastBox->SetBounds(m, y + osScreen().gp(36), osScreen().gp(300), osScreen().gp(18));
  namedBox->SetBounds(m, y + osScreen().gp(54), osScreen().gp(300), osScreen().gp(18));
  overwriteBox->SetBounds(m, y + osScreen().gp(84), osScreen().gp(300), osScreen().gp(18));
  const int32_t py = y + osScreen().gp(84 + 42);
  projPanel->SetBounds(m + osScreen().gp(12), py, osScreen().gp(288) - 2 * m, projPanel->Height());
  const int32_t ey = py + projPanel->Height() + osScreen().gp(2);
  w3wEdit->SetBounds(osScreen().gp(180) - m, ey, osScreen().gp(120), osScreen().gp(20));
  // The "show" tick goes under the edit: right of it, it would cover the
  // labels of the function-key column that starts at 360.
  w3wShow->SetBounds(osScreen().gp(180) - m, ey + osScreen().gp(22), osScreen().gp(120),
                     osScreen().gp(18));
  const int32_t my = ey + osScreen().gp(22 + 26);
  maxBox->SetBounds(m, my, osScreen().gp(300), osScreen().gp(18));
  if (monitorBox)
    monitorBox->SetBounds(m, my + osScreen().gp(36), osScreen().gp(300) - 2 * m, osScreen().gp(20));
  for (int32_t i = 0; i < 12; ++i)
    fk[size_t(i)]->SetBounds(osScreen().gp(360), topY + osScreen().gp(8) + i * osScreen().gp(21),
                             osScreen().gp(200), osScreen().gp(20));
}

void TsystemPage::paintPreferences(Tcanvas& c) {
  if (!noneBox) return;
  const int32_t bottom = fk[11]->Top() + fk[11]->Height() + osScreen().gp(60);
  const TRect r{0, topY, osScreen().gp(600), std::max(bottom, maxBox->Top() + osScreen().gp(80))};
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(appState().dlgColour);
  c.FillRect(r);
  c.Pen.Color = TColor(0x808080);
  c.Brush.Style = bsClear;
  c.Rectangle(r);
  closeBox = osCanvas().drawCloseCross(c, TRect{r.left, r.top, r.right, r.top + osScreen().gp(20)});
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Style = 0;
  if (namedBox->checked() && !filename.empty()) {
    c.Font.Color = TColor(0xFF0000);
    c.TextOut(namedBox->Left() + osScreen().gp(14), namedBox->Top() + osScreen().gp(18),
              osScreen().shortenedFilename(c, osScreen().gp(280), filename));
  }
  c.Font.Color = clBlack;
  c.TextOut(projPanel->Left(), projPanel->Top() - osScreen().gp(16),
            osText().wd("general", "map projection for new projects"));
  if (monitorBox && monitorBox->Visible())
    c.TextOut(monitorBox->Left(), monitorBox->Top() - osScreen().gp(16),
              osText().wd("general", "start Korvane on monitor:"));
  const std::string w3w = "\"" + osText().wd("general", "what3words") + "\" key:";
  c.TextOut(w3wEdit->Left() - c.TextWidth(w3w) - osScreen().gp(4),
            w3wEdit->Top() + osScreen().gp(2), w3w);
  for (int32_t i = 0; i < 12; ++i) {
    const std::string t = "F" + std::to_string(i + 1) + " =";
    c.TextOut(fk[size_t(i)]->Left() - c.TextWidth(t) - osScreen().gp(4),
              fk[size_t(i)]->Top() + osScreen().gp(2), t);
  }
}

} // namespace korvane
