#pragma once
// The map part of a project file loaded on its own, without the main window
// (TmapCore): the project's custom symbols and styles, its layer stack and
// live layer, and the map's saved centre and scale. A page's map box showing
// another project holds one. Reads the three project forms:
//   form 4: a section "version 4 project"; map group "map 1", layer groups
//           "layer 1" ..., styles of the older form in the file itself;
//   form 3: otherwise a key "type" in section "Project"; map group "Map",
//           layer groups "Map-layer 1" ..., styles from the ".stl" file named
//           like the project;
//   form 5: neither; map group "Map", layer groups "Map-layer 1" ..., the
//           project's style library and custom symbols in the file, and the
//           live drawing beside it (name up to its last "." + "livelayer").
// The map group holds "centre x", "centre y", "scale" and "layers"; layer
// groups count from 1, the bottom layer first. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TcustomSymbols;
class TmicroStyle;
class Tlayers;
class Tlayer;
class TZQini;

// The default centre and scale of the project's coordinate system; installed
// with the coordinate systems. Until then a map group without them reads 0.
extern std::function<void(double& x, double& y, double& scale)> mapDefaultView;

class TmapCore : public TzqObject {
public:
  // Empty: project symbols without a file, a layer stack and a live layer.
  TmapCore();
  ~TmapCore() override;
  const char* moduleName() const override { return "r_mapCore"; }

  // Empties the stack and the live layer and frees the style engines of
  // forms 3 and 4 and the external engine; a failure is logged.
  void clear();
  // Loads the map part of a project file; an empty name only clears. The
  // layers the project would defer are loaded as well, as nothing else would
  // load them. False (cause in err()) when the file cannot be read.
  bool setname(const std::string& filename);
  const std::string& filename() const { return fname; }

  std::string fname;                              // the project file loaded
  int32_t projectVersion = 5;                     // its form: 3, 4 or 5
  std::unique_ptr<TcustomSymbols> projectSymbols; // the project's custom symbols
  std::unique_ptr<TmicroStyle> externalstyles;    // an external style engine
  std::unique_ptr<TmicroStyle> legacystyles;      // styles of a form-3 or form-4 project
  std::unique_ptr<Tlayers> layers;                // the map's layers
  std::unique_ptr<Tlayer> live;                   // the live layer
  double centrex = 0, centrey = 0, scale = 0;     // the map's saved centre and scale
};

// The project form of an open project settings file: 4, 3 or 5.
int32_t projectFormOf(const TZQini& ini);

} // namespace korvane
