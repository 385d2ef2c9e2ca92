#pragma once
// The stored data options: which built-in object values an attribute form
// or table shows beside the attribute columns, and how some of them show.
// Options are kept per group in the column settings file: "data options"
// for the live layer and the object edit panel, the data file's name
// otherwise. Each option is stored as it is set. Main thread only.
#include <cstdint>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TZQini;

// The group of the live layer and the object edit panel.
inline constexpr char kDataOptionsLiveGroup[] = "data options";

// Reads one option for a group: for "data options" section "live field
// options" of the column settings ("yes" unless stored otherwise; "no" for
// "ZQ:stylename" and "ZQ:datafirst"), for any other group the column
// settings of the group with their fall-backs.
bool dataOption(const std::string& group, const std::string& key, TStrings* fieldOptions = nullptr);
// Stores one option: as a column setting of the group and, for the group
// "data options", also in "live field options".
void storeDataOption(const std::string& group, const std::string& key, bool checked,
                     TStrings* fieldOptions = nullptr);
// The live layer's default fields in the section "live" ("field:ZQ:" and a
// built-in column's number) stand for the same options of "data options":
// an option stored in "live field options" counts first, then the default
// field. These read ("yes", "no" or empty) and write the option of a
// built-in column number in the column settings file.
std::string liveFieldOption(TZQini& ini, int32_t number);
void mirrorLiveFieldOption(TZQini& ini, int32_t number, bool shown);

} // namespace korvane
