#pragma once
// Horizontal grid shift files (NTv2): a datum's longitude and latitude
// shifts on a grid of nodes, read and checked in full before use, applied by
// bilinear interpolation in the finest subgrid that holds a point, and
// inverted by iteration. The files are looked up by their plain name in the
// grid folders: the user's setting first, then each folder of PROJ_DATA, or
// without it the system's proj-data folder.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class TshiftGrid {
public:
  // Reads an NTv2 file held in memory. Every header field, count and node is
  // checked; false with the cause in `why`, leaving the grid empty.
  bool read(const uint8_t* data, size_t size, std::string& why);
  // Local datum to target datum at a point (degrees east and north): false,
  // the point unchanged, where no subgrid holds it.
  bool forward(double& Long, double& lat) const;
  // Target datum back to the local one, by iteration to 1e-10 degrees: false,
  // the point unchanged, where the grid does not hold it or the iteration
  // does not settle.
  bool inverse(double& Long, double& lat) const;
  // The shift at a point (degrees, east and north positive) by bilinear
  // interpolation in the finest subgrid holding it; false outside the grid.
  bool shiftAt(double Long, double lat, double& dLong, double& dLat) const;
  size_t subgridCount() const { return fgrids.size(); }

private:
  struct Tsub {
    double west = 0, south = 0, east = 0, north = 0; // degrees
    double dLong = 0, dLat = 0;                      // node spacing, degrees
    int32_t cols = 0, rows = 0;
    int32_t parent = -1;           // index of the enclosing subgrid; -1 at the top
    std::vector<int32_t> children; // subgrids inside this one
    // Shifts per node in arc-seconds, rows from south to north, each row
    // from west to east; longitude east positive.
    std::vector<float> shiftLong, shiftLat;
  };
  std::vector<Tsub> fgrids;
  std::vector<int32_t> ftop; // subgrids without a parent, in file order
  const Tsub* subAt(double Long, double lat) const;
  bool interpolate(const Tsub& g, double Long, double lat, double& dLong, double& dLat) const;
};

// The folder the user has set for grid files, searched first ("" none: the
// settings' "grid shift folder" is searched first).
std::string& shiftGridFolderSetting();
// The folders searched for a grid file, in order, each ending with '/'.
std::vector<std::string> shiftGridFolders();
// The grid of a plain file name ("BETA2007.gsb") from the first grid folder
// that holds it, read once per process and shared; null when no folder holds
// it or the file is damaged, the cause in `why`. A name with a folder part
// is refused.
std::shared_ptr<const TshiftGrid> findShiftGrid(const std::string& name, std::string& why);

} // namespace korvane
