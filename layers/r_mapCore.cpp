// TmapCore: create, Destroy, clear, setname; projectFormOf.
#include "layers/r_mapCore.h"

#include <exception>

#include "drawing/r_DataSymbols.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"

namespace korvane {

std::function<void(double& x, double& y, double& scale)> mapDefaultView;

int32_t projectFormOf(const TZQini& ini) {
  if (ini.sectionExists("version 4 project")) return 4;
  if (ini.valueExists("Project", "type")) return 3;
  return 5;
}

TmapCore::TmapCore()
    : TzqObject("mapCore"), projectSymbols(std::make_unique<TcustomSymbols>()),
      layers(std::make_unique<Tlayers>()), live(std::make_unique<Tlayer>()) {
  live->layers = layers.get();
}

TmapCore::~TmapCore() {
  clear();
  // The stack's project styles refer to the project symbols: the stack goes first.
  live.reset();
  layers.reset();
  projectSymbols.reset();
}

void TmapCore::clear() {
  setproc("TmapCore.clear");
  ProcGuard guard(*this);
  try {
    layers->clear();
    // Each project brings its own style library.
    layers->projectStyles.reset();
    live->clear();
    legacystyles.reset();
    externalstyles.reset();
  } catch (const std::exception& e) {
    log(std::string("failed TmapCore.clear ") + e.what());
  }
}

bool TmapCore::setname(const std::string& filename) {
  setproc("TmapCore.setname");
  ProcGuard guard(*this);
  fname = filename;
  log("TmapCore setName: " + filename);
  clear();
  if (filename.empty()) return true;
  TZQini ini(filename, true);
  if (!ini.valid) {
    seterr("project not read: " + filename + (ini.err().empty() ? "" : ": " + ini.err()));
    return guard.fail();
  }
  projectVersion = projectFormOf(ini);
  projectSymbols->clear();
  if (projectVersion == 4) {
    legacystyles = std::make_unique<TmicroStyle>("");
    legacystyles->library().loadfrom4(filename, projectSymbols.get(), false);
  } else if (projectVersion == 3) {
    // The oldest styles sit in the file named like the project with "stl"
    // for the last three characters of its name.
    const std::string stl =
        filename.size() >= 3 ? filename.substr(0, filename.size() - 3) + "stl" : std::string();
    if (!stl.empty() && osFiles().FileExists(stl)) {
      legacystyles = std::make_unique<TmicroStyle>("");
      if (!legacystyles->library().loadfrom3(stl))
        log("styles not read: " + legacystyles->library().err());
    }
  } else {
    auto ms = std::make_unique<TmicroStyle>("");
    TmicroLibrary& lib = ms->library();
    if (!lib.loadfromfile(filename)) log("project styles not read: " + lib.err());
    lib.fname.clear();
    lib.changed = false;
    ms->fname.clear();
    if (ms->fsymbols) ms->fsymbols->StyleSetSymbols = projectSymbols.get();
    layers->projectStyles = std::move(ms);
    projectSymbols->addfromini(ini);
    const size_t dot = filename.find_last_of('.');
    const size_t slash = filename.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      const std::string liveFile = filename.substr(0, dot + 1) + "livelayer";
      if (osFiles().FileExists(liveFile)) live->LoadAsLive(liveFile, "live", &ini);
    }
  }
  const std::string mapGroup = projectVersion == 4 ? "map 1" : "Map";
  double dx = 0, dy = 0, dscale = 0;
  if (mapDefaultView) mapDefaultView(dx, dy, dscale);
  centrex = ini.readFloatUK(mapGroup, "centre x", dx);
  centrey = ini.readFloatUK(mapGroup, "centre y", dy);
  scale = ini.readFloatUK(mapGroup, "scale", dscale);
  const int32_t n = ini.readInteger(mapGroup, "layers", 0);
  const std::string prefix = projectVersion == 4 ? "layer " : "Map-layer ";
  for (int32_t i = 1; i <= n; ++i) layers->add(prefix + std::to_string(i), ini, projectVersion);
  // A map box draws at its own scale: the layers the project's start scale
  // would defer are loaded now, as no project will load them later.
  layers->loadDelayed(ini);
  layers->updateIsLL();
  log("TmapCore setName finished");
  return true;
}

} // namespace korvane
