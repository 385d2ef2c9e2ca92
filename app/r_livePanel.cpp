// The Live layer section's panel: its menu, the live layer's save with the
// previous version kept in its own format, the retrievals and the commands
// handed to the drawing manager.
#include "coords/r_LL.h"
#include "formats/r_vectorWrite.h"
#include "app/r_livePanel.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/r_liveReport.h"
#include "app/r_sideBar.h"
#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_shp.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "layers/r_layerReport.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/canvas.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "tools_ui/r_overPanel.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

std::string lpLowerExt(const std::string& file) {
  std::string e = fs::path(file).extension().string();
  asciiLowerInPlace(e);
  return e;
}

// Every kind of previous version the session folder may hold.
const char* const kLpPriorExts[] = {".dra", ".shp", ".shx", ".dbf", ".prj", ".cpg", ".gpkg"};

} // namespace

bool liveSessionFileUsable(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const auto size = fs::file_size(path, ec);
  return !ec && size > 50;
}

std::vector<std::string> liveFileParts(const std::string& file) {
  std::vector<std::string> out{file};
  if (lpLowerExt(file) != ".shp") return out;
  const fs::path base = fs::path(file);
  for (const char* ext : {".shx", ".dbf", ".prj", ".cpg"}) {
    std::string upper = ext;
    asciiUpperInPlace(upper);
    for (const std::string& e : {std::string(ext), upper}) {
      fs::path p = base;
      p.replace_extension(e);
      std::error_code ec;
      if (fs::is_regular_file(p, ec)) {
        out.push_back(p.string());
        break;
      }
    }
  }
  return out;
}

std::string livePriorName(const std::string& sessionFolder, const std::string& saved) {
  std::string ext = lpLowerExt(saved);
  if (ext.empty()) ext = ".dra";
  return sessionFolder + "prior" + ext;
}

bool liveKeepPrior(const std::string& file, const std::string& sessionFolder, std::string* why) {
  std::error_code ec;
  fs::create_directories(sessionFolder, ec);
  for (const char* ext : kLpPriorExts) fs::remove(sessionFolder + "prior" + ext, ec);
  for (const std::string& part : liveFileParts(file)) {
    const std::string target = livePriorName(sessionFolder, part);
    ec.clear();
    fs::copy_file(part, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      if (why) *why = "cannot keep \"" + part + "\" as \"" + target + "\": " + ec.message();
      return false;
    }
  }
  return true;
}

// ===========================================================================

TlivelayerPanel::TlivelayerPanel(Tcontrol* owner, Tproject* p) : TZQcontrol(owner), project(p) {
  SetBounds(0, 0, 300, 100);
  sidemenu = new Tsidemenu(this);
  const auto wd = [](const char* s) { return osText().wd("tools", s); };
  static const std::pair<const char*, int32_t> rows[] = {
      {"Live layer properties", lvp_rowProps},
      {"Clear the live layer", lvp_rowClear},
      {"Load a file into the live layer", lvp_rowLoad},
      {"Save the live layer as", lvp_rowSave},
      {"Make extract for current view", lvp_rowExtract},
      {"Select all", lvp_rowSelectAll},
      {"Live layer history", lvp_rowHistory},
      {"Temporary markers", lvp_rowMarkers},
      {"Save as text report", lvp_rowReport}};
  for (const auto& [caption, id] : rows) {
    Tsidemenuitem* r = sidemenu->add(wd(caption), id);
    r->menu->topid = id;
    if (id == lvp_rowLoad || id == lvp_rowSave || id == lvp_rowMarkers)
      r->onPopulate = [this](Tcontrol* row) { doPopulate(static_cast<Tsidemenuitem*>(row)); };
    if (id == lvp_rowReport) {
      r->startOfGroup = true;
      r->leftText = osText().wd("live", "Live layer summary");
    }
  }
  sidemenu->onClick = [this](Tcontrol*) { doClick(sidemenu); };
  reportPanel = new TreportPanel(this);
  // Made after the report panel so that it lies over it when shown.
  overPanel = new ToverPanel(this);
  overPanel->Hide();
  // The layer stack rebuilds the live report on each map drawing while it is
  // active; every rebuild reaches the style report below the menu.
  Tproject* pj = project ? project : korvane::project.get();
  if (pj && pj->layers && pj->layers->liveReport) {
    liveReport = pj->layers->liveReport.get();
    liveReport->onUpdate = [this](TzqObject*) { reportPanel->doUpdate(liveReport, false); };
  }
  if (pj && pj->live) {
    overPanel->styleChoice = pj->live->styleChoice.get();
    overPanel->dataLink = pj->live->dataLink.get();
  }
  for (int32_t id : {lvp_rowLoad, lvp_rowSave, lvp_rowMarkers}) doPopulate(sidemenu->find(id));
  SetHeight(std::max(1, sidemenu->naturalHeight() - 1));
  doResize();
  updateButtons();
}

TlivelayerPanel::~TlivelayerPanel() {
  if (liveReport) liveReport->onUpdate = nullptr;
}

std::string TlivelayerPanel::sessionFolder() const {
  return sessionDir.empty() ? instanceFolder() : sessionDir;
}

std::string TlivelayerPanel::lastSaved() const {
  return settings().readString("live", "last saved", "");
}

std::string TlivelayerPanel::priorFile() const {
  const std::string saved = lastSaved();
  if (saved.empty()) return "";
  const std::string prior = livePriorName(sessionFolder(), saved);
  return liveSessionFileUsable(prior) ? prior : "";
}

void TlivelayerPanel::message(const std::string& text) {
  lastError = text;
  if (onMessage)
    onMessage(text);
  else
    errmsg(text);
}

bool TlivelayerPanel::pick(int32_t x, int32_t y, bool save, const std::vector<int32_t>& types,
                           std::string& file) {
  if (onPick) return onPick(x, y, save, types, file);
  Tpick p(this);
  bSet set;
  for (int32_t t : types) set.set(size_t(t));
  p.setFilename(file);
  if (!(save ? p.Save(x, y, "live", set) : p.Open(x, y, "live", set))) return false;
  file = p.filename();
  return true;
}

void TlivelayerPanel::doResize() {
  if (!sidemenu || !reportPanel) return;
  const int32_t mh = sidemenu->naturalHeight();
  sidemenu->SetBounds(0, 0, ClientWidth(), mh);
  reportPanel->SetBounds(0, mh, ClientWidth(), std::max(0, ClientHeight() - mh));
  if (overPanel) {
    // Over the last menu row and the report below it.
    const Tsidemenuitem* first = sidemenu->count() > 0 ? sidemenu->getitem(0) : nullptr;
    const int32_t top = std::max(0, mh - (first ? first->Height() : 0));
    overPanel->SetBounds(0, top, ClientWidth(), std::max(0, ClientHeight() - top));
  }
}

void TlivelayerPanel::reportHover(Tgob* ob) {
  if (!overPanel) return;
  Tproject* p = project ? project : korvane::project.get();
  Tlivelayer* live = p ? p->live.get() : nullptr;
  overPanel->styleChoice = live ? live->styleChoice.get() : nullptr;
  overPanel->dataLink = live ? live->dataLink.get() : nullptr;
  overPanel->doHover(ob);
}

void TlivelayerPanel::showHover() {
  if (!overPanel) return;
  const int32_t natural = std::max(1, sidemenu->naturalHeight() - 1);
  const int32_t room = si ? si->Height() - si->capHt : 0;
  if (std::max(natural, room) != Height()) SetHeight(std::max(natural, room));
  if (!overPanel->Visible()) {
    overPanel->Show();
    overPanel->BringToFront();
  }
}

void TlivelayerPanel::dropStaleHover() {
  if (!overPanel) return;
  Tproject* p = project ? project : korvane::project.get();
  Tlivelayer* live = p ? p->live.get() : nullptr;
  // The live layer may have taken another style choice or data link.
  overPanel->styleChoice = live ? live->styleChoice.get() : nullptr;
  overPanel->dataLink = live ? live->dataLink.get() : nullptr;
  if (!overPanel->fgob) return;
  TgobArray* g = live ? &live->liveG() : nullptr;
  for (int32_t i = 0; g && i < g->count(); ++i)
    if (g->getItem(i) == overPanel->fgob) return;
  overPanel->priorGob = nullptr;
  reportHover(nullptr);
}

void TlivelayerPanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(0xF4F4F4);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
}

void TlivelayerPanel::reenter() {
  Tproject* p = project ? project : korvane::project.get();
  if (p && p->layers && p->layers->liveReport) p->layers->liveReport->active = true;
  updateButtons();
  refreshReport();
  if (overPanel && p && p->live) overPanel->dataLink = p->live->dataLink.get();
}

void TlivelayerPanel::refreshReport() {
  Tproject* p = project ? project : korvane::project.get();
  if (!p || !p->layers || !p->layers->liveReport || !p->live) return;
  TlayerReport& r = *p->layers->liveReport;
  if (!r.active) return;
  if (p->live->styleChoice) r.process(p->live->liveG(), *p->live->styleChoice);
  reportPanel->doUpdate(&r, false); // also when processing raised no event
}

void TlivelayerPanel::doclose() {
  Tproject* p = project ? project : korvane::project.get();
  if (p && p->layers && p->layers->liveReport) p->layers->liveReport->active = false;
  if (onHideEditors) onHideEditors();
  sidemenu->highlight(0);
}

void TlivelayerPanel::updateButtons() {
  Tproject* p = project ? project : korvane::project.get();
  const bool has = p && p->live && !p->live->empty();
  for (int32_t id : {lvp_rowExtract, lvp_rowClear, lvp_rowSave, lvp_rowReport})
    sidemenu->enable(id, has);
  // "Select all" feeds the selection page, which comes with the selection
  // tools.
  if (Tsidemenuitem* r = sidemenu->find(lvp_rowSelectAll)) {
    if (onSelectAll) {
      r->setEnabled(has);
    } else {
      markRowNotAvailableYet(*r, osText().wd("live", "Selecting all live objects"));
    }
  }
  sidemenu->enable(lvp_rowHistory, p && p->bul && p->bul->count() > 0);
  if (Tsidemenuitem* r = sidemenu->find(lvp_rowProps)) {
    const int32_t option = p && p->live && p->live->styleChoice ? p->live->styleChoice->option : 0;
    r->leftText = option == 1                  ? osText().wd("style", "one style applied")
                  : option == 2 || option == 3 ? osText().wd("style", "styles from data values")
                                               : std::string();
    r->Invalidate();
  }
}

// ===========================================================================
// Menus

void TlivelayerPanel::doPopulate(Tsidemenuitem* row) {
  if (!row) return;
  TmenuItem3& m = *row->menu;
  m.clear();
  m.topid = row->id;
  if (row->id == lvp_rowSave)
    populateSave(m);
  else if (row->id == lvp_rowLoad)
    populateLoad(m);
  else if (row->id == lvp_rowMarkers)
    populateMarkers(m);
}

void TlivelayerPanel::populateSave(TmenuItem3& m) {
  Tproject* p = project ? project : korvane::project.get();
  const int32_t type =
      p && p->layers && p->layers->liveReport ? p->layers->liveReport->getObType() : 0;
  wantshape = type == o_point || type == o_line || type == o_polyGon;
  const std::string filter = wantshape ? "dra,shp" : "*.dra";
  TmenuItem3* b = m.add(osText().wd("general", "Browse for file (" + filter + ")"), lvp_browseSave);
  b->bold = true;
  b->endOfGroup = true;
  if (recent) {
    const TStrings files =
        wantshape ? recent->getGroup("live") : recent->recentFilesOfType("live", 1);
    TmenuItem3* last = nullptr;
    for (const std::string& f : files) {
      last = m.add(f, lvp_recent);
      last->hint = f;
    }
    if (last) last->endOfGroup = true;
  }
  TmenuItem3* l =
      m.add(osText().wd("layer", "Load saved file as a passive layer"), lvp_saveAsLayer);
  l->boolValue = &saveAsLayer;
}

void TlivelayerPanel::populateLoad(TmenuItem3& m) {
  Tproject* p = project ? project : korvane::project.get();
  TmenuItem3* b = m.add(osText().wd("general", "Browse for file (dra,shp,gpkg)"), lvp_browseLoad);
  b->bold = true;
  b->endOfGroup = true;
  const TStrings files = recent ? recent->getGroup("live") : TStrings();
  TmenuItem3* last = nullptr;
  for (const std::string& f : files) {
    last = m.add(f, lvp_recent);
    last->hint = f;
  }
  if (last) last->endOfGroup = true;
  if (!priorFile().empty())
    m.add(osText().wd("general", "Retrieve prior version of") + ": " + lastSaved(), lvp_prior);
  TmenuItem3* e =
      m.add(osText().wd("live", "Retrieve earlier version of saved live layer"), lvp_earlier);
  e->enabled = backupDB && !backupDB->tree().empty();
  if (liveSessionFileUsable(sessionFolder() + "prior live layer.dra"))
    m.add(osText().wd("general", "Retrieve last session's live layer"), lvp_lastSession);
  if (p && p->live && !p->live->empty()) {
    TmenuItem3* a = m.add(osText().wd("tools", "Append to existing live layer"), lvp_append);
    a->boolValue = &p->live->appendToLive;
  }
}

void TlivelayerPanel::populateMarkers(TmenuItem3& m) {
  const int32_t n = markerCount ? markerCount() : 0;
  const bool visible = markersVisible ? markersVisible() : true;
  const auto wd = [](const char* s) { return osText().wd("tools", s); };
  m.add(wd("Delete all markers"), lvp_markDelete)->enabled = n > 0;
  const bool hide = n > 0 && visible;
  m.add(wd(hide ? "Hide markers" : "Show markers"), hide ? lvp_markHide : lvp_markShow)->enabled =
      n > 0;
  m.add(wd("Save markers to"), lvp_markSave)->enabled = n > 0;
  m.add(wd("Load markers from a file"), lvp_markLoad);
  if (visible && n > 1) m.add(wd("Convert markers to a line"), lvp_markLine);
  if (visible && n > 2) m.add(wd("Convert markers to a polygon"), lvp_markPolygon);
  if (visible && n > 0) m.add(wd("Convert markers to points"), lvp_markPoints);
}

// ===========================================================================
// Commands

void TlivelayerPanel::doClick(void* sender) {
  setproc("TlivelayerPanel.doClick");
  if (sender != sidemenu) return;
  if (onHideEditors) onHideEditors();
  sidemenu->highlight(0);
  TmenuItem3* entry = sidemenu->selectedMenuItem();
  command(int32_t(sidemenu->topId()), int32_t(sidemenu->id()), entry, sidemenu->screenx(),
          sidemenu->screeny());
  sidemenu->clearSel();
}

void TlivelayerPanel::loadFile(const std::string& file) {
  Tproject* p = project ? project : korvane::project.get();
  if (!p || !p->live) return;
  if (p->live->appendToLive)
    p->live->append(file);
  else
    p->live->load(file);
  if (onRedrawLive) onRedrawLive();
}

bool TlivelayerPanel::command(int32_t row, int32_t id, TmenuItem3* entry, int32_t x, int32_t y) {
  Tproject* p = project ? project : korvane::project.get();
  if (!p || !p->live) return false;
  lastError.clear();
  bool ok = true;
  const auto purge = [this] {
    if (backupDB) backupDB->purgeLive();
  };
  switch (row) {
  case lvp_rowClear:
    if (onDrawmanCommand) onDrawmanCommand(1);
    if (onRedrawLive) onRedrawLive();
    break;
  case lvp_rowSave:
    if (id == lvp_saveAsLayer) break; // the mark only toggles
    if (id == lvp_recent && entry) {
      const std::string f = entry->hint;
      if (onOverwriteOK && osFiles().FileExists(f) && !onOverwriteOK(f)) return false;
      ok = save(f);
      if (ok && recent) recent->add("live", f);
    } else {
      std::string f = recent ? recent->lastLiveLayer : "";
      const std::vector<int32_t> types =
          wantshape ? std::vector<int32_t>{1, 6, 211} : std::vector<int32_t>{1};
      if (!pick(x + 1, y, true, types, f)) return false;
      ok = save(f);
      if (ok && recent) recent->add("live", f);
    }
    break;
  case lvp_rowLoad:
    if (id == lvp_append) break; // the mark only toggles
    if (id == lvp_recent && entry) {
      const std::string f = entry->hint;
      if (!osFiles().FileExists(f)) {
        message(osText().wd("general", "file not found") + ": \"" + f + "\"");
        return false;
      }
      purge();
      loadFile(f);
      if (recent) {
        recent->add("live", f);
        recent->lastLiveLayer = f;
      }
    } else if (id == lvp_lastSession) {
      const std::string f = sessionFolder() + "prior live layer.dra";
      if (!liveSessionFileUsable(f)) return false;
      purge();
      loadFile(f);
      if (recent) recent->lastLiveLayer.clear();
    } else if (id == lvp_prior) {
      const std::string f = priorFile();
      if (f.empty()) return false;
      purge();
      loadFile(f);
      const std::string saved = lastSaved();
      if (recent) {
        recent->add("live", saved);
        recent->lastLiveLayer = saved;
      }
    } else if (id == lvp_earlier) {
      if (onEarlier) onEarlier(x, y);
    } else {
      purge();
      if (onDrawmanCommand) onDrawmanCommand(p->live->appendToLive ? 4 : 3);
    }
    break;
  case lvp_rowProps:
    sidemenu->highlight(lvp_rowProps);
    // A function key gives no place: the editor opens beside its row.
    if (x == 0 && y == 0) {
      sidemenu->getScreenXY(sidemenu->find(lvp_rowProps));
      x = sidemenu->screenx();
      y = sidemenu->screeny();
    }
    if (onProperties) onProperties(x, y);
    break;
  case lvp_rowReport: {
    std::string f;
    if (!pick(x, y, true, {27}, f)) return false;
    // The style report as CSV, rebuilt from the live drawing first.
    if (!p->layers || !p->layers->liveReport || !p->live->styleChoice) return false;
    TlayerReport& r = *p->layers->liveReport;
    r.process(p->live->liveG(), *p->live->styleChoice);
    ok = r.saveAs(f);
    if (!ok) message("cannot save \"" + f + "\": " + r.err());
    break;
  }
  case lvp_rowExtract: {
    std::string f;
    if (!pick(x, y, true, {1}, f)) return false;
    ok = onExtract ? onExtract(f) : false;
    break;
  }
  case lvp_rowSelectAll:
    if (onSelectAll) onSelectAll();
    break;
  case lvp_rowHistory:
    if (onHistory) onHistory(x, y);
    break;
  case lvp_rowMarkers:
    if (id >= lvp_markDelete && id <= lvp_markPoints && onDrawmanCommand) onDrawmanCommand(id);
    break;
  default:
    break;
  }
  updateButtons();
  refreshReport();
  return ok;
}

bool TlivelayerPanel::save(const std::string& f) {
  setproc("TlivelayerPanel.save");
  Tproject* p = project ? project : korvane::project.get();
  if (!p || !p->live) return false;
  if (!osFiles().ValidFilename(f, false)) {
    message("invalid filename: \"" + f + "\"");
    return false;
  }
  if (osFiles().FileExists(f)) {
    // The previous version goes to the session folder in its own format;
    // when it cannot be kept the file is not overwritten.
    std::string why;
    if (!liveKeepPrior(f, sessionFolder(), &why)) {
      message(why);
      return false;
    }
    settings().writestring("live", "last saved", f);
    if (backupDB && lpLowerExt(f) == ".dra") backupDB->save(f);
  }
  const int32_t epsg = p->layers ? p->layers->epsgCode : 0;
  if (saveAsLayer && p->layers) {
    log("livesave a");
    if (p->layers->SaveLiveAsLayer(f) < 0) {
      message("cannot save \"" + f + "\": " + p->layers->err());
      return false;
    }
    log("livesave b");
    if (onDrawmanCommand) onDrawmanCommand(1);
    log("livesave c");
    if (onSavedAsLayer) onSavedAsLayer();
    log("livesave d");
    return true;
  }
  // the one vector writer of the script's save and the Vector section's export
  std::string why;
  const bool ok = writeVectorFile(p->live->liveG(), vectorWriteOfEpsg(epsg), f, getLL2(), why);
  if (!ok) {
    message("cannot save \"" + f + "\"" + (why.empty() ? std::string() : ": " + why));
    return false;
  }
  return true;
}

} // namespace korvane

namespace korvane {

std::unique_ptr<Tcontrol> newLivelayerPanel(TsidePanel& bar, TsideItem& section,
                                            TsectionHooks& hooks) {
  auto lp = std::make_unique<TlivelayerPanel>(&bar, bar.project);
  lp->si = &section;
  lp->onRedrawLive = bar.hooks.redrawLive;
  lp->onHideEditors = bar.hooks.hideFloating;
  TlivelayerPanel* p = lp.get();
  hooks.reenter = [p] { p->reenter(); };
  hooks.close = [p](Tcontrol*) { p->doclose(); };
  hooks.clickRow = [p](int32_t row) { p->command(row, row, nullptr, 0, 0); };
  return lp;
}

} // namespace korvane
