#pragma once
// The selection subsystem's pages hosted by lower subsystems: the Vector
// section's extract pages.
namespace korvane {

// Binds once at start-up.
void bindSelection2Hooks();

} // namespace korvane
