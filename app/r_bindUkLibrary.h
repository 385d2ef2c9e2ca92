#pragma once
// The Resources tab's UK basemap library section: its panel of libraries.
namespace korvane {
void bindResourceUkLibrary();
}
