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
  int32_t codepage = 850; // the language driver's; 0 when the byte is 0
  uint8_t ldid = 0;       // header byte 29
  std::vector<Field> fields;
};
// Reads the header from `avail` bytes at the file's start; false, with the
// reason in `why` when given, for a file too short for its header, with a
// record length of 0 or with a field of width 0. The descriptors end at the
// 0x0D byte, so the back-link area of a 0x30 table adds no fields.
bool readDbfHeader(const uint8_t* p, size_t avail, int64_t fileSize, TdbfHeader& h,
                   std::string* why = nullptr);
// Columns (names converted from the code page) and field offsets.
void headerToColumns(const TdbfHeader& h, Tcolumns& columns, TiList& position);
// Cuts a stored field name to 11 bytes (in UTF-8 before a whole letter).
void cutName(std::string& name, int32_t codepage);
// A trimmed cell as read with blanks as nulls: empty for a blank cell, a
// number of "*", a date of zeros and an unknown logical ("?"); logicals as
// "yes" or "no". False when the cell is none of these and reads as usual.
bool nullAwareCell(const std::string& s, int32_t type, std::string& out);
// Whether a numeric cell's text is all "*" (a null as GDAL writes it).
bool isNullNumber(const std::string& s, int32_t type);
// The language driver byte of a code page; 0 for one a ".cpg" file names.
uint8_t driverOfCodePage(int32_t codepage);
// The ".cpg" text of a code page.
std::string cpgName(int32_t codepage);
// Writes the ".cpg" file beside a table of that code page when its
// language driver cannot say it; true when none is needed.
bool writeCpg(const std::string& dbfName, int32_t codepage);
// The text of an empty cell of the type.
std::string emptyCellText(int32_t type, int32_t decplaces);

// Code pages by number: 437, 850, 1252, 28591 (ISO-8859-1), 65001 (UTF-8).
constexpr int32_t dbf_cp_latin1 = 28591;
constexpr int32_t dbf_cp_utf8 = 65001;

// Code-page bytes to UTF-8; a byte the code page does not define (or a
// broken UTF-8 sequence) becomes U+FFFD.
std::string fromCodePage(const std::string& bytes, int32_t codepage);
// fromCodePage in place; a text of plain ASCII is left as it is, uncopied.
void recodeFromCodePage(std::string& s, int32_t codepage);
// UTF-8 text to code-page bytes. False, with the first letter that the code
// page cannot hold in `bad`, when some letter has no place in it.
bool toCodePage(const std::string& text, int32_t codepage, std::string& out, std::string* bad);
// The code page that a ".cpg" text names; 0 when it names none we know.
int32_t codePageOfCpg(const std::string& text);
// The ".cpg" file beside a table: same name, extension ".cpg".
std::string cpgFileOf(const std::string& dbfName);
// The first bytes (all a code page's name needs) of the ".cpg" file beside
// a table, or else of its ".CPG"; `found` names the one read. False when
// there is neither (or it is no regular file).
bool readCpgBeside(const std::string& dbfName, std::string& text, std::string& found);
// The code page of a table: the ".cpg" file beside `cpgSource` when it names
// one we know, else its language driver when that is not 0, else 850.
int32_t tableCodePage(const TdbfHeader& h, const std::string& cpgSource);

// Writes `bytes` to `target` through a uniquely named temporary file beside
// it, synced and renamed over the target, which keeps its mode (a new file
// gets 0666 less the umask). False, with the target untouched, on failure.
bool replaceFileAtomically(const std::string& target, const std::string& bytes);

} // namespace korvane
