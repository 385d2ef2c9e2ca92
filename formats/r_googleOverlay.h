#pragma once
// The map as a Google Earth image overlay: `isGooglePresent` finds the
// desktop's program for KMZ files (xdg-mime and its desktop entry), and
// `TgoogleOverlay` writes the map image with a KML ground overlay placing it
// on the globe into a KMZ file and starts that program with the file. The
// program is started from an argument list, never through a shell, with the
// KMZ path as its one file argument. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TlatLong2;

// The MIME type whose default program shows the overlay.
inline constexpr const char* kmzMimeType = "application/vnd.google-earth.kmz";

// True when the desktop names a default program for KMZ files whose desktop
// entry's name or program holds "google" (in any case) and that program can
// be found; the program's argument list (its Exec line, with the file's
// place marked by an empty entry) is then remembered, else cleared.
bool isGooglePresent();
// The remembered program and arguments; empty when none.
const std::vector<std::string>& googleProgram();
// The argument list of a desktop entry's Exec value with `file` in the place
// of its file field code (%f, %F, %u or %U; at the end when it has none);
// other field codes are dropped. Empty when the value cannot be parsed.
std::vector<std::string> desktopExecArgs(const std::string& exec, const std::string& file);

class TgoogleOverlay : public TzqObject {
public:
  TgoogleOverlay(); // runs isGooglePresent
  ~TgoogleOverlay() override;
  const char* moduleName() const override { return "r_googleOverlay"; }

  // Copies the source image beside the target as "<base>_Google.<ext>" and
  // writes the overlay: a ".kml" target as a KML file pointing at the copy's
  // full path, a ".kmz" target as a zip of the KML (the copy's name as its
  // percent-encoded href) and the copy, which are then deleted. The extent
  // x1 west, y1 south, x2 east, y2 north is in degrees, or in the grid of
  // projType/epsgcode when outside them (converted at the middles of the
  // edges). False (cause in err(), nothing launched) when the image cannot
  // be copied or a file cannot be written.
  bool saveOverlay(const std::string& target, const std::string& title, double percent, double x1,
                   double y1, double x2, double y2);
  // Writes "Korvane View.kmz" in the program's temporary folder at opacity
  // 45 % and starts the remembered program with it. False (cause in err())
  // when no program is found, the overlay cannot be written or the program
  // cannot start.
  bool launch(const std::string& title, double x1, double y1, double x2, double y2);

  std::string source;            // the image file to overlay
  bool fpresent = false;         // isGooglePresent at creation
  int32_t projType = 0;          // p_* of the extent's grid
  int32_t epsgcode = 27700;      // EPSG code of the extent's grid (with p_epsg)
  std::string lastKmz;           // the KMZ file the last launch wrote
  std::unique_ptr<TlatLong2> ll; // the converter, made at creation
};

} // namespace korvane
