#pragma once
// The XML formats' links into the program, bound once with the process-wide
// hooks: GPX layers read by the GPX reader and converted from WGS84
// longitude/latitude into the open project's coordinate system; the map's
// Google Earth overlay, opened in the desktop's KMZ program.
#include <string>

namespace korvane {

class TmapPage2;

void bindXmlHooks();
// The Map tab's Google Earth export: the KMZ overlay of the saved image.
void bindXmlPage(TmapPage2& page);
// Why the Google Earth export cannot run here (no KMZ program on the
// desktop); empty when it can.
std::string bindXmlGoogleMissing();

} // namespace korvane
