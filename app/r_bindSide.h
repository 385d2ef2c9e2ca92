#pragma once
// The side bar's share of the Map tab's connections: binds the Project,
// Live layer, Passive layers and Styles panels, the main window's project
// switching and start-up steps, and the project's shortcuts to the real
// main window, Map tab, palette, drawing manager and back-up store.
namespace korvane {

class TOxbelForm;
class TmapPage2;

// Binds once, right after the Map tab's page is made; the section panels
// made later pick the bindings up as they are made.
void bindSideHooks(TOxbelForm& form, TmapPage2& page);

} // namespace korvane
