#pragma once
// CSV export of drawings (Tcsv::write): one line per object with its
// caption, id, position and style number (for drawings holding texts also
// the second point and the text placement, in the columns the CSV import
// recognises), optionally a what3words address, then the attribute values.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/r_base.h"

namespace korvane {

class TgobArray;

class Tcsv : public TzqObject {
public:
  Tcsv() : TzqObject("csv") {}
  const char* moduleName() const override { return "r_csv"; }

  // Writes every object of g to `filename` (UTF-8, CR LF lines), replacing
  // an existing file only once the whole text is written. Fields are quoted
  // as RFC 4180 asks: caption and id always, attribute values when they hold
  // a blank, a comma, a double quote or a line break; inner double quotes
  // are doubled. False (cause in err(), an existing file left as it was)
  // when the file cannot be written.
  bool write(TgobArray& g, const std::string& filename);

  int32_t projType = -1; // p_*; 0 or more adds the what3words column (p_none -1: none)
  int32_t epsgcode = 0;  // the EPSG code when projType is p_epsg
  // The three-word address of a longitude and latitude (degrees), given by
  // the web subsystem; empty when it gives none. Unset: empty addresses.
  std::function<std::string(double lng, double lat)> threeWords;
};

} // namespace korvane
