#pragma once
// The XML formats' links into the program, bound once with the process-wide
// hooks: GPX layers read by the GPX reader and converted from WGS84
// longitude/latitude into the open project's coordinate system.
namespace korvane {

void bindXmlHooks();

} // namespace korvane
