#pragma once
// The drawing manager's links to the assembled program: the script marker
// commands of the main window and its command executor, the object edit
// panel, the marker editor and caption pop-up, the file, coordinate and
// distance dialogs, saving the live layer as a layer, the view history and
// the side bar's follow-ups of the drawing manager.
namespace korvane {

class TOxbelForm;
class TdrawMan;
class TmapPage2;

// Binds the Map tab's drawing manager and palette to the window's parts.
// Called once by the main window when it has made the Map tab's page.
void bindDrawManHooks(TOxbelForm& form, TmapPage2& page);

// Script commands 20 to 29 of `form` (its doMacros) and of its command
// executor go to `dm`, which must outlive both bindings or be unbound
// (unbindDrawManMacros) first. Used by the window and by the headless road.
void bindDrawManMacros(TOxbelForm& form, TdrawMan& dm);
void unbindDrawManMacros(TOxbelForm& form);

// Installs the border pass of layers whose style choice names a border field,
// which the layers reach through their seam. Idempotent; the window and the
// headless road call it.
void installLayerEngines();

} // namespace korvane
