#pragma once
// The process-wide services that lower layers reach through hooks, bound
// once when the system object is made (in the window and without one): the
// file pickers' remembered folders and recent files, the tables of a
// GeoPackage, and the drawing and shapefile previews.

namespace korvane {

void bindGlobalHooks();

} // namespace korvane
