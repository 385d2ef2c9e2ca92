// Layer settings groups: Tlayer::savetoIni, LoadFromIni, loadfiles,
// savetofile, loadfromfile and LoadAsLive; the settings forms of
// Tlayers::add with the deferred-layer list.
//
// The layer group, in writing order: "name", "hidden", "drop in",
// "drop out", "show labels when hidden"; for file and folder layers
// "file type" (extension without dot), "directory" (with path tokens),
// "files" (file layers: present plus missing files) and "file 1" ...
// (name without folder, a GeoPackage table as "name|table"), the style
// choice, data link and click choice keys, "hitable", "snapable"; for
// library layers "library" and the base-map options instead; last the mask.
#include <algorithm>
#include <exception>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "graphics/r_view.h"
#include "layers/r_clickAction.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layerMask.h"
#include "layers/r_layerSettings.h"
#include "layers/r_layers_stack.h"
#include "layers/r_vecDraw.h"
#include "raster/r_imageMan.h"
#include "storage/r_dataLinks.h"

namespace korvane {

double startscale = 0;
std::function<int32_t(const std::string& name)> libraryCode;
std::function<void(Tlayer& layer, const std::string& group, TZQini& ini)> savePredefinedOptions;
std::function<void(Tlayer& layer, const std::string& group, TZQini& ini)> loadPredefinedOptions;

namespace {

constexpr const char* lsLibraryPrefix = "library ";

bool lsStartsWith(const std::string& s, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  return s.size() >= n && osText().StrEqual(s.substr(0, n), prefix);
}

// The key of a settings line, blanks at its ends removed.
std::string lsKey(const std::string& line) {
  return osText().Trim(line.substr(0, line.find('=')));
}

// The file type named by a "file type" value; DXF files are read as drawings.
int32_t lsTypeOfExt(const std::string& ext) {
  const int32_t t = osFileTypes().getFileType("x." + (ext.empty() ? std::string("dra") : ext));
  return t == file_dxf ? file_dra : t;
}

bool lsSnapType(int32_t t) {
  return t == file_dra || t == file_shp || t == file_gpkg;
}

// The keys LoadFromIni reads before it defers a layer; a deferred layer
// writes them from its fields, the rest of its group as read.
bool lsHeadKey(const std::string& key) {
  static const char* const keys[] = {"name", "hidden", "drop in", "drop out",
                                     "show labels when hidden"};
  return std::any_of(std::begin(keys), std::end(keys),
                     [&](const char* k) { return osText().StrEqual(key, k); });
}

std::string lsUnquote(std::string v) {
  v = osText().Trim(v);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

} // namespace

std::string layerLibraryName(int32_t code) {
  if (libraryName) return libraryName(code);
  return lsLibraryPrefix + std::to_string(code);
}

int32_t layerLibraryCode(const std::string& name) {
  if (libraryCode) return libraryCode(name);
  if (!lsStartsWith(name, lsLibraryPrefix)) return 0;
  int32_t code = 0;
  return osNumbers().StrToInt(
             osText().Trim(name.substr(std::char_traits<char>::length(lsLibraryPrefix))), code)
             ? code
             : 0;
}

void Tlayer::savetoIni(const std::string& group, TZQini& ini) {
  setproc("Tlayer.savetoIni");
  ProcGuard guard(*this);
  // Lines of an earlier save would read back: a stale "file 3" would add a
  // file the layer no longer holds.
  ini.EraseSection(group);
  ini.writestring(group, "name", name);
  if (fhidden) ini.writestring(group, "hidden", "yes");
  if (dropIn > 0) ini.writeFloatUK(group, "drop in", dropIn);
  if (dropOut != 1e9) ini.writeFloatUK(group, "drop out", dropOut);
  if (fShowLabelsWhenHidden) ini.writestring(group, "show labels when hidden", "yes");
  if (deferred()) {
    TiniLines* lines = ini.getOrCreateSection(group);
    if (!lines) return;
    lines->beginUpdate();
    for (const std::string& line : deferredLines)
      if (!lsHeadKey(lsKey(line))) lines->add(line);
    lines->endUpdate();
    return;
  }
  if (predefined >= 1) {
    ini.writestring(group, "library", layerLibraryName(predefined));
    if (savePredefinedOptions) savePredefinedOptions(*this, group, ini);
  } else {
    ini.writestring(group, "file type", osFileTypes().getEXT(ftype == 0 ? file_dra : ftype));
    std::string dir;
    if (imageDir)
      dir = imageDir->directory();
    else if (!a.empty() && a.front())
      dir = osFiles().ExtractFilePath(a.front()->fname);
    else
      dir = missingDir; // every file missing: the folder they were named in
    if (!dir.empty()) ini.writeFilename(group, "directory", dir);
    if (!imageDir) {
      const int32_t present =
          int32_t(std::count_if(a.begin(), a.end(), [](const auto& f) { return bool(f); }));
      const int32_t missing = missingFiles ? int32_t(missingFiles->size()) : 0;
      ini.writeInteger(group, "files", present + missing);
      TiniLines* lines = ini.getOrCreateSection(group);
      if (lines) lines->beginUpdate();
      int32_t n = 0;
      for (const auto& f : a) {
        if (!f) continue;
        std::string v = osFiles().ExtractFileName(f->fname);
        if (!f->ftable.empty()) v += "|" + f->ftable;
        ini.writestring(group, "file " + std::to_string(++n), v);
      }
      if (missingFiles)
        for (const std::string& v : *missingFiles)
          ini.writestring(group, "file " + std::to_string(++n), v);
      if (lines) lines->endUpdate();
    }
    if (styleChoice) {
      styleChoice->SaveToIni(group, ini);
      if (dataLink) dataLink->saveToIni(group, ini, getcols());
      if (clickChoice) clickChoice->SaveToIni(group, ini);
    }
    if (hitable) ini.writestring(group, "hitable", "yes");
    if (!snapAble && lsSnapType(ftype)) ini.writestring(group, "snapable", "no");
  }
  if (mask->requiresmask()) mask->savetoIni(group, ini);
}

bool Tlayer::LoadFromIni(const std::string& group, TZQini& ini) {
  setproc("Tlayer.LoadFromIni");
  ProcGuard guard(*this);
  clear();
  deferredLines.clear();
  missingDir.clear();
  predefined = 0;
  ftype = fileClass = 0;
  boundsInitialized = false;
  if (Tlayers* stack = dynamic_cast<Tlayers*>(layers)) stack->forgetDelayed(this);
  if (!ini.sectionExists(group)) {
    seterr("no group " + group);
    valid = false;
    return guard.fail();
  }
  name = ini.readString(group, "name", "");
  id = name;
  fhidden = ini.readString(group, "hidden", "no") == "yes";
  dropIn = ini.readFloatUK(group, "drop in", 0);
  dropOut = ini.readFloatUK(group, "drop out", 1e9);
  fShowLabelsWhenHidden = ini.readString(group, "show labels when hidden", "no") == "yes";
  const bool inRange = dropIn <= startscale && startscale < dropOut;
  fvisible =
      startscale == 0 || (!fhidden && inRange) || (fhidden && fShowLabelsWhenHidden && inRange);

  TZQini& prog = settings();
  showGrid = prog.readString("live", "show grid", "no") == "yes";
  showGridNum = prog.readString("live", "show grid numbers", "no") == "yes";
  showgridstep = prog.readFloatUK("live", "grid step", 0);

  const std::string library = ini.readString(group, "library", "");
  const int32_t code = library.empty() ? 0 : layerLibraryCode(library);
  if (code > 0) {
    predefined = code;
    if (loadPredefinedOptions) loadPredefinedOptions(*this, group, ini);
    if (code == 16 || code == 17 || (code >= 30 && code <= 34)) fileClass = file_class_bitmap;
    mask->projectVersion = projectVersion;
    mask->LoadFromIni(group, ini);
    valid = true;
    return true;
  }

  hitable =
      ini.readString(group, projectVersion == version3 ? "hit-able" : "hitable", "no") == "yes";
  snapAble = ini.readString(group, "snapable", "yes") == "yes";

  bool ok = true;
  if (fvisible) {
    ok = loadfiles(group, ini);
  } else {
    ftype = lsTypeOfExt(ini.readString(group, "file type", "dra"));
    fileClass = osFileTypes().FileClass(ftype);
    TStrings lines;
    ini.ReadSectionWithValues(group, lines);
    for (std::string& line : lines) {
      // A group of the oldest form names the hit switch differently.
      const size_t eq = line.find('=');
      if (projectVersion == version3 && eq != std::string::npos &&
          osText().StrEqual(lsKey(line), "hit-able"))
        line = "hitable" + line.substr(eq);
      else if (projectVersion == version3 && osText().StrEqual(lsKey(line), "hitable"))
        continue;
      deferredLines.push_back(line);
    }
    if (deferredLines.empty()) deferredLines.push_back("name=" + name);
    if (Tlayers* stack = dynamic_cast<Tlayers*>(layers)) stack->delayed.emplace_back(group, this);
  }
  if (!lsSnapType(ftype)) snapAble = false;
  valid = ok;
  return guard.result(ok);
}

bool Tlayer::loadfiles(const std::string& group, TZQini& ini) {
  setproc("Tlayer.loadfiles");
  ProcGuard guard(*this);
  deferredLines.clear();
  if (Tlayers* stack = dynamic_cast<Tlayers*>(layers)) stack->forgetDelayed(this);
  std::string dir = ini.readFilename(group, "directory", "");
  missingDir = dir;
  const int32_t files = ini.readInteger(group, "files", 0);
  bool ok = false;
  if (files <= 0) {
    ok = addDirectory(dir, lsTypeOfExt(ini.readString(group, "file type", "dra")), true);
  } else {
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    a.clear();
    ftype = 0;
    fileClass = 0;
    missingFiles.reset();
    // The count sizes the list, never beyond the group's lines (a count far
    // past them costs nothing); a group with more file lines than its count
    // still loads every listed file, the list growing as they come.
    size_t next = 0;
    TStrings keys, values;
    ini.ReadSectionWithValues(group, keys);
    ini.ReadSectionValues(group, values);
    a.resize(std::min(size_t(files), keys.size()));
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
      const std::string key = lsKey(keys[i]);
      if (!lsStartsWith(key, "file ") || key.find("file type") != std::string::npos) continue;
      std::string value = lsUnquote(values[i]);
      std::string file = value, table;
      const size_t bar = value.find('|');
      if (bar != std::string::npos) {
        file = value.substr(0, bar);
        table = value.substr(bar + 1);
      }
      const std::string path = dir + file;
      if (file.empty() || !osFiles().FileExists(path)) {
        log("missing file " + path);
        if (!missingFiles) missingFiles = std::make_unique<TStrings>();
        missingFiles->push_back(value);
        continue;
      }
      try {
        if (next >= a.size()) a.emplace_back();
        if (next == 0) {
          ftype = osFileTypes().getFileType(path);
          fileClass = osFileTypes().FileClass(ftype);
        }
        if (addAt(path, table, int32_t(next)) >= 0)
          ++next;
        else
          log("loadfromini failed " + path + ": " + err());
      } catch (const std::exception& e) {
        log("loadfromini failed " + path + ": " + e.what());
      }
    }
    a.resize(next);
    ok = next > 0;
    if (ok && fvisible) UpdateBounds();
  }
  // A vector layer's choices; a folder layer's are written with it and
  // restored likewise.
  if (styleChoice) {
    Tcolumns* cols = getcols();
    if (dataLink) {
      dataLink->projectVersion = projectVersion;
      dataLink->loadfromIni(group, ini, cols);
    }
    styleChoice->projectVersion = projectVersion;
    styleChoice->loadFromIni(group, ini, cols);
    // A group without labels reads as the one label "none", which the style
    // choice drops when it prepares; dropped now, the layer writes back the
    // group it was read from.
    TidStrings& labels = styleChoice->labelOptions;
    if (labels.size() == 1 && labels.front().id == lb_none) labels.clear();
    if (clickChoice) {
      clickChoice->projectVersion = projectVersion;
      clickChoice->LoadFromIni(group, ini);
    }
  }
  if (ok) {
    mask->projectVersion = projectVersion;
    mask->LoadFromIni(group, ini);
  } else {
    seterr("no file loaded for " + group);
  }
  valid = ok;
  return guard.result(ok);
}

bool Tlayer::savetofile(const std::string& filename) {
  setproc("Tlayer.savetofile");
  ProcGuard guard(*this);
  TZQini ini(filename);
  ini.EraseAll();
  // A layer file always holds a layer group, which loadfromfile reads back
  // as a layer; the live layer's own "live" group would read as nothing.
  Tlayer::savetoIni("layer", ini);
  Tview* view = nullptr;
  if (Tlayers* stack = dynamic_cast<Tlayers*>(layers)) view = stack->fview;
  ini.writeFloatUK("view", "centre x", view ? view->centrex : 0);
  ini.writeFloatUK("view", "centre y", view ? view->centrey : 0);
  ini.writeFloatUK("view", "scale", view ? view->scale() : 0);
  if (!ini.save()) {
    seterr("layer file not written: " + filename + ": " + ini.err());
    return guard.fail();
  }
  return true;
}

bool Tlayer::loadfromfile(const std::string& filename) {
  TZQini ini(filename, true);
  // Nothing loads a layer file's files later: the layer is never deferred.
  const double keep = startscale;
  startscale = 0;
  const bool ok = LoadFromIni("layer", ini);
  startscale = keep;
  return ok;
}

void Tlayer::LoadAsLive(const std::string& drawingFile, const std::string& group, TZQini* ini) {
  setproc("Tlayer.LoadAsLive");
  ProcGuard guard(*this);
  (void)group; // the live layer's group is always "live"
  clear();
  deferredLines.clear();
  std::string file = drawingFile;
  if (!file.empty() && !osFiles().FileExists(file)) file.clear();
  if (file.empty()) {
    std::string dir = r_log::log ? r_log::log->logdir : std::string();
    if (dir.empty()) dir = osFiles().appDataDir();
    file = dir + "live.dra";
  }
  fIsLive = true;
  if (!fLiveG) fLiveG = std::make_unique<TgobArray>();
  a.clear();
  a.push_back(TlayerFile::createAsLive(file, fLiveG.get()));
  a.front()->imageMan = &imageManGet();
  fg = fLiveG.get();
  ftype = file_dra;
  fileClass = file_class_vector;
  makeVectorObjects();
  styleChoice->inLegend = true;
  Tcolumns* cols = getcols();
  styleChoice->fcolumns = cols;
  UpdateBounds();
  if (!ini) return;

  styleChoice->loadFromIni("live", *ini, cols);
  clickChoice->LoadFromIni("live", *ini);
  dataLink->loadfromIni("live", *ini, cols);

  TZQini& prog = settings();
  const auto yes = [](const std::string& v) { return v == "yes"; };
  showGrid = yes(prog.readString("live", "show grid", "no"));
  showgridstep = prog.readFloatUK("live", "grid step", 0);
  Tlayers* stack = dynamic_cast<Tlayers*>(layers);
  if (stack) stack->gridcolour = prog.readInteger("live", "grid colour", 0);
  showCentre = yes(prog.readString("live", "show centre", "no"));
  styleChoice->showVertices = yes(prog.readString("live", "show vertices", "no"));
  styleChoice->showBoundaries = prog.readString("live", "show boundaries", "yes") != "no";
  autoId = prog.readString("live", "auto ID", autoId ? "yes" : "no") != "no";
  autoIDprefix =
      autoIdPrefixRead(prog.readString("live", "auto ID prefix", autoIdPrefixStored(autoIDprefix)));
  autoIDnext = prog.readInteger("live", "auto ID serial", 1);

  const auto flag = [&](const char* key, bool current) {
    return yes(ini->readString("live", key, current ? "yes" : "no"));
  };
  showGrid = flag("show grid", showGrid);
  showGridNum = flag("show grid numbers", showGridNum);
  showgridstep = ini->readFloatUK("live", "grid step", showgridstep);
  if (stack) stack->gridcolour = ini->readInteger("live", "grid colour", stack->gridcolour);
  showCentre = flag("show centre", showCentre);
  showOverlaps = flag("show overlaps", showOverlaps);
  styleChoice->showVertices = flag("show vertices", styleChoice->showVertices);
  styleChoice->showBoundaries = flag("show boundaries", styleChoice->showBoundaries);
}

int32_t Tlayers::add(const std::string& group, TZQini& ini, int32_t projectVersion) {
  const int32_t at = add();
  Tlayer& layer = *a[size_t(at)];
  layer.projectVersion = projectVersion;
  layer.mask->projectVersion = projectVersion;
  if (layer.LoadFromIni(group, ini) && layer.clickChoice)
    layer.clickChoice->onOpenProject = onOpenProject2;
  return at;
}

int32_t Tlayers::add(const std::string& group, TZQini& ini) {
  const int32_t at = add();
  a[size_t(at)]->LoadFromIni(group, ini);
  return at;
}

bool Tlayers::loadDelayed(TZQini& ini) {
  bool ok = true;
  // loadfiles takes each layer off the list; work on a copy.
  const auto pending = delayed;
  for (const auto& [group, layer] : pending) {
    if (indexOf(layer) < 0) continue;
    if (!layer->loadfiles(group, ini))
      ok = false;
    else if (layer->clickChoice)
      layer->clickChoice->onOpenProject = onOpenProject2;
  }
  delayed.clear();
  return ok;
}

void Tlayers::forgetDelayed(const Tlayer* layer) {
  delayed.erase(std::remove_if(delayed.begin(), delayed.end(),
                               [layer](const auto& e) { return e.second == layer; }),
                delayed.end());
}

} // namespace korvane
