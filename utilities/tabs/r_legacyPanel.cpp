// The older-version section: its menu and the conversions it runs.
#include "utilities/tabs/r_legacyPanel.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "drawing/r_DataSymbols.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_mapCore.h"
#include "page/model/r_furniture.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "project/r_project.h"
#include "project/r_shortcut.h"
#include "styles/r_ZQ3.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// The menu: section id, caption, help key; rows of (id, caption, pattern, help key).
struct TlegacyRow {
  int32_t id;
  const char* caption;
  const char* pattern;
  const char* help;
};
struct TlegacySection {
  int32_t id;
  const char* caption;
  const char* help;
  TlegacyRow rows[3];
};

constexpr TlegacySection kLegacySections[] = {
    {1,
     "Import project",
     "utilities-legacy|proj",
     {{1, "from version 4 project file", " (*.geo)", "utilities-legacy|proj4"},
      {2, "from version 3 project file", " (*.geo)", "utilities-legacy|proj3"},
      {0, nullptr, nullptr, nullptr}}},
    {2,
     "Import styles",
     "utilities-legacy|styles",
     {{1, "from version 4 style file", " (*.ZQstyles)", "utilities-legacy|zqstyles"},
      {2, "from version 3 style file", " (*.stl)", "utilities-legacy|stl"},
      {3, "from version 4 project file", " (*.geo)", "utilities-legacy|geostyles"}}},
    {3,
     "Import symbols",
     "utilities-legacy|symbols",
     {{1, "from version 4 style file", " (*.ZQstyles)", "utilities-legacy|zqsymbols"},
      {2, "from version 3 symbol file", " (*.syb)", "utilities-legacy|syb"},
      {3, "from version 4 project file", " (*.geo)", "utilities-legacy|geosymbols"}}},
    {4,
     "Import page templates",
     "utilities-legacy|page",
     {{1, "from version 4 page template file", " (*.ZQpage)", "utilities-legacy|zqpage"},
      {2, "from version 3 page template file", " (*.ptp)", "utilities-legacy|ptp"},
      {3, "from project file", " (*.geo)", "utilities-legacy|geopage"}}},
    {6,
     "Import shortcut buttons",
     "utilities-legacy|nav",
     {{1, "from version 4 project file", " (*.geo)", "utilities-legacy|nav4"},
      {2, "from version 3 project file", " (*.geo)", "utilities-legacy|nav3"},
      {0, nullptr, nullptr, nullptr}}},
};

// The form of a project file: 3 ("Project" / "type"), 4 (a section
// "version 4 project"), 5 (a "Project" or "Map" section); 0 when it is no
// project.
int32_t legacyProjectForm(const std::string& file) {
  TZQini ini(file, true);
  // Told apart as the project reader tells them apart, so that the forms it
  // reads as older ones are the ones converted here.
  const int32_t form = projectFormOf(ini);
  if (form != 5) return form;
  return ini.sectionExists("Project") || ini.sectionExists("Map") ? 5 : 0;
}

// Copies `source` byte for byte to `target` through a temporary file.
bool legacyCopy(const std::string& source, const std::string& target, std::string& why) {
  std::string bytes, cause;
  if (!platform::readRegularFile(source, bytes, cause)) {
    why = "cannot read " + source + ": " + cause;
    return false;
  }
  if (!platform::saveFileBytes(target, bytes, cause)) {
    why = "cannot write " + target + ": " + cause;
    return false;
  }
  return true;
}

// Gives the shared coordinate system its type back when it goes.
struct TlegacyProjectionKeeper {
  int32_t type, epsg;
  TlegacyProjectionKeeper()
      : type(getProjection().LL().projType()), epsg(getProjection().LL().epsgcode()) {}
  ~TlegacyProjectionKeeper() {
    TlatLong2& ll = getProjection().LL();
    if (ll.projType() != type || ll.epsgcode() != epsg) {
      ll.setProj(type);
      if (epsg != ll.epsgcode()) ll.fEpsgCode = epsg;
    }
  }
};

// "open,<project>" and "view,<file>" lines with their paths below `dir` as tokens.
std::string legacyTokenised(const std::string& value, const std::string& dir) {
  for (const char* kind : {"open", "view"}) {
    const size_t n = std::string(kind).size();
    if (value.compare(0, n, kind) != 0) continue;
    const size_t comma = value.find(',');
    const std::string rest = comma == std::string::npos ? std::string() : value.substr(comma + 1);
    return std::string(kind) + "," + osFiles().enToken(dir, rest);
  }
  return value;
}

bool legacyReadable(const std::string& source, std::string& why) {
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    why = "cannot read " + source;
    return false;
  }
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    why = "cannot read " + source;
    return false;
  }
  return true;
}

} // namespace

bool legacySameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(b, ec) && fs::exists(a, ec)) return fs::equivalent(a, b, ec) && !ec;
  const fs::path pa = fs::weakly_canonical(a, ec);
  if (ec) return a == b;
  const fs::path pb = fs::weakly_canonical(b, ec);
  if (ec) return a == b;
  return pa == pb;
}

bool legacyConvertProject(const std::string& source, const std::string& target, std::string& why) {
  if (legacySameFile(source, target)) {
    why = "the target is the source itself: " + target;
    return false;
  }
  if (!legacyReadable(source, why)) return false;
  const TlegacyProjectionKeeper keeper;
  const int32_t form = legacyProjectForm(source);
  if (form == 0) {
    why = source + " is not a project file";
    return false;
  }
  if (form == 5) return legacyCopy(source, target, why);

  // A project object of the conversion's own, kept from the start project's
  // choice (a name that names no file) and from writing the session file.
  Tview view;
  TmicroStyle styles(osFiles().configdir() + "styles.ini");
  styles.readOnly = true;
  const std::string startBefore = startUpProject;
  startUpProject = std::string("\x01") + "no start project";
  // Never written as the session file when it goes.
  struct TlegacyProject {
    std::unique_ptr<Tproject> p;
    void release() {
      if (!p) return;
      p->readOnly = true;
      p.reset();
    }
    ~TlegacyProject() { release(); }
  } held{std::make_unique<Tproject>(&view, &styles)};
  startUpProject = startBefore;
  Tproject* p = held.p.get();
  const bool read = p->LoadFromFile(source);
  if (project) {
    getProjection().LL().setProj(project->projType);
  }
  if (!read) {
    why = "cannot read " + source + (p->err().empty() ? "" : ": " + p->err());
    return false;
  }
  if (p->readOnly) {
    why = source + " is read-only";
    return false;
  }
  p->doDelayed(nullptr);
  if (!p->saveAs(target)) {
    why = "cannot write " + target + (p->err().empty() ? "" : ": " + p->err());
    return false;
  }
  const int32_t version = p->projectVersion ? p->projectVersion : form;
  held.release();
  TStrings lines;
  const bool shortcuts = legacyShortcuts(source, version, lines) && !lines.empty();
  // The page layout the older project held, when it held one.
  Tfurniture page;
  const bool paged = version == 3   ? page.LoadFromV3(source)
                     : version == 4 ? page.LoadFromV4(source)
                                    : false;
  if (!paged)
    log("legacy: no page layout in " + source + (page.err().empty() ? "" : ": " + page.err()));
  if (!shortcuts && !paged) return true;
  TZQini ini(target);
  if (paged && !page.saveToIni(ini)) {
    why = "cannot write the page layout into " + target + ": " + page.err();
    std::error_code ec;
    fs::remove(target, ec);
    return false;
  }
  const std::string dir = ini.dir().empty() ? osFiles().ExtractFilePath(target) : ini.dir();
  for (const std::string& l : lines) {
    const size_t eq = l.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    ini.writestring("shortcuts", l.substr(0, eq), legacyTokenised(l.substr(eq + 1), dir));
  }
  if (!ini.saveAs(target)) {
    why = "cannot write the page layout and shortcut buttons into " + target + ": " + ini.err();
    // A half-done conversion is not left behind.
    std::error_code ec;
    fs::remove(target, ec);
    return false;
  }
  return true;
}

bool legacyImportStyles(const std::string& source, const std::string& target, std::string& why) {
  if (legacySameFile(source, target)) {
    why = "the target is the source itself: " + target;
    return false;
  }
  if (!legacyReadable(source, why)) return false;
  TmicroStyle engine(source);
  engine.readOnly = true;
  if (engine.loadFailed) {
    why = "cannot read " + source +
          (engine.library().err().empty() ? "" : ": " + engine.library().err());
    return false;
  }
  if (!engine.library().savetofile(target)) {
    why = "cannot write " + target + ": " + engine.library().err();
    return false;
  }
  return true;
}

bool legacyImportSymbols(const std::string& source, const std::string& target, bool fromSyb,
                         std::string& why) {
  if (legacySameFile(source, target)) {
    why = "the target is the source itself: " + target;
    return false;
  }
  if (!legacyReadable(source, why)) return false;
  TcustomSymbols store;
  if (fromSyb) {
    TsymbSet set;
    set.setFilename(source);
    for (int32_t i = 0; i < set.entries; ++i) {
      const std::vector<uint8_t>* meta = set.getsymbol(i);
      if (!meta) continue;
      TsymbolElements* s = store.new_();
      TelementRec* e = s->getitem(s->add());
      s->name = i < int32_t(set.names.size()) ? set.names[size_t(i)] : std::string();
      e->obType = o_metafile;
      e->emf = std::make_unique<std::vector<uint8_t>>(*meta);
      const TRect b = TsymbSet::getbounds(*meta);
      const double w = double(b.right) - b.left, h = double(b.bottom) - b.top;
      const double ratio = h > 0 ? w / h : 1;
      e->radius = ratio >= 1 ? 100 : 100 * ratio;
      store.update(s);
    }
  } else {
    TmicroLibrary lib(std::string(), nullptr);
    lib.justSymbols = true;
    if (!lib.loadfrom4(source, &store, true)) store.clear();
  }
  if (store.count() < 1) {
    why = osText().wd("utility", "no symbols found");
    return false;
  }
  TZQini ini;
  store.savetoIni(ini);
  if (!ini.saveAs(target)) {
    why = "cannot write " + target + ": " + ini.err();
    return false;
  }
  return true;
}

bool legacyImportPage(const std::string& source, const std::string& target, int32_t version,
                      std::string& why) {
  if (legacySameFile(source, target)) {
    why = "the target is the source itself: " + target;
    return false;
  }
  if (!legacyReadable(source, why)) return false;
  Tfurniture page;
  const bool read = version == 3 ? page.LoadFromV3(source) : page.LoadFromV4(source);
  if (!read) {
    why =
        "cannot read a page layout from " + source + (page.err().empty() ? "" : ": " + page.err());
    return false;
  }
  // Emptied: the template replaces the target, never merges into it. Named
  // after the target, so that the page's paths are kept relative to it.
  TZQini ini(target, true);
  ini.EraseAll();
  bool ok = page.saveToIni(ini);
  if (!ok) why = "cannot write " + target + ": " + page.err();
  if (ok && !ini.saveAs(target)) {
    why = "cannot write " + target + ": " + ini.err();
    ok = false;
  }
  ini.changed = false; // written here or not at all
  return ok;
}

bool legacyShortcuts(const std::string& source, int32_t version, TStrings& lines) {
  TshortMan sm;
  return version == 3 ? sm.getVersion3shortcuts(source, lines)
                      : sm.getVersion4shortcuts(source, lines);
}

bool legacyWriteShortcuts(const std::string& target, const TStrings& lines, std::string& why) {
  TZQini ini;
  if (!ini.WriteSection("shortcuts", &lines)) {
    why = "the shortcut lines cannot be written: " + ini.err();
    return false;
  }
  if (!ini.saveAs(target)) {
    why = "cannot write " + target + ": " + ini.err();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

TlegacyPanel::TlegacyPanel(Tcontrol* owner) : Tsidemenu(owner) {
  for (const TlegacySection& s : kLegacySections) {
    Tsidemenuitem* item = add(osText().wd("utility", s.caption), s.id);
    item->helpString = s.help;
    item->menu->topid = s.id;
    for (const TlegacyRow& r : s.rows) {
      if (!r.caption) break;
      TmenuItem3* row = item->menu->add(osText().wd("utility", r.caption) + r.pattern, r.id);
      row->hint = r.help;
      row->topid = s.id;
    }
  }
  onClick = [this](Tcontrol* s) { doClick(s); };
  SetBounds(Left(), Top(), Width(), naturalHeight());
}

TlegacyPanel::~TlegacyPanel() = default;

void TlegacyPanel::doClick(Tcontrol*) {
  int32_t section = int32_t(ftopid), row = int32_t(fid);
  const bool chosen = fsel != nullptr;
  if (fsel) {
    row = int32_t(fsel->id);
    if (fsel->topid) section = int32_t(fsel->topid);
  }
  clearSel();
  // A section's own row, clicked before one of its entries was chosen.
  if (!chosen && section == row) return;
  run(section, row);
}

void TlegacyPanel::message(const std::string& text) {
  log("legacy: " + text);
  yo(text);
}

bool TlegacyPanel::chooseOpen(int32_t fType, std::string& file) {
  Tpick p;
  if (!p.Open(fx, fy, "legacy", fType) || p.filename().empty()) return false;
  file = p.filename();
  return true;
}

bool TlegacyPanel::chooseSave(int32_t fType, const std::string& source, std::string& file) {
  Tpick p;
  if (!p.Save(fx, fy, "legacy", fType) || p.filename().empty()) return false;
  file = p.filename();
  if (legacySameFile(source, file)) {
    message(osText().wd("utility", "The target is the file being imported: choose another name"));
    return false;
  }
  return true;
}

void TlegacyPanel::run(int32_t section, int32_t row) {
  log("legacy row " + std::to_string(section) + " " + std::to_string(row));
  std::string source, target, why;
  bool ok = false;
  switch (section) {
  case 1:
    if (!chooseOpen(file_geo, source) || !chooseSave(file_geo, source, target)) return;
    ok = legacyConvertProject(source, target, why);
    break;
  case 2: {
    const int32_t kind = row == 1 ? file_zqstyles : row == 2 ? file_stl : file_geo;
    if (!chooseOpen(kind, source) || !chooseSave(file_styles, source, target)) return;
    ok = legacyImportStyles(source, target, why);
    break;
  }
  case 3: {
    const int32_t kind = row == 1 ? file_zqstyles : row == 2 ? file_syb : file_geo;
    if (!chooseOpen(kind, source)) return;
    if (row == 2) {
      TsymbSet probe;
      probe.setFilename(source);
      if (probe.entries < 1) {
        message(osText().wd("utility", "no symbols found"));
        return;
      }
    }
    if (!chooseSave(file_symbols, source, target)) return;
    ok = legacyImportSymbols(source, target, row == 2, why);
    break;
  }
  case 4: {
    const int32_t kind = row == 1 ? file_ZQpage : row == 2 ? file_ptp : file_geo;
    if (!chooseOpen(kind, source) || !chooseSave(file_template, source, target)) return;
    ok = legacyImportPage(source, target, row == 2 ? 3 : 4, why);
    break;
  }
  case 6: {
    if (!chooseOpen(file_geo, source)) return;
    TStrings lines;
    if (!legacyShortcuts(source, row == 2 ? 3 : 4, lines) || lines.empty()) {
      message(row == 2 ? "version 3 shortcut buttons not found"
                       : "version 4 shortcut buttons not found");
      return;
    }
    if (!chooseSave(file_shortcuts, source, target)) return;
    ok = legacyWriteShortcuts(target, lines, why);
    break;
  }
  default:
    return;
  }
  if (!ok) {
    message(why);
    return;
  }
  log("legacy import written: " + target);
  done();
}

} // namespace korvane
