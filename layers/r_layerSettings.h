#pragma once
// Layer settings groups: what a layer group needs beyond the layer and the
// stack, namely the start scale the project opens at and the seams to the
// library base maps, which name their libraries and keep their own options
// in the group. Tlayer::savetoIni / LoadFromIni / loadfiles / savetofile /
// loadfromfile / LoadAsLive and the settings forms of Tlayers::add live in
// r_layerSettings.cpp.
#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

class Tlayer;
class TZQini;

// The scale the project will open at; 0 when not known. The project sets it
// before it reads its layers: a layer that does not show at it is deferred.
extern double startscale;

// The library code of a library name (above 0 when it names one); installed
// with the library base maps. Until then "library " + code names a library.
extern std::function<int32_t(const std::string& name)> libraryCode;
// The base-map options of a library layer written to and read from its group;
// installed with the library base maps, which own the options.
extern std::function<void(Tlayer& layer, const std::string& group, TZQini& ini)>
    savePredefinedOptions;
extern std::function<void(Tlayer& layer, const std::string& group, TZQini& ini)>
    loadPredefinedOptions;

// The library name a layer group stores for a code: libraryName when
// installed, else "library " + code.
std::string layerLibraryName(int32_t code);
// The code of a stored library name: libraryCode when installed, else the
// number after "library "; 0 when it names none.
int32_t layerLibraryCode(const std::string& name);

} // namespace korvane
