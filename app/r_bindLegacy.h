#pragma once
// The older style engine's links into the program, bound once with the
// process-wide hooks: every colour button reads colour texts by the engine's
// rules and the first one made creates the engine's one manager.
namespace korvane {

void bindLegacyHooks();

} // namespace korvane
