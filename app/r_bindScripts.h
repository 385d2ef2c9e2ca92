#pragma once
// The Utilities page's script editor and style-set utilities panel in the
// running program.

namespace korvane {

// The script editor's "Run" through the main window's script entry, and the
// panel maker of the style-set utilities (section code 3).
void bindScriptHooks();

} // namespace korvane
