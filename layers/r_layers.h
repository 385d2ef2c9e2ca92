#pragma once
// The layers unit: the files, style choice and drawing of one map layer's
// data. This header holds the unit-wide values; each class of the unit has
// its own header beside it (r_vecDraw.h, r_layerFile.h, r_styleChoice.h...).

#include <string>

namespace korvane {

class TZQini;

// Why the last file offered as a layer was refused by `validfile`; empty
// when none was. The main window shows it after files are added.
extern std::string lasterror;

// The tool options settings file that the Map tab hands over when it builds
// the tool palette; null until then. Not owned.
extern TZQini* toolsIni;

} // namespace korvane
