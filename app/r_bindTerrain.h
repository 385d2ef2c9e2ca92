#pragma once
// The Utilities tab's 3D terrain section in the running program.

namespace korvane {

// Registers the section's panel maker and closer with the Utilities page.
void bindTerrainHooks();

} // namespace korvane
