#pragma once
// The CSV text layer shared by the point import, the CSV table and the
// export: file bytes to UTF-8 text and back in the file's own encoding,
// RFC 4180 records and fields, field quoting and the number rule. Not for
// other modules (the fuzz targets reach it directly).
#include <cstddef>
#include <cstdint>
#include <fstream>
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
// Windows-1252 bytes as UTF-8 text (decode's reading of a file that is no
// valid UTF-8).
std::string cp1252ToUtf8(std::string_view bytes);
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
// Where a scan of a record stands: the next character and the quote state.
struct TcsvScan {
  size_t i = 0;
  bool inQuotes = false, fieldStart = true;
};
// skipRecord's scan from `at` on: the position after the record's line
// break, or npos when the text ends first. With `more` (text may follow)
// it also stops, at npos, where the next character would decide: after a
// final carriage return, or on a final double quote inside quotes; the scan
// resumes from `at` once the text has grown.
size_t csvScanRecord(std::string_view text, TcsvScan& at, bool more);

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

// The bytes a TcsvFileReader reads at a time.
constexpr size_t kCsvReadBlockBytes = size_t(64) << 10;

// A CSV file read a block at a time, record by record: each record's text
// (its line break included) as skipRecord splits the text that decode gives
// for the whole file. It holds one block and the record being read (a record
// longer than a block whole), never the whole file.
class TcsvFileReader {
public:
  // Opens a regular file and reads its byte-order mark, as decode reads it;
  // a file without one is read as UTF-8 (its bytes as they are), or with
  // `cp1252` as Windows-1252. False (cause in why) when it cannot be opened.
  bool open(const std::string& name, bool cp1252, std::string& why);
  // The next record, valid until the next call. False at the end of the
  // file, and when the file cannot be read further (then failed()).
  bool next(std::string_view& record);
  // The fields of the next record, as nextRecord splits it with `trim` (the
  // record next() would give). False at the end of the file, and when the
  // file cannot be read further (then failed()).
  bool nextFields(std::vector<std::string>& fields, std::vector<bool>* quoted = nullptr);
  // The encoding decode would find for the bytes read so far: for a file
  // without a byte-order mark (read as UTF-8 or as Windows-1252), utf8 while
  // they are valid UTF-8, else cp1252. Read to the end, the file's encoding.
  Tencoding encoding() const;
  bool failed() const { return !fwhy.empty(); }
  const std::string& why() const { return fwhy; } // empty unless failed
  uint64_t bytesRead() const { return fbytesRead; }

private:
  bool readBlock();                        // the next block into fraw; false on a read error
  void decodeBlock(std::string_view data); // appends its text to ftext, undecoded bytes to fcarry
  std::ifstream fin;
  std::string fname, fwhy;
  std::string fraw;   // the block read last
  std::string fcarry; // bytes held for the next block: a split UTF-8 sequence or UTF-16 pair
  std::string ftext;  // decoded text: the record under way from fstart, then what follows
  size_t fstart = 0;  // start of the record under way in ftext
  Tencoding fenc = Tencoding::utf8;
  bool fcp1252 = false; // a file without a mark is read as Windows-1252
  bool fvalid = true;   // the bytes read so far of a file without a mark are valid UTF-8
  bool fend = false;    // the last block has been read
  bool fdone = false;   // and decoded: ftext ends where the file does
  uint64_t fbytesRead = 0;
};

// Reads a whole regular file into `bytes`; false with `why` otherwise.
bool readFileBytes(const std::string& name, std::string& bytes, std::string& why);

// Formats a count with thousands separators: 10000 as "10,000".
std::string groupedCount(int64_t n);

} // namespace korvane::csvtext
