#pragma once
// Helpers shared by the dBase sources; not for other modules.
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/r_Data.h"

namespace korvane {

// The header of a table as read from its first bytes.
struct TdbfHeader {
  struct Field {
    std::string name; // as stored, trimmed, not converted
    char letter = 'C';
    int32_t width = 0; // bytes
    int32_t decimals = 0;
    int32_t offset = 0; // in a record; the first field at 1
  };
  int32_t numOfRecords = 0; // limited to the records that fit
  int32_t actualrows = 0;   // records that fit in the file
  int32_t recordsize = 0;
  uint16_t headersize = 0;
  int32_t codepage = 850;
  std::vector<Field> fields;
};
// Reads the header from `avail` bytes at the file's start; false for a file
// too short for its header or with a record length of 0.
bool readDbfHeader(const uint8_t* p, size_t avail, int64_t fileSize, TdbfHeader& h);
// Columns (names converted from the code page) and field offsets.
void headerToColumns(const TdbfHeader& h, Tcolumns& columns, TiList& position);
// The text of an empty cell of the type.
std::string emptyCellText(int32_t type, int32_t decplaces);

// Code page 437, 850 or 1252 bytes to UTF-8, and back (letters the code
// page lacks become "?").
std::string fromCodePage(const std::string& bytes, int32_t codepage);
std::string toCodePage(const std::string& text, int32_t codepage);

} // namespace korvane
