#pragma once
// A layer's display mask: how strongly the layer shows over what lies below
// it (opacity, intensity, grey, tint, white as transparent), and optional
// mask polygons read from a drawing file with a second set of those values
// for the part of the layer outside them. The layer stack asks requiresmask
// to decide whether the layer is drawn through its work bitmap; the pixel
// rules are TmaskBase's.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/r_bmSmooth.h"

namespace korvane {

class TZQini;
class TgobArray;

class Tmask {
public:
  Tmask();
  ~Tmask();
  Tmask(const Tmask&) = delete;
  Tmask& operator=(const Tmask&) = delete;

  // True when the layer must be drawn through the pixel mask: an inside
  // setting away from its default (white transparency only for a raster
  // layer), or, with mask polygons, an outside one.
  bool requiresmask() const;
  // Frees the polygons, takes `polys` (owned from now on; null for none) and
  // forgets the mask file name.
  void setPolys(std::unique_ptr<TgobArray> polys);
  TgobArray* polys() const { return fpolys.get(); }
  // Reads every object of the drawing file `name` as the mask polygons and
  // remembers the file and its last-write time. An empty or missing name
  // frees the polygons and forgets the name. A file that exists but cannot
  // be read still leaves an (empty or partial) polygon array.
  void setName(const std::string& name);
  const std::string& filename() const { return fname; }
  // Reads the mask file again when its last-write time moved past the time
  // it was read; a vanished file is left alone.
  void UpdateFromFile();
  // Writes the keys of the current settings form into `group`; values at
  // their defaults are not written. The layer calls it only when
  // requiresmask is true.
  void savetoIni(const std::string& group, TZQini& ini) const;
  // Reads the keys of `group` in the form of projectVersion (3, 4 or 5); the
  // mask file first, then the values its presence and the version select.
  // Fields no key of the chosen form names keep their values.
  void LoadFromIni(const std::string& group, const TZQini& ini);

  // The file class (file_class_*) of the owning layer's files; set by the
  // layer. White transparency counts only for file_class_bitmap.
  std::function<int32_t()> layerFileClass;
  double datewhenloaded = 0;  // last-write time of the mask file when read, days; 0 none
  int32_t projectVersion = 5; // form of the settings group being read: 3, 4 or 5
  maskRec m;                  // the display settings

private:
  std::unique_ptr<TgobArray> fpolys; // mask polygons; null for none
  std::string fname;                 // the mask drawing file; empty for none
};

} // namespace korvane
