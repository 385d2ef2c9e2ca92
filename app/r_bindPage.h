#pragma once
// The page model and the page output as the program reaches them: every
// project gets a page model of its own, read from and written to its project
// file; the script's "print" and "load template" commands run on it; the map
// image's PDF export and the scripted PDF image go to the PDF writer.

namespace korvane {

class Tproject;
class TOxbelForm;
class TmapPage2;
class Tfurniture;

// The PDF writer behind the map image's PDF target, and a page model for
// every project made from then on, bound before it reads its start-up
// project; called beside the system object.
void installPageOutput();
// Binds `form`'s page commands and the map boxes' drawing to the page model
// of `project` (given one, with its file's page, when it was made before
// the installer ran).
void bindProjectPage(Tproject& project, TOxbelForm& form);
// The Map tab's "Save as a pdf file".
void bindPageExports(TmapPage2& page);
// The token manager takes the project's name, notes and token list.
void bindPageTokens(Tproject& project);
// The page model of `project`; none for a project made before the installer
// ran until bindProjectPage.
Tfurniture* pageOf(const Tproject* project);

} // namespace korvane
