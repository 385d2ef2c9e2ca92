// Unit-wide values of the layers unit.

#include "layers/r_layers.h"

namespace korvane {

std::string lasterror;
TZQini* toolsIni = nullptr;

} // namespace korvane
