#pragma once
// The printer object bound to the page model, the Page tab's print panel,
// the raster manager's bitmap limit and the Map tab's quick print.

namespace korvane {

class TdibSection;

// Binds the printer hooks once; later calls do nothing.
void bindPrintingHooks();
// The Map tab's quick print: the map image centred on the printer's paper
// inside a 10 mm margin. False, err() saying why.
bool printMapImage(TdibSection& bm);

} // namespace korvane
