#pragma once
// Shared internals of the datum module: the built-in tables.
namespace korvane::coords_tables {
extern const char* const kEllipsoids[];
extern const int kEllipsoidCount;
extern const char* const kRegionalDatums[];
extern const int kRegionalDatumCount;
extern const char* const kGlobalDatums[];
extern const int kGlobalDatumCount;
extern const char* const kStatePlaneZones[];
extern const int kStatePlaneCount;
} // namespace korvane::coords_tables
