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

// The PDF writer behind the map image's PDF target; called beside the system object.
void installPageOutput();
// Gives `project` its page model (made on first call) and binds its page
// file hooks and `form`'s page commands to it.
void bindProjectPage(Tproject& project, TOxbelForm& form);
// The Map tab's "Save as a pdf file".
void bindPageExports(TmapPage2& page);
// The token manager takes the project's name, notes and token list.
void bindPageTokens(Tproject& project);
// The page model of `project`; none before bindProjectPage.
Tfurniture* pageOf(const Tproject* project);

} // namespace korvane
