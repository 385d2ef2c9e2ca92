#pragma once
// The Utilities tab's Bitmaps section in the running program.

namespace korvane {

// Registers the Bitmaps section's panel maker and closer with the Utilities
// tab, its re-entry at each selection of the tab and its resize with the page.
void bindBitmapsHooks();

} // namespace korvane
