#pragma once
// The user's list of XYZ tile services, "WMTS.ini" in the configuration
// folder: one section per service with its URL template ("url") and zoom
// limit ("level", 19 when missing). A missing file is replaced by the
// default list the first time a routine that needs it runs.
#include <cstdint>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

// The file's path; empty without a configuration folder.
std::string wmtsListFile();
// Writes the default list (three services with their levels) when the file
// is missing, through a temporary file renamed over it. False, with `why`,
// when it cannot be written.
bool ensureWmtsList(std::string& why);
// Every service name of the file in file order (the default list first
// written when missing).
void getWMTSlist(TStrings& list);
// The URL template of the named service (empty when absent) and its zoom
// limit (19 when missing). The file is read as it is, never created here.
std::string serviceUrl(const std::string& name, int32_t& zoomLimit);

} // namespace korvane
