#pragma once
// Texts of project switching: the message about a project file written by an
// older version of the program, which is copied aside before its first change.
#include <cstdint>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

// The four lines shown after opening project `filename` of version `version`
// (below 5): where it came from and the name of the copy that will be made
// beside it ("<name>_ZQ<version>.geo"). Each line is looked up in the group
// "project".
TStrings oldProjectMessage(const std::string& filename, int32_t version);

} // namespace korvane
