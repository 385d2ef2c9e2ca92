#pragma once
// The option set of a library base-map layer (TpredefinedOptions): the
// switches and numbers its renderer reads, and the keys a layer group keeps
// them under, which depend on the layer's library code. It holds only values;
// the renderer lives with the base-map libraries.
#include <cstdint>
#include <string>

namespace korvane {

class TZQini;

class TpredefinedOptions {
public:
  TpredefinedOptions() { clear(); }
  // The values a new layer starts with; `predefined`, `withLandRegIds` and
  // `zoomLevel` are left as they are.
  void clear();
  // Writes the keys of the set's library code, in their fixed order, into
  // section `group`; codes without keys write nothing.
  void SaveToIni(const std::string& group, TZQini& ini) const;
  // Reads the keys of the set's library code with their defaults; a switch
  // is on only for "yes". Fields of other codes keep their values.
  void LoadFromIni(const std::string& group, const TZQini& ini);

  int32_t predefined = 0; // library code; set by the owner
  bool withTer = false, withContours = false, withShade = true, withText = true;
  double contourSpacing = 10;  // metres
  int32_t shadeIntensity = 30; // percent
  int32_t intensity = 100;     // percent; below 100 fades towards white
  bool withForest = false, withForestRoads = false, withExtra = true, grey = false;
  bool withLandRegIds = false;
  double zoomFactor = 1;
  int32_t zoomLevel = 0;
  std::string dataset, url;
};

} // namespace korvane
