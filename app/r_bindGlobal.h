#pragma once
// The process-wide services that lower layers reach through hooks, bound
// once when the system object is made (in the window and without one): the
// file pickers' remembered folders and recent files, the tables of a
// GeoPackage, the drawing and shapefile previews, the data link page's table
// picker and the projection's default view for a project without one.

namespace korvane {

void bindGlobalHooks();

} // namespace korvane
