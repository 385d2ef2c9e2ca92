#pragma once
// The web maps' links into the program, bound once with the process-wide
// hooks (in the window and without one): the XYZ base maps and a user's XYZ
// layer drawn as library layers, the zoom limit an XYZ layer keeps in its
// layer group, and the project's EPSG code followed at every draw.

#include <cstdint>
#include <string>

namespace korvane {

class Tlayers;
class TprojectPanel;

void bindWebHooks();
// Adds the XYZ service `name` of "WMTS.ini" as a layer (its template and
// zoom limit kept in the layer's options); -1 when the list has no such
// service or it has no template.
int32_t addXyzLayer(Tlayers& layers, const std::string& name);
// The project panel's tile services: the names of "WMTS.ini" and a layer of
// the chosen one.
void bindWebProjectPanel(TprojectPanel& pp);

} // namespace korvane
