#pragma once
// The UK base maps' links into the program, bound once with the
// process-wide hooks (in the window and without one): library names and
// option keys in layer files, the layer editor's Options page, drawing and
// extracts of library layers, the projection base's renderer, and the
// start-up and exit steps of the UK data libraries.

namespace korvane {

void bindUkHooks();

} // namespace korvane
