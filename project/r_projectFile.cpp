// Tproject: reading the three forms of the project file (LoadFromFile) and
// writing the current form with its companions (saveAs); the read-only test.
//
// saveAs writes every file it makes ("<name>.geo", "<name>.livelayer",
// "<name>.styles") to a temporary file in the same folder, flushed to disk,
// and renames them into place only when all are written; a failure removes
// the temporary files and leaves the old ones untouched.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_delayed.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "formats/r_shp.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "layers/r_layerFile.h"
#include "layers/r_layerSettings.h"
#include "layers/r_mapCore.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "platform/core/pl_saveSet.h"
#include "layers/r_layers_stack.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "platform/core/text_case.h"

namespace korvane {

std::function<bool(const std::string& target)> projectWriteCheck = [](const std::string&) {
  return true;
};

namespace {

// Holds a drawing's change event off for its lifetime and gives it back.
class PfChangeEventHeld {
public:
  explicit PfChangeEventHeld(TgobArray& g) : fg(g), fsaved(std::move(g.onChanged)) {
    g.onChanged = nullptr;
  }
  ~PfChangeEventHeld() { fg.onChanged = std::move(fsaved); }
  PfChangeEventHeld(const PfChangeEventHeld&) = delete;
  PfChangeEventHeld& operator=(const PfChangeEventHeld&) = delete;

private:
  TgobArray& fg;
  TgobArray::TdrawingEvent fsaved;
};

constexpr int32_t pfSeparateStyles = 250; // style sets this large go to "<name>.styles"

bool pfStartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The name up to and including its last "." (none: the whole name and "."),
// plus `ext`.
std::string pfCompanion(const std::string& filename, const char* ext) {
  const size_t dot = filename.find_last_of('.');
  const size_t slash = filename.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return filename + "." + ext;
  return filename.substr(0, dot + 1) + ext;
}

// Paths written on Windows hold backslashes: read them as slashes.
std::string pfSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The shortcut words whose value after the first comma is a path.
bool pfShortcutPathValue(const std::string& value, std::string& word, std::string& rest) {
  for (const char* w : {"open", "view", "script"}) {
    if (!pfStartsWith(value, w)) continue;
    const size_t comma = value.find(',');
    word = w;
    rest = comma == std::string::npos ? std::string() : value.substr(comma + 1);
    return true;
  }
  return false;
}

int32_t pfBuiltInEpsg(int32_t code) {
  switch (code) {
  case 2154:
    return 500;
  case 2157:
    return 67;
  case 3857:
    return 69;
  case 4326:
    return 100;
  case 27700:
    return 0;
  case 28992:
    return 70;
  case 29902:
    return 66;
  default:
    break;
  }
  if (code >= 3942 && code <= 3950) return code - 3400;
  return p_epsg;
}

// A file of the save, written and flushed under its temporary name; it
// takes `target`'s name when every file of the save is written.
struct TpfPending {
  std::string target;
  platform::TsaveFile file;       // a text file
  std::unique_ptr<TwriteDra> dra; // or a drawing, held by its writer
};

// Writes `text` as the pending file for `target` and flushes it to the disk;
// a failure removes what was written.
bool pfWriteText(TpfPending& p, const std::string& text, std::string& why) {
  if (!p.file.begin(p.target, why)) return false;
  if (p.file.write(text, why) && p.file.prepare(why)) return true;
  p.file.cancel();
  return false;
}

// The test seam's verdict on a file about to be written.
bool pfAllowed(const std::string& target, std::string& why) {
  if (projectWriteCheck && !projectWriteCheck(target)) {
    why = "No space left on device";
    return false;
  }
  return true;
}

} // namespace

bool projectFileReadOnly(const std::string& filename) {
  // The loader's own test, so that a project shown read-only is never saved
  // over: "Project" / "read only" for the current form (wherever the section
  // stands), "metadata" / "read only" for version 4; version 3 has none.
  TZQini ini(filename, true);
  if (!ini.valid) return false;
  switch (projectFormOf(ini)) {
  case 4:
    return ini.readString("metadata", "read only", "no") == "yes";
  case 3:
    return false;
  default:
    return ini.readString("Project", "read only", "no") == "yes";
  }
}

bool Tproject::LoadFromFile(const std::string& filename, double startx, double starty,
                            double startscale, bool isNew) {
  setproc("LoadFromfile");
  ProcGuard guard(*this);
  clear();
  projectVersion = 5;
  // Reading a project is not an edit: the live drawing's change event, which
  // clear() bound, waits until the file is read.
  PfChangeEventHeld held(live->liveG());
  if (!filename.empty()) {
    if (!osFiles().FileExists(filename)) {
      seterr("project file not found: " + filename);
      return guard.fail();
    }
    return guard.result(loadFile(filename, filename, startx, starty, startscale, isNew, false));
  }
  // The previous project of the stack: the top entry is the current one.
  if (!projectStack.empty()) projectStack.pop_back();
  while (!projectStack.empty() && !osFiles().FileExists(projectStack.back()))
    projectStack.pop_back();
  if (projectStack.empty()) {
    seterr("no previous project");
    return guard.fail();
  }
  const std::string prev = projectStack.back();
  return guard.result(loadFile(prev, prev, startx, starty, startscale, isNew, true));
}

bool Tproject::loadFile(const std::string& filename, const std::string& readName, double startx,
                        double starty, double startscale, bool isNew, bool fromStack) {
  // a save killed between the renames of the project's files is finished
  // first, so that the project and its companions are of one version
  platform::finishSetSave(filename);
  if (readName != filename) platform::finishSetSave(readName);
  auto owned = std::make_unique<TZQini>(readName, true);
  TZQini& ini = *owned;
  originalFileName = filename;
  const int32_t form = projectFormOf(ini);
  const char* projSec = form == 4 ? "version 4 project" : "Project";
  const char* mapSec = form == 4 ? "map 1" : "Map";
  const std::string layerPrefix = form == 4 ? "layer " : "Map-layer ";
  projectVersion = form;

  try {
    // Style set and read-only flag.
    if (form == 3) {
      if (ini.valueExists("live layer", "data")) {
        projectVersion = 4;
        layers->projectStyles = std::make_unique<TmicroStyle>("");
        layers->projectStyles->library().loadfrom4(filename, nullptr, false);
      } else {
        const std::string stl =
            filename.size() >= 3 ? filename.substr(0, filename.size() - 3) + "stl" : "";
        if (!stl.empty() && osFiles().FileExists(stl)) {
          layers->projectStyles = std::make_unique<TmicroStyle>("");
          layers->projectStyles->library().loadfrom3(stl);
        }
      }
      if (startscale < 0) {
        const double v = ini.readFloatUK(mapSec, "metres per pixel", 1) *
                         ini.readFloatUK(mapSec, "pixels per mm", 3) * 1000;
        startscale = std::nearbyint(v);
      }
    } else if (form == 4) {
      layers->projectStyles = std::make_unique<TmicroStyle>("");
      layers->projectStyles->library().loadfrom4(filename, nullptr, false);
      readOnly = ini.readString("metadata", "read only", "no") == "yes";
    } else {
      const std::string stylesFile =
          filename.substr(0, filename.size() - std::min<size_t>(3, filename.size())) + "styles";
      if (osFiles().FileExists(stylesFile) && !isNew) {
        LoadStyles(stylesFile);
      } else if (ini.sectionExists("0")) {
        layers->projectStyles = std::make_unique<TmicroStyle>("");
        TmicroLibrary& lib = layers->projectStyles->library();
        lib.loadFromIni(ini);
        lib.fname.clear();
        lib.changed = false;
      } else {
        LoadStyles(osFiles().configdir() + "styles.ini");
      }
      live->LoadAsLive("", "live", nullptr);
      live->loadFromIni("live", ini);
      // The fresh live drawing's attribute columns: a new project takes the
      // program's defaults, a project its own "field:" lines; a companion
      // drawing read below brings its own columns.
      {
        Trecent& rec = createRecent();
        TZQini* fields = isNew ? &rec.dataSettings() : nullptr;
        if (!fields)
          if (const TiniLines* sec = ini.getSection("live"))
            for (const std::string& l : sec->strings())
              if (pfStartsWith(l, "field:")) fields = &ini;
        if (fields) {
          TStrings options;
          rec.getDefaultAttributes(*fields, "live", live->liveG().columns(), options);
          if (live->dataLink) live->dataLink->fieldOptions = options;
        }
      }
      readOnly = ini.readString("Project", "read only", "no") == "yes";
    }

    // Names and identity.
    fname = filename;
    if (!fromStack) projectStack.push_back(filename);
    if (pfStartsWith(fname, osFiles().configdir().c_str()) || !osFiles().FileExists(fname))
      fname.clear();
    pin = ini.readInteger(projSec, "pin", 0);
    if (pin == 0)
      pin = 1000 + int32_t(std::chrono::steady_clock::now().time_since_epoch().count() % 8999);
    title = ini.readString(projSec, "title", "");
    notes = ini.readString(projSec, "notes", "");

    // Projection.
    const std::string proj = ini.readString(mapSec, "projection", "");
    if (!proj.empty()) {
      projCode(proj, projType, layers->epsgCode);
      if (projType == p_epsg) projType = pfBuiltInEpsg(layers->epsgCode);
    }
    cleanScreen = ini.readString(projSec, "clean screen", "no") == "yes";

    // Start view.
    TprojectionBase& pb = getProjection();
    defaultx = startx == -1 ? ini.readFloatUK(mapSec, "centre x", pb.defaultX) : startx;
    defaulty = starty == -1 ? ini.readFloatUK(mapSec, "centre y", pb.defaultY) : starty;
    defaultscale =
        startscale == -1 ? ini.readFloatUK(mapSec, "scale", pb.defaultScale) : startscale;
    if (live->view) {
      live->view->centrex = defaultx;
      live->view->centrey = defaulty;
      live->view->setscale(defaultscale);
    }

    // Tool.
    std::string tool = form == 3 ? ini.readString("Project", "tool", "pan")
                                 : ini.readString(mapSec, "tool", "pan");
    if (form == 3) asciiLowerInPlace(tool);
    currentTool = osText().toolcode(tool);
    if (currentTool == 0) currentTool = tool_pan;
    queryLayer = ini.readString(mapSec, "query layer", "live");

    // Layers; a missing group leaves no gap.
    korvane::startscale = defaultscale;
    // The groups numbered 1 to n that exist, in number order: found among
    // the file's sections, so that a huge count costs nothing.
    const int32_t n = ini.readInteger(mapSec, "layers", 0);
    std::vector<int32_t> numbers;
    for (const auto& sec : ini.sections()) {
      if (sec.name.size() <= layerPrefix.size() ||
          !sameTextIgnoringCase(sec.name.substr(0, layerPrefix.size()), layerPrefix))
        continue;
      const std::string digits = sec.name.substr(layerPrefix.size());
      if (digits.size() > 9 || digits.front() == '0' ||
          !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      const int32_t k = std::stoi(digits);
      if (k <= n) numbers.push_back(k);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (const int32_t k : numbers)
      layers->add(layerPrefix + std::to_string(k), ini, projectVersion);

    // Copyright lines, in file order, joined with "|".
    layers->copyrightmessages.clear();
    TStrings values;
    ini.ReadSectionValues("copyright messages", values);
    for (const std::string& v : values) {
      if (!layers->copyrightmessages.empty()) layers->copyrightmessages += "|";
      layers->copyrightmessages += v;
    }
    layers->copyrightFont = ini.readString(mapSec, "copyright font", layers->copyrightFont);
    layers->copyrightFontSizeMM =
        ini.readFloatUK(mapSec, "copyright font size", layers->copyrightFontSizeMM);

    // Shortcuts, with their paths expanded.
    if (const TiniLines* sc = ini.getSection("shortcuts")) {
      for (const std::string& line : sc->strings()) {
        const size_t eq = line.find('=');
        std::string word, rest;
        if (eq != std::string::npos && pfShortcutPathValue(line.substr(eq + 1), word, rest))
          shortcuts.push_back(line.substr(0, eq) + "=" + word + "," +
                              ini.detoken(word == "open" ? pfSlashes(rest) : rest));
        else
          shortcuts.push_back(line);
      }
    }

    // Gazetteer.
    gaz.clear();
    if (form == 3) {
      // Places from the drawing files the older form names.
      const int32_t count = ini.readInteger("Navigate", "gazetteers", 0);
      for (int32_t k = 1; k <= count; ++k) {
        const std::string file = pfSlashes(
            ini.detoken(ini.readString("Navigate", "gazetteer " + std::to_string(k), "")));
        if (!osFiles().FileExists(file) || osFileTypes().getFileType(file) != file_dra) continue;
        std::unique_ptr<TgobArray> places;
        if (!GetVectorFile(places, file) || !places) continue;
        for (int32_t i = 0; i < places->count(); ++i) {
          Tgob* ob = places->getItem(i);
          if (ob->seedx == seed_unset) places->getseed(*ob);
          gaz.push_back(ob->caption() + "=" + osNumbers().DoubleToStrUK(ob->seedx, 2) + "," +
                        osNumbers().DoubleToStrUK(ob->seedy, 2) + "," +
                        osNumbers().DoubleToStrUK(defaultscale, 2));
        }
      }
    } else if (form == 4) {
      for (const auto& s : ini.sections())
        if (pfStartsWith(s.name, "gazetteer:"))
          for (const std::string& line : s.lines->strings()) gaz.push_back(line);
    } else if (form == 5) {
      if (const TiniLines* g = ini.getSection("gazetteer")) gaz = g->strings();
    }
    if (const TiniLines* t = ini.getSection("tokens")) tokens = t->strings();

    // Page layout.
    if (loadPage) loadPage(ini, projectVersion);

    // Live drawing.
    if (projectVersion == 4) {
      std::string hex = ini.readString("live", "data", "");
      if (hex.empty()) hex = ini.readString("live layer", "data", "");
      if (!hex.empty()) {
        std::vector<uint8_t> bytes;
        osText().memFromHex(bytes, hex);
        const std::string liveFile = pfCompanion(filename, "livelayer");
        std::string why;
        if (platform::saveFileBytes(
                liveFile, std::string_view((const char*)bytes.data(), bytes.size()), why)) {
          if (TlayerFile* lf = live->getItem(0)) lf->replace(liveFile);
        } else {
          log("live drawing not written: " + liveFile + ": " + why);
        }
      }
    } else if (form == 5) {
      const std::string liveFile = pfCompanion(filename, "livelayer");
      if (osFiles().FileExists(liveFile))
        if (TlayerFile* lf = live->getItem(0)) {
          lf->replace(liveFile);
          lf->changed = false;
        }
      if (ini.sectionExists("live")) live->loadFromIni("live", ini);
    }
    live->UpdateBounds();
  } catch (const std::exception& e) {
    log(std::string("project not fully read: ") + e.what());
  }

  // Layers waiting for their scale keep the file open.
  if (!layers->delayed.empty()) {
    delayedIni = std::move(owned);
    if (projectVersion == 5)
      delays->delay(
          1000, [this](TzqObject* s) { doDelayed(s); }, this);
  }
  layers->updateIsLL();
  initialized = true;
  loadTickCount = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
  return true;
}

bool Tproject::saveAs(const std::string& afilename) {
  setproc("Saveas");
  ProcGuard guard(*this);
  log("filename: \"" + afilename + "\"");
  if (!live) {
    seterr("no live layer");
    return guard.fail();
  }
  const std::string filename = afilename.empty() ? osFiles().configdir() + "empty.geo" : afilename;
  if (osFiles().FileExists(filename) && projectFileReadOnly(filename)) {
    yo("This file has been marked as read only and cannot be saved to.");
    seterr("read only: " + filename);
    return guard.fail();
  }
  if (projectVersion == 5 && filename == originalFileName && osFiles().FileExists(filename))
    makeBackUp(filename);
  if (projectVersion < 5 && filename == originalFileName && filename.size() >= 4) {
    const std::string aside =
        filename.substr(0, filename.size() - 4) + "_ZQ" + std::to_string(projectVersion) + ".geo";
    if (!osFiles().FileExists(aside)) {
      std::error_code ec;
      std::filesystem::rename(filename, aside, ec);
      if (ec) log("older form not renamed aside: " + ec.message());
    }
  }
  if (!writeFiles(filename)) return guard.fail();
  originalFileName = filename;
  return true;
}

bool Tproject::writeFiles(const std::string& filename) {
  namespace fs = std::filesystem;
  // Named after the file so that paths take "<root>" forms; its text is
  // written below through a temporary file, never by the object itself.
  TZQini ini;
  ini.setname(filename);
  struct TpfNeverSave {
    TZQini& ini;
    ~TpfNeverSave() { ini.changed = false; }
  } neverSave{ini};
  TZQini& tok = ini;

  if (title.empty()) title = fs::path(filename).stem().string();
  if (!fname.empty()) ini.writestring("Project", "filename", fname);
  ini.writeInteger("Project", "pin", pin);
  ini.writestring("Project", "title", title);
  ini.writestring("Project", "notes", notes);
  if (cleanScreen) ini.writestring("Project", "clean screen", "yes");

  if (live->view) {
    ini.writeFloatUK("Map", "centre x", live->view->centrex);
    ini.writeFloatUK("Map", "centre y", live->view->centrey);
    ini.writeFloatUK("Map", "scale", live->view->scale());
  }
  ini.writestring("Map", "tool", osText().toolname(currentTool));
  if (currentTool == tool_select) ini.writestring("Map", "query layer", queryLayer);
  ini.writestring("Map", "basemap", basemap);
  ini.writestring("Map", "projection",
                  getProjection().projectionString(projType, layers->epsgCode));

  live->savetoIni("live", ini);
  if (live->liveG().columns().getcount() > 0)
    createRecent().saveDefaultAttributes(ini, "live", &live->liveG().columns(),
                                         live->dataLink ? live->dataLink->fieldOptions
                                                        : TStrings());
  if (layers->count() > 0) ini.writeInteger("Map", "layers", layers->count());
  for (int32_t i = 0; i < layers->count(); ++i)
    layers->getLayer(i)->savetoIni("Map-layer " + std::to_string(i + 1), ini);

  if (!layers->copyrightmessages.empty()) {
    int32_t k = 2;
    std::string rest = layers->copyrightmessages;
    for (;;) {
      const size_t bar = rest.find('|');
      ini.writestring("copyright messages", std::to_string(k++), rest.substr(0, bar));
      if (bar == std::string::npos) break;
      rest.erase(0, bar + 1);
    }
  }
  ini.writestring("Map", "copyright font", layers->copyrightFont);
  ini.writeFloatUK("Map", "copyright font size", layers->copyrightFontSizeMM);

  TStrings lines;
  for (const std::string& line : shortcuts) {
    const size_t eq = line.find('=');
    std::string word, rest;
    if (eq != std::string::npos && pfShortcutPathValue(line.substr(eq + 1), word, rest))
      lines.push_back(line.substr(0, eq) + "=" + word + "," + tok.enToken(rest));
    else
      lines.push_back(line);
  }
  if (!lines.empty()) ini.WriteSection("shortcuts", &lines);
  if (!gaz.empty()) ini.WriteSection("gazetteer", &gaz);
  if (!tokens.empty()) ini.WriteSection("tokens", &tokens);

  if (savePage) savePage(ini);

  // every file is written before any takes its name; a failure drops them all
  std::vector<std::unique_ptr<TpfPending>> pending;
  const auto fail = [&](const std::string& what, const std::string& why) {
    pending.clear();
    seterr("cannot write " + what + (why.empty() ? "" : ": " + why));
    return false;
  };
  const auto add = [&](const std::string& target) -> TpfPending& {
    pending.push_back(std::make_unique<TpfPending>());
    pending.back()->target = target;
    return *pending.back();
  };

  // Style set: apart when its file exists or the set is large.
  const std::string stylesFile =
      filename.substr(0, filename.size() - std::min<size_t>(3, filename.size())) + "styles";
  if (TmicroStyle* engine = layers->projectStyles.get()) {
    TmicroLibrary& lib = engine->library();
    TStrings styleLines;
    lib.saveToLines(styleLines, lib.getSSS(), nullptr, tok.dir());
    if (osFiles().FileExists(stylesFile) || lib.count() >= pfSeparateStyles) {
      std::string why;
      if (!pfAllowed(stylesFile, why)) return fail(stylesFile, why);
      TZQini styles(styleLines);
      if (!pfWriteText(add(stylesFile), styles.asText(), why)) return fail(stylesFile, why);
    } else {
      TZQini styles(styleLines);
      for (const auto& s : styles.sections()) ini.WriteSection(s.name, &s.lines->strings());
    }
  }

  // Live drawing: beside the file only while it has objects; its writer
  // holds it under its temporary name until the rest is written.
  const std::string liveFile = pfCompanion(filename, "livelayer");
  const bool withLive = live->liveG().count() > 0;
  if (withLive) {
    std::string why;
    if (!pfAllowed(liveFile, why)) return fail(liveFile, why);
    TpfPending& p = add(liveFile);
    p.dra = std::make_unique<TwriteDra>();
    p.dra->holdRename = true;
    if (!p.dra->write(live->liveG(), liveFile)) {
      const std::string cause = p.dra->err();
      live->liveG().seterr(cause);
      return fail(liveFile, cause);
    }
  }

  {
    std::string why;
    if (!pfAllowed(filename, why)) return fail(filename, why);
    if (!pfWriteText(add(filename), ini.asText(), why)) return fail(filename, why);
  }

  // Everything is written: the files take their names, the project last.
  // The renames are listed in the set's journal first, so that a kill
  // between two of them is finished when the project is next opened rather
  // than leaving new companions beside the old project file.
  platform::TsaveSet set(filename);
  for (const auto& p : pending) {
    if (!p->dra) {
      set.rename(p->file.path(), p->file.target());
      continue;
    }
    const std::string held = p->dra->heldPath(), real = p->dra->heldTarget();
    set.rename(held, real);
    set.remove(draIndexFileName(real));
    set.rename(draIndexFileName(held), draIndexFileName(real));
  }
  if (!withLive) {
    set.remove(liveFile);
    set.remove(draIndexFileName(liveFile));
  }
  {
    std::string why;
    if (!set.begin(why)) return fail(filename, why);
  }
  for (const auto& p : pending) {
    std::string why;
    const bool moved = p->dra ? p->dra->commitHeld(why) : p->file.commit(why);
    if (!moved) return fail(p->target, why);
  }
  if (!withLive && osFiles().FileExists(liveFile)) osFiles().deletefile(liveFile);
  if (!withLive) removeDraIndex(liveFile);
  {
    std::string why;
    if (!set.end(why)) log("the project " + filename + " may not be on the disk: " + why);
  }
  if (withLive)
    if (TlayerFile* lf = live->getItem(0)) lf->changed = false;
  return true;
}

} // namespace korvane
