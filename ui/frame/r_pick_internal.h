#pragma once
// Helpers shared by the picking service's sources (not for other units).
#include <string>

namespace korvane {

// The folder last used by a group through the installed store ('/'-ended;
// empty for none).
std::string pickGroupFolder(const std::string& group);
// Records the folder under the group, then the file (when given).
void pickRecord(const std::string& group, const std::string& folder, const std::string& file);

} // namespace korvane
