#pragma once
// The Page tab's page output in the running program: its "Save as an image"
// section's panel over the project's page model.

namespace korvane {

void bindPageOutputHooks();

} // namespace korvane
