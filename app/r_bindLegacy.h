#pragma once
// The older style engine's links into the program, bound once with the
// process-wide hooks: every colour button reads colour texts by the engine's
// rules and the first one made creates the engine's one manager; "edit
// style" scripts edit older style files.
namespace korvane {

class TOxbelForm;

void bindLegacyHooks();
// The main window's "edit style" command goes to the engine's registry of sets.
void bindLegacyForm(TOxbelForm& form);

} // namespace korvane
