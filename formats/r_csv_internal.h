#pragma once
// The CSV text layer shared by the point import, the CSV table and the
// export: file bytes to UTF-8 text and back in the file's own encoding,
// RFC 4180 records and fields, field quoting and the number rule. Not for
// other modules (the fuzz targets reach it directly).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::csvtext {

// The encoding a CSV file was read in, kept so that it is written back alike.
enum class Tencoding : int32_t {
  utf8,    // no byte-order mark, valid UTF-8 (also plain ASCII)
  utf8bom, // UTF-8 after EF BB BF
  utf16le, // after FF FE
  utf16be, // after FE FF
  cp1252   // no mark and not valid UTF-8: Windows-1252 bytes
};

// The bytes of a file as UTF-8 text, with the encoding they were in. A
// byte-order mark selects UTF-8 or UTF-16; without one the bytes are UTF-8
// when they are valid UTF-8, else Windows-1252.
std::string decode(std::string_view bytes, Tencoding& enc);
// UTF-8 text as the bytes of a file in `enc`, its byte-order mark first. A
// character Windows-1252 lacks is written as '?'.
std::string encode(std::string_view utf8, Tencoding enc);

// Takes one record (one line, or several when a quoted field holds line
// breaks) off `text` from `pos`, leaving `pos` after its line break. RFC 4180:
// fields are separated by commas; a field that begins with a double quote
// (after blanks, when `trim`) runs to the next lone double quote, a doubled
// double quote inside it standing for one; CR, LF and CR LF outside quotes
// end the record. Characters after a closing quote up to the comma are kept.
// With `trim` blanks around each field are removed. An unclosed quote runs
// to the end of the text. `quoted`, when given, says which fields were
// quoted. False when `pos` is at the end of the text.
bool nextRecord(std::string_view text, size_t& pos, std::vector<std::string>& fields, bool trim,
                std::vector<bool>* quoted = nullptr);
// The position after the record that starts at `pos` (the same splitting
// rules), without building its fields.
size_t skipRecord(std::string_view text, size_t pos);

// A field as RFC 4180 writes it: in double quotes, inner double quotes
// doubled, when `always` or when it holds a comma, a double quote, a line
// break or a blank at either end; bare otherwise.
std::string quoteField(std::string_view field, bool always);

// The number rule of the point import. An optional leading '-' or '+', then
// either a number in the usual notation (digits with an optional '.' part or
// a leading '.', and an optional exponent: "1e5", ".5", "1.5E-05") read as
// written, or digits with separators: the decimal mark is the last ',' or
// '.' that is neither the first nor the last character (of three or more),
// every other character that is no digit is dropped ("1,234.5", "1.234,5",
// "12 345"; "1,234" reads 1.234). False for empty text and text without
// digits.
bool numberRule(std::string_view text, double& value);

// Reads a whole regular file into `bytes`; false with `why` otherwise.
bool readFileBytes(const std::string& name, std::string& bytes, std::string& why);

// Formats a count with thousands separators: 10000 as "10,000".
std::string groupedCount(int64_t n);

} // namespace korvane::csvtext
