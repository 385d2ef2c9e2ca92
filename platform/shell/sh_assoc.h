#pragma once
// File associations: the program's desktop entry and the MIME types of its
// file types (".geo" projects and ".dra" drawings), written to the user's data
// folder in the freedesktop.org desktop-entry and shared-MIME-info formats.
#include <string>
#include <vector>

namespace korvane::platform {

struct TfileType {
  std::string extension;   // without the dot, e.g. "geo"
  std::string mimeType;    // e.g. "application/x-korvane-project"
  std::string description; // e.g. "Korvane project"
};

// The program's own file types: projects (.geo) and drawings (.dra).
std::vector<TfileType> programFileTypes();

// Writes $XDG_DATA_HOME/applications/<desktopName>.desktop (opening files with
// programPath) and $XDG_DATA_HOME/mime/packages/<desktopName>.xml, each only
// when its content differs; changed tells whether any file was written. Then
// refreshes the desktop's caches when something changed.
bool writeFileAssociations(const std::string& programPath, const std::vector<TfileType>& types,
                           const std::string& desktopName = "korvane5", bool* changed = nullptr);
// Runs update-mime-database and update-desktop-database on the user's data
// folder when they are installed; true when there was nothing to run or both ran.
bool refreshAssociations();

// The Exec key's text for a program path and one file argument ("%f"),
// quoted and escaped as desktop entries require.
std::string desktopExecValue(const std::string& programPath);

} // namespace korvane::platform
