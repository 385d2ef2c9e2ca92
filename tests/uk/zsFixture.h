#pragma once
// A small ZoomStack-like GeoPackage made by ogr2ogr from CSV files with WKT:
// the fourteen layers with their "type" values around (400000, 500000),
// sea west of x = 398000 and land east of it, and an extras file beside it.
#include <string>

namespace zsfix {

// Makes the GeoPackage in `dir` (named "zoomstack.gpkg") with the key and
// geometry columns `fid` and `geom` given; false (reason in `why`) when
// ogr2ogr fails. `extras` adds "ZoomstackExtras.gpkg" beside it.
bool makeZoomStack(const std::string& dir, const std::string& fid, const std::string& geom,
                   bool extras, std::string& why);

} // namespace zsfix
