// The map box's property page.
// Operations: gazetteerNameFault, TmapPage (construction, setP, reenter,
// doSpecifyCentre, doChangeCentre, doClick, the gazetteer menu and places,
// saveLocation, the anchor square, doResize, Paint).
#include "page/design/r_mapBoxPage.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "graphics/r_view.h"
#include "layers/r_mapCore.h"
#include "page/design/r_furniturePages.h"
#include "page/design/r_pageEdits.h"
#include "page/design/r_templatePanel.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_tokenMan.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "project/r_gaz.h"
#include "project/ui/r_goto.h"
#include "project/ui/r_navCommands.h"
#include "project/r_project.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_editors.h"
#include "ui/frame/r_pick_buttons.h"

namespace korvane {

namespace {

constexpr int32_t kMapPageGazShown = 21; // project places listed before "more locations..."

// Reads a number in the local form; false for anything else or a value
// that is not finite.
bool mapPageNumber(const std::string& text, double& v) {
  double d = 0;
  if (!osNumbers().StrToDouble(text, d) || !std::isfinite(d)) return false;
  v = d;
  return true;
}

// The first three comma-separated fields of a place's value, "." or "," as
// the decimal point; 0 for a field that is not a number.
void mapPagePlace(const std::string& value, double& x, double& y, double& scale) {
  std::string rest = value;
  x = osNumbers().StrToDoubleUK(osText().GetnextEx(rest, ','));
  y = osNumbers().StrToDoubleUK(osText().GetnextEx(rest, ','));
  scale = osNumbers().StrToDoubleUK(osText().GetnextEx(rest, ','));
}

} // namespace

std::string gazetteerNameFault(const std::string& name) {
  for (char c : name) {
    if (c == '=') return osText().wd("navigate", "a place name cannot hold") + " \"=\"";
    if (c == ',') return osText().wd("navigate", "a place name cannot hold") + " \",\"";
    if (c == '\n' || c == '\r')
      return osText().wd("navigate", "a place name cannot hold") + " " +
             osText().wd("navigate", "a line break");
  }
  return {};
}

TmapPage::TmapPage(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(410));
  const auto check = [this](const char* caption, const char* group, bool radio) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd(group, caption));
    b->colour = appState().dlgColour;
    b->asRadio = radio;
    b->onClick = [this](void* s) { doClick(s); };
    return b;
  };
  projectBox = check("Show current main map", "print", true);
  projectBox->setchecked(true);
  fileBox = check("Show project from a file", "print", true);
  openBut = new r_pick::TopenFileButton(this, "project", file_geo, pageFileTypes({file_geo}));
  openBut->setCaption(osText().wd("general", "Choose project"));
  openBut->setEnabled(false);
  openBut->onResult = [this](void* s) { doClick(s); };
  defaultBox = check("Use current main map centre", "print", true);
  defaultBox->setchecked(true);
  specifyBox = check("Specify centre", "print", true);
  scaleBox = check("Use current main map scale", "print", true);
  scaleSpecifyBox = check("Specify scale", "print", true);
  previewBox = check("Preview map", "print", false);
  locBox = check("As location map", "print", false);
  const auto edit = [this](const std::string& text) {
    auto* e = new Tedit(this);
    e->setText(text);
    e->setEnabled(false);
    // Typing redraws the box once the typing pauses, not at every key.
    e->delay = 250;
    e->onChange = [this](void* s) { doClick(s); };
    return e;
  };
  xedit = edit("0");
  yedit = edit("0");
  scaleEdit = edit("50000");
  widEdit = edit("");
  widEdit->setEnabled(true);
  const auto button = [this](const char* caption, const char* group) {
    auto* b = new TZQbutton(this);
    b->setCaption(osText().wd(group, caption));
    b->setEnabled(false);
    b->onClick = [this](void* s) { doClick(s); };
    return b;
  };
  previewBut = button("Refresh preview", "print");
  gazBut = button("Go to gazetteer location", "navigate");
  saveGazBut = button("Save location to gazetteer", "navigate");
  colourBut = new TcolourButton(this);
  colourBut->setCaption(osText().wd("print", "Colour"));
  colourBut->onSelect = [this](void*) { doClick(colourBut); };
  onResize = [this](Tcontrol&) { doResize(); };
}

// The canvas and the box may be gone already: the box's events to this page
// find it dead instead of the page reaching into them.
TmapPage::~TmapPage() {
  *falive = false;
}

Tmapdata* TmapPage::md() const {
  return fp ? fp->mapData.get() : nullptr;
}

TStrings* TmapPage::projectGaz() const {
  Tproject* p = tp && tp->fproject ? tp->fproject : project.get();
  return p ? &p->gaz : nullptr;
}

bool TmapPage::hasProjectView() const {
  return tv && tv->f && tv->f->projectView;
}

void TmapPage::changed() {
  Invalidate();
  if (onChange) onChange(this);
}

void TmapPage::redrawBox(bool clearMp) {
  Tmapdata* m = md();
  if (!m || !tv || !tv->f || !tv->bm) return;
  if (clearMp) m->lastmp = 0;
  tv->f->pageBm = &tv->bm->Dib();
  tv->view->canvas = &tv->bm->Canvas();
  tv->f->DrawMapItem(*tv->view, fp);
  tv->f->pageBm = nullptr;
  tv->Invalidate();
}

void TmapPage::redrawLocations() {
  if (!tv || !tv->f || !tv->bm) return;
  tv->f->UpdateMapViews();
  tv->f->pageBm = &tv->bm->Dib();
  tv->view->canvas = &tv->bm->Canvas();
  for (Tpageitem* b : tv->f->preorder(tv->f->root.get()))
    if (b->ftype == t_map && b->mapData && b->mapData->asLocation) {
      b->mapData->lastmp = 0;
      tv->f->DrawMapItem(*tv->view, b);
    }
  tv->f->pageBm = nullptr;
  tv->Invalidate();
}

void TmapPage::enablePreviewBut() {
  previewBut->setEnabled(previewBox->Visible() && previewBox->checked());
}

void TmapPage::readEdits() {
  Tmapdata* m = md();
  if (!m) return;
  double v = 0;
  if (mapPageNumber(xedit->text(), v)) m->centrex = v;
  if (mapPageNumber(yedit->text(), v)) m->centrey = v;
  if (mapPageNumber(scaleEdit->text(), v) && v > 0) m->scale = v;
}

void TmapPage::refreshPreview() {
  Tmapdata* m = md();
  if (!m || !tv || !tv->f) return;
  m->lastmp = 0;
  if (m->specifyCentre) readEdits();
  log("preview a");
  log("preview b");
  tv->f->UpdateMapViews();
  const TboxRecPlus* main = tv->f->mainMap();
  tv->redraw(main && main->p == fp);
  redrawLocations();
  log("preview c");
  tv->Invalidate();
  previewBut->setEnabled(false);
}

void TmapPage::setP(Tpageitem* value) {
  if (Tmapdata* old = md(); old && fp != value) {
    old->onSpecifyCentre = nullptr;
    old->onChangeCentre = nullptr;
    fp->onChangeBox = nullptr;
  }
  fp = value;
  Tmapdata* m = md();
  if (!m) return;
  fbinding = true;
  const std::weak_ptr<bool> live = falive;
  const auto alive = [live] {
    const auto p = live.lock();
    return p && *p;
  };
  m->onSpecifyCentre = [this, alive](void* s) {
    if (alive()) doSpecifyCentre(s);
  };
  m->onChangeCentre = [this, alive](void* s) {
    if (alive()) doChangeCentre(s);
  };
  fp->onChangeBox = [this, alive](Tpageitem* b) {
    if (alive()) doChangeBox(b);
  };
  Tview* pv = hasProjectView() ? tv->f->projectView : nullptr;
  const bool other = !fp->filename.empty();
  double cx = m->centrex, cy = m->centrey, sc = m->scale;
  if (m->useCurrent) {
    if (!m->specifyCentre) {
      if (other || !pv) {
        cx = m->originalX;
        cy = m->originalY;
      } else {
        cx = m->centrex = pv->centrex;
        cy = m->centrey = pv->centrey;
      }
    }
    if (!m->specifyScale) {
      if (other || !pv)
        sc = m->originalScale;
      else
        sc = m->scale = pv->scale();
    }
  }
  xedit->setText(osNumbers().DoubleToString(cx, 2));
  yedit->setText(osNumbers().DoubleToString(cy, 2));
  scaleEdit->setText(osNumbers().DoubleToString(sc, 2));
  previewBox->setchecked(m->showPreview);
  locBox->setchecked(m->asLocation);
  colourBut->setcoli(m->locColour);
  widEdit->setText(osNumbers().DoubleToStr(m->locWidth, 2));
  colourBut->setEnabled(locBox->checked());
  widEdit->setEnabled(locBox->checked());
  if (other) {
    fileBox->setchecked(true);
    projectBox->setchecked(false);
    openBut->setEnabled(true);
    openBut->setFilename(fp->filename);
    previewBox->setenabled(true);
  } else {
    projectBox->setchecked(true);
    doClick(projectBox);
  }
  if (m->specifyCentre) {
    specifyBox->setchecked(true);
    doClick(specifyBox);
  } else {
    defaultBox->setchecked(true);
    doClick(defaultBox);
  }
  if (m->specifyScale) {
    scaleSpecifyBox->setchecked(true);
    doClick(scaleSpecifyBox);
  } else {
    scaleBox->setchecked(true);
    doClick(scaleBox);
  }
  fbinding = false;
  doChangeCentre(this);
  Invalidate();
}

void TmapPage::reenter() {
  doChangeCentre(this);
  const TStrings* g = projectGaz();
  gazBut->setEnabled((g && !g->empty()) || (sysGaz && sysGaz->getCount() > 0));
}

void TmapPage::doSpecifyCentre(void*) {
  Tmapdata* m = md();
  if (!m) return;
  previewBut->setEnabled(false);
  specifyBox->setchecked(true);
  defaultBox->setchecked(false);
  m->specifyCentre = true;
  xedit->setEnabled(true);
  yedit->setEnabled(true);
  Invalidate();
}

void TmapPage::doChangeCentre(void* sender) {
  Tmapdata* m = md();
  if (!m) return;
  if (!sender) {
    specifyBox->setchecked(true);
    scaleSpecifyBox->setchecked(true);
    defaultBox->setchecked(false);
    scaleBox->setchecked(false);
  }
  if (sender != xedit) xedit->setText(osNumbers().DoubleToString(m->centrex, 2));
  if (sender != yedit) yedit->setText(osNumbers().DoubleToString(m->centrey, 2));
  if (!sender || sender == fp) scaleEdit->setText(osNumbers().DoubleToString(m->scale, 0));
  xedit->setEnabled(specifyBox->checked());
  yedit->setEnabled(specifyBox->checked());
  scaleEdit->setEnabled(scaleSpecifyBox->checked());
  if (fp->arrowUsed) {
    fp->arrowx = m->centrex;
    fp->arrowy = m->centrey;
  }
  previewBut->setEnabled(false);
  const std::string before = gazName;
  gazName = navman ? navman->NamedLocation(m->centrex, m->centrey, m->scale) : std::string();
  saveGazBut->setEnabled(gazName.empty());
  if (tokenman) tokenman->namedLocation = gazName;
  if (gazName != before && tv) tv->updateTextBoxes();
  colourBut->setEnabled(locBox->checked());
  widEdit->setEnabled(locBox->checked());
  Invalidate();
}

void TmapPage::doChangeBox(void*) {}

void TmapPage::showOpenedFile() {
  Tmapdata* m = md();
  if (!m) return;
  m->specifyCentre = true;
  defaultBox->setchecked(false);
  specifyBox->setchecked(true);
  xedit->setEnabled(true);
  yedit->setEnabled(true);
  scaleEdit->setEnabled(true);
  previewBox->setenabled(!astemplate || !fp->filename.empty());
  Invalidate();
  if (previewBox->checked()) refreshPreview();
}

void TmapPage::doClick(void* sender) {
  Tmapdata* m = md();
  if (!m) return;
  // A radio box clicked while checked stays checked.
  for (TcheckBox* r : {projectBox, fileBox, defaultBox, specifyBox, scaleBox, scaleSpecifyBox})
    if (sender == r && !r->checked()) r->setchecked(true);
  Tview* pv = hasProjectView() ? tv->f->projectView : nullptr;
  const bool other = !fp->filename.empty();
  if (sender == projectBox) {
    fileBox->setchecked(false);
    openBut->setEnabled(false);
    if (other) {
      fp->filename.clear();
      if (m->mapCore) m->mapCore->setname("");
    }
    previewBox->setenabled(!astemplate || !fp->filename.empty());
    if (!pv) m->showPreview = false;
    if (!fbinding) redrawBox(true);
    m->showPreview = previewBox->checked();
    if (!fbinding) changed();
  } else if (sender == fileBox) {
    projectBox->setchecked(false);
    fp->filename.clear();
    if (m->mapCore) m->mapCore->setname("");
    redrawBox(true);
    openBut->setEnabled(true);
    changed();
  } else if (sender == openBut) {
    const std::string file = openBut->filename();
    if (file.empty()) return;
    fp->filename = file;
    if (!m->mapCore) m->mapCore = std::make_unique<TmapCore>();
    if (!m->mapCore->setname(file)) log("page map project not read: " + m->mapCore->err());
    double cx = 0, cy = 0, sc = 0;
    Tmapdata::getProjectCentre(file, cx, cy, sc);
    m->centrex = m->originalX = cx;
    m->centrey = m->originalY = cy;
    if (sc > 0) m->scale = m->originalScale = sc;
    xedit->setText(osNumbers().DoubleToString(cx, 2));
    yedit->setText(osNumbers().DoubleToString(cy, 2));
    scaleEdit->setText(osNumbers().DoubleToString(m->scale, 2));
    log("page map project " + file);
    showOpenedFile();
    redrawBox(true);
    changed();
  } else if (sender == defaultBox) {
    m->specifyCentre = false;
    specifyBox->setchecked(false);
    xedit->setEnabled(false);
    yedit->setEnabled(false);
    if (other || !pv) {
      xedit->setText(osNumbers().DoubleToString(m->originalX, 2));
      yedit->setText(osNumbers().DoubleToString(m->originalY, 2));
      if (other) {
        m->centrex = m->originalX;
        m->centrey = m->originalY;
      }
    } else if (tp && !fbinding) {
      // The main map goes back to where it was when the Page tab opened.
      pv->centrex = tp->mapViewX;
      pv->centrey = tp->mapViewY;
      m->centrex = tp->mapViewX;
      m->centrey = tp->mapViewY;
      xedit->setText(osNumbers().DoubleToString(m->centrex, 2));
      yedit->setText(osNumbers().DoubleToString(m->centrey, 2));
    }
    Invalidate();
    if (!fbinding) {
      redrawBox(true);
      changed();
    }
    previewBut->setEnabled(true);
  } else if (sender == specifyBox) {
    m->specifyCentre = true;
    defaultBox->setchecked(false);
    xedit->setEnabled(true);
    yedit->setEnabled(true);
    scaleEdit->setEnabled(scaleSpecifyBox->checked());
    enablePreviewBut();
    Invalidate();
    if (!fbinding) changed();
  } else if (sender == scaleBox) {
    m->specifyScale = false;
    scaleSpecifyBox->setchecked(false);
    scaleEdit->setEnabled(false);
    if (other || !pv) {
      scaleEdit->setText(osNumbers().DoubleToString(m->originalScale, 2));
      if (other) m->scale = m->originalScale;
    } else if (tp && tp->mapScale > 0 && !fbinding) {
      m->scale = tp->mapScale;
      scaleEdit->setText(osNumbers().DoubleToString(m->scale, 2));
    }
    Invalidate();
    if (!fbinding) {
      redrawBox(true);
      redrawLocations();
      changed();
    }
    previewBut->setEnabled(false);
  } else if (sender == scaleSpecifyBox) {
    m->specifyScale = true;
    scaleBox->setchecked(false);
    scaleEdit->setEnabled(true);
    enablePreviewBut();
    Invalidate();
    if (!fbinding) changed();
  } else if (sender == previewBox) {
    m->showPreview = previewBox->checked();
    previewBut->setEnabled(true);
    refreshPreview();
    changed();
  } else if (sender == previewBut) {
    refreshPreview();
    changed();
  } else if (sender == locBox) {
    m->asLocation = locBox->checked();
    colourBut->setEnabled(locBox->checked());
    widEdit->setEnabled(locBox->checked());
    Invalidate();
    if (previewBox->checked()) refreshPreview();
    changed();
  } else if (sender == xedit || sender == yedit) {
    double v = 0;
    if (!mapPageNumber(static_cast<Tedit*>(sender)->text(), v)) return;
    (sender == xedit ? m->centrex : m->centrey) = v;
    doChangeCentre(sender);
    enablePreviewBut();
    changed();
  } else if (sender == scaleEdit) {
    double v = 0;
    if (!mapPageNumber(scaleEdit->text(), v) || v <= 0) return;
    m->scale = v;
    doChangeCentre(scaleEdit);
    enablePreviewBut();
    if (!previewBut->enabled()) redrawLocations();
    log("page map box scale " + osNumbers().DoubleToString(v, 2));
    changed();
  } else if (sender == gazBut) {
    TmenuItem3 root;
    buildGazMenu(root);
    TpopUpMenu3 menu(this);
    const TPoint at = gazBut->ClientToScreen(TPoint{gazBut->Width(), 0});
    const bool chosen = menu.PopUp(at.x, at.y, &root) && menu.selected();
    const int64_t id = chosen ? menu.selected()->id : 0;
    const std::string caption = chosen ? menu.selected()->caption : std::string();
    const std::string hint = chosen ? menu.selected()->hint : std::string();
    if (chosen) gazChosen(int32_t(id), caption, hint);
  } else if (sender == saveGazBut) {
    std::string name;
    TstrEdit ed;
    if (!ed.execute(name, saveGazBut)) return;
    std::string why;
    if (!saveLocation(name, why)) yo(why);
  } else if (sender == colourBut) {
    if (colourBut->selectedColour >= 0) m->locColour = colourBut->getcolI();
    redrawBox(false);
    changed();
  } else if (sender == widEdit) {
    double v = 0;
    if (!mapPageNumber(widEdit->text(), v) || v <= 0) return;
    m->locWidth = v;
    redrawBox(false);
    changed();
  }
}

void TmapPage::buildGazMenu(TmenuItem3& root) {
  const TStrings* g = projectGaz();
  const int32_t systems = sysGaz ? sysGaz->getCount() : 0;
  if (g && !g->empty()) {
    TmenuItem3* into = &root;
    if (systems > 0) into = root.add(osText().wd("navigate", "project gazetteer"), 100);
    const int32_t n = std::min<int32_t>(int32_t(g->size()), kMapPageGazShown);
    for (int32_t i = 0; i < n; ++i) {
      const std::string& line = (*g)[size_t(i)];
      const size_t eq = line.find('=');
      TmenuItem3* it = into->add(line.substr(0, eq), 300 + i);
      it->hint = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    }
    if (int32_t(g->size()) > kMapPageGazShown) {
      into->add("-", 0);
      into->add(osText().wd("navigate", "more locations") + "...", 99);
    }
  }
  for (int32_t k = 0; k < systems; ++k) {
    TmenuItem3* top = root.add(sysGaz->getname(k), 100 + k);
    const TStrings& list = sysGaz->getgaz(k);
    if (list.size() >= 20) continue;
    for (size_t i = 0; i < list.size(); ++i) {
      const size_t eq = list[i].find('=');
      top->add(list[i].substr(0, eq), 300 + int32_t(i))->hint =
          eq == std::string::npos ? std::string() : list[i].substr(eq + 1);
    }
  }
}

void TmapPage::gazChosen(int32_t id, const std::string& caption, const std::string& value) {
  Tmapdata* m = md();
  if (!m) return;
  std::string name = caption, place = value;
  if (id == 99 || (id >= 100 && id < 300)) {
    // A list too long for the menu: the gazetteer dialog over the whole list.
    const TStrings* list = nullptr;
    if (id == 99)
      list = projectGaz();
    else if (sysGaz && id - 100 < sysGaz->getCount())
      list = &sysGaz->getgaz(id - 100);
    if (!list) return;
    const TPoint at = gazBut->ClientToScreen(TPoint{gazBut->Width(), 0});
    TgazDlg dlg(at.x, at.y, nav_gaz, nullptr);
    dlg.setAbove(true);
    dlg.setList(*list);
    const int32_t r =
        navman && navman->showDialog ? navman->showDialog(dlg) : int32_t(dlg.ShowModal());
    if (r != mrOk || dlg.resultid < 0 || dlg.resultid >= int32_t(list->size())) return;
    const std::string& line = (*list)[size_t(dlg.resultid)];
    const size_t eq = line.find('=');
    name = line.substr(0, eq);
    place = eq == std::string::npos ? std::string() : line.substr(eq + 1);
  }
  double x = 0, y = 0, sc = 0;
  mapPagePlace(place, x, y, sc);
  xedit->setText(osNumbers().DoubleToString(x, 2));
  yedit->setText(osNumbers().DoubleToString(y, 2));
  scaleEdit->setText(osNumbers().DoubleToString(sc, 2));
  gazName = name;
  if (tokenman) tokenman->namedLocation = gazName;
  log("page map place " + name);
  if (previewBox->checked()) applyPlace();
  if (tv) tv->redraw(true);
  saveGazBut->setEnabled(false);
  changed();
}

void TmapPage::applyPlace() {
  Tmapdata* m = md();
  if (!m) return;
  readEdits();
  if (defaultBox->checked() && hasProjectView()) {
    Tview& pv = *tv->f->projectView;
    pv.centrex = m->centrex;
    pv.centrey = m->centrey;
    pv.setscale(m->scale);
  }
  refreshPreview();
}

bool TmapPage::saveLocation(const std::string& name, std::string& why) {
  Tmapdata* m = md();
  TStrings* g = projectGaz();
  why.clear();
  if (!m || !g) {
    why = osText().wd("navigate", "there is no project gazetteer to save the place in");
    return false;
  }
  if (name.empty()) {
    why = osText().wd("navigate", "a place needs a name");
    return false;
  }
  why = gazetteerNameFault(name);
  if (!why.empty()) {
    message = why;
    log("page map place refused: " + why);
    Invalidate();
    return false;
  }
  message.clear();
  gazName = name;
  g->push_back(name + "=" + osNumbers().DoubleToStrUK(m->centrex, 6) + "," +
               osNumbers().DoubleToStrUK(m->centrey, 6) + "," +
               osNumbers().DoubleToStrUK(m->scale, 6));
  std::sort(g->begin(), g->end());
  if (tokenman) tokenman->namedLocation = gazName;
  saveGazBut->setEnabled(false);
  log("page map place saved " + name);
  changed();
  return true;
}

void TmapPage::doResize() {
  const int32_t w = ClientWidth(), x0 = osScreen().gp(30), right = w - osScreen().gp(32);
  const int32_t ew = osScreen().gp(100), rowH = osScreen().gp(18);
  projectBox->SetBounds(x0, osScreen().gp(4), osScreen().gp(220), rowH);
  fileBox->SetBounds(x0, osScreen().gp(24), osScreen().gp(220), rowH);
  openBut->SetBounds(x0 + osScreen().gp(18), osScreen().gp(44), osScreen().gp(160),
                     osScreen().gp(20));
  defaultBox->SetBounds(x0, osScreen().gp(88), osScreen().gp(200), rowH);
  specifyBox->SetBounds(x0, osScreen().gp(108), osScreen().gp(120), rowH);
  xedit->SetBounds(right - ew, osScreen().gp(108), ew, osScreen().gp(20));
  yedit->SetBounds(right - ew, osScreen().gp(132), ew, osScreen().gp(20));
  scaleBox->SetBounds(x0, osScreen().gp(164), osScreen().gp(200), rowH);
  scaleSpecifyBox->SetBounds(x0, osScreen().gp(184), osScreen().gp(120), rowH);
  scaleEdit->SetBounds(right - ew, osScreen().gp(184), ew, osScreen().gp(20));
  gazBut->SetBounds(right - osScreen().gp(180), osScreen().gp(214), osScreen().gp(180),
                    osScreen().gp(20));
  saveGazBut->SetBounds(right - osScreen().gp(180), osScreen().gp(238), osScreen().gp(180),
                        osScreen().gp(20));
  previewBox->SetBounds(osScreen().gp(8), osScreen().gp(290), osScreen().gp(120), rowH);
  previewBut->SetBounds(right - ew, osScreen().gp(290), ew, osScreen().gp(20));
  locBox->SetBounds(osScreen().gp(8), osScreen().gp(314), osScreen().gp(140), rowH);
  widEdit->SetBounds(osScreen().gp(110), osScreen().gp(338), osScreen().gp(50), osScreen().gp(20));
  colourBut->SetBounds(right - osScreen().gp(80), osScreen().gp(338), osScreen().gp(80),
                       osScreen().gp(20));
  // The anchor square fills the free column beside the gazetteer buttons:
  // under the last row it would lie below the tab's page, out of reach.
  const int32_t side = osScreen().gp(60);
  box = TRect{osScreen().gp(8), gazBut->Top(), osScreen().gp(8) + side, gazBut->Top() + side};
  previewBox->setenabled(!astemplate || (fp && !fp->filename.empty()));
}

void TmapPage::logPlaces() {
  pageLogPlaces("page map ", {{"projectBox", projectBox},
                              {"fileBox", fileBox},
                              {"openBut", openBut},
                              {"defaultBox", defaultBox},
                              {"specifyBox", specifyBox},
                              {"xedit", xedit},
                              {"yedit", yedit},
                              {"scaleBox", scaleBox},
                              {"scaleSpecifyBox", scaleSpecifyBox},
                              {"scaleEdit", scaleEdit},
                              {"gazBut", gazBut},
                              {"saveGazBut", saveGazBut},
                              {"previewBox", previewBox},
                              {"previewBut", previewBut},
                              {"locBox", locBox},
                              {"widEdit", widEdit},
                              {"colourBut", colourBut}});
  const std::string at = pageControlPlace("page map anchors square", this);
  log(at + " " + std::to_string(box.left) + " " + std::to_string(box.top) + " " +
      std::to_string(box.right) + " " + std::to_string(box.bottom));
}

void TmapPage::doMouseMove(int32_t x, int32_t y) {
  const TPoint corners[4] = {
      {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
  fhit = 0;
  for (int32_t i = 0; i < 4 && !fhit; ++i)
    if (std::abs(x - corners[i].x) <= 4 && std::abs(y - corners[i].y) <= 4) fhit = i + 1;
  SetCursor(fhit ? crHandPoint : crDefault);
}

void TmapPage::doMouseDown(int32_t, int32_t) {
  if (!fp || fhit < 1 || fhit > 4) return;
  const Tanchor flag = Tanchor(1 << (fhit - 1));
  fp->setanchor(Tanchor((fp->fanchor & flag) ? (fp->fanchor & ~flag) : (fp->fanchor | flag)));
  log("page map anchors " + std::to_string(fp->fanchor));
  changed();
}

void TmapPage::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  doMouseMove(x, y);
}

void TmapPage::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  if (button == TMouseButton::mbLeft) doMouseDown(x, y);
}

void TmapPage::Paint(Tcanvas& canvas) {
  pagePaintBack(canvas, *this);
  TfontMan& fm = *fontman;
  // The three radio pairs are numbered.
  for (TcheckBox* first : {projectBox, defaultBox, scaleBox}) {
    canvas.TextOut(osScreen().gp(12), first->Top() + osScreen().gp(2), "1. ");
    canvas.TextOut(osScreen().gp(12), first->Top() + first->Height() + osScreen().gp(4), "2. ");
  }
  canvas.Pen.Color = 0xC0C0C0;
  canvas.Pen.Style = psDot;
  for (int32_t y :
       {defaultBox->Top() - osScreen().gp(4), yedit->Top() + yedit->Height() + osScreen().gp(4),
        scaleEdit->Top() + scaleEdit->Height() + osScreen().gp(4)}) {
    canvas.MoveTo(0, y);
    canvas.LineTo(ClientWidth(), y);
  }
  canvas.Pen.Style = psSolid;
  fm.CaptionL(canvas, xedit, osText().wd("general", "centre x"));
  fm.CaptionL(canvas, yedit, osText().wd("general", "centre y"));
  fm.CaptionL(canvas, scaleEdit, osText().wd("general", "scale"));
  fm.CaptionL(canvas, widEdit, osText().wd("print", "Box's line width"));
  fm.CaptionR(canvas, widEdit, osText().wd("general", "mm"));
  canvas.Font.Color = clBlack;
  if (fp && !fp->filename.empty()) {
    canvas.Font.Color = openBut->enabled() ? TColor(0xFF0000) : TColor(0x808080);
    canvas.TextOut(openBut->Left(), openBut->Top() + openBut->Height() + osScreen().gp(2),
                   osScreen().shortenedFilename(
                       canvas, ClientWidth() - openBut->Left() - osScreen().gp(4), fp->filename));
  }
  const int32_t below = saveGazBut->Top() + saveGazBut->Height() + osScreen().gp(4);
  if (!gazName.empty()) {
    canvas.Font.Color = TColor(0xFF0000);
    const int32_t tw = canvas.TextWidth(gazName);
    canvas.TextOut(saveGazBut->Left() + saveGazBut->Width() - tw, below, gazName);
  }
  if (!message.empty()) {
    canvas.Font.Color = TColor(0x0000C0);
    canvas.TextOut(osScreen().gp(8), below + osScreen().gp(14), message);
  }
  pagePaintAnchors(canvas, box, fp);
  canvas.Brush.Style = bsSolid;
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
