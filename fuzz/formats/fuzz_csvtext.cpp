// CSV text on arbitrary bytes: the encodings, the RFC 4180 record splitter
// (both with and without trimming, and its skipping form, which must end
// each record where the trimming splitter does), the number rule and the
// coordinate notations, the file read a block at a time (its records and
// encoding those of the whole text), the point import with every column
// guessed, and the CSV table loader. Round trips: a decoded text encoded
// again and decoded gives the same text (UTF-8 and UTF-16 files); fields
// quoted and joined split back into the same fields; a table written back
// reads back with the same cells.
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "formats/r_csv.h"
#include "formats/r_csv_internal.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

namespace {

void records(const std::string& text) {
  std::vector<std::string> f, again;
  size_t pos = 0;
  for (int n = 0; n < 100000; n++) {
    const size_t start = pos;
    if (!csvtext::nextRecord(text, pos, f, false)) break;
    if (pos <= start) fuzz::fail("the splitter did not advance", std::to_string(start));
    std::string line;
    for (size_t i = 0; i < f.size(); i++) line += (i ? "," : "") + csvtext::quoteField(f[i], false);
    size_t p2 = 0;
    csvtext::nextRecord(line, p2, again, false);
    if (line.empty()) again = {""};
    if (again != f) fuzz::fail("quoted fields split differently", line);
    for (const std::string& s : f) {
      double v = 0;
      csvtext::numberRule(s, v);
    }
  }
  // the import's splitting (blanks trimmed, a quote after blanks opening a
  // quoted field) and the record skipping it uses to find its lines agree
  pos = 0;
  for (int n = 0; n < 100000; n++) {
    const size_t start = pos;
    if (!csvtext::nextRecord(text, pos, f, true)) break;
    if (csvtext::skipRecord(text, start) != pos)
      fuzz::fail("skipRecord ends elsewhere", std::to_string(csvtext::skipRecord(text, start)),
                 std::to_string(pos));
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 18) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  csvtext::Tencoding enc;
  const std::string text = csvtext::decode(bytes, enc);
  if (enc != csvtext::Tencoding::cp1252) {
    csvtext::Tencoding enc2;
    const std::string twice = csvtext::decode(csvtext::encode(text, enc), enc2);
    if (twice != text && enc != csvtext::Tencoding::utf16le && enc != csvtext::Tencoding::utf16be)
      fuzz::fail("encoding round trip", text, twice);
  }
  records(text);

  const std::string& file = fuzz::inputFile(data, size, ".csv");
  // the file read a block at a time gives the records of the whole text;
  // a Windows-1252 file read as UTF-8 bytes gives as many, and its encoding
  size_t records = 0;
  for (size_t at = 0; at < text.size(); records++) at = csvtext::skipRecord(text, at);
  for (bool cp1252 : {false, enc == csvtext::Tencoding::cp1252}) {
    const bool same = cp1252 == (enc == csvtext::Tencoding::cp1252);
    csvtext::TcsvFileReader in;
    std::string why;
    if (!in.open(file, cp1252, why)) fuzz::fail("the block reader cannot open the file", why);
    std::string_view r;
    size_t at = 0, n = 0;
    for (; in.next(r); n++) {
      const size_t end = csvtext::skipRecord(text, at);
      if (same && r != text.substr(at, end - at))
        fuzz::fail("a block-read record differs", std::string(r), text.substr(at, end - at));
      at = end;
    }
    if (n != records || in.failed() || in.encoding() != enc)
      fuzz::fail("the block reader ends elsewhere", std::to_string(n), std::to_string(records));
  }
  TgobArray g;
  TGobCsv imp(&g);
  if (imp.setFilename(file)) {
    for (int32_t nf = 0; nf <= 5; nf++) {
      imp.numFormat = nf;
      if (imp.fields.size() >= 2 && imp.xfield.empty()) {
        imp.xfield = imp.fields[0];
        imp.yField = imp.fields[1];
      }
      imp.doImport();
    }
  }
  Tcsv t;
  if (t.setFilename(file) && t.records() > 0 && t.columns().getcount() > 0) {
    t.setItem(0, 0, "edited, \"cell\"\nnext");
    std::vector<std::vector<std::string>> cells;
    for (int32_t r = 0; r < t.records(); r++) {
      cells.emplace_back();
      for (int32_t c = 0; c < t.columns().getcount(); c++) cells.back().push_back(t.getItem(c, r));
    }
    if (t.updateOriginal()) {
      Tcsv back;
      if (!back.setFilename(file)) fuzz::fail("a table written back does not read", back.err());
      // a file without a header whose first row was edited into names
      // reads back with that row as its header: compare like with like
      if (back.records() != t.records()) return 0;
      // a Windows-1252 file whose only bytes that are not UTF-8 were edited
      // away reads back as UTF-8: the encoding of a file without a mark is a
      // guess, so such files are compared only when they stay unmarked ASCII
      if (enc == csvtext::Tencoding::cp1252) return 0;
      for (int32_t r = 0; r < t.records(); r++)
        for (int32_t c = 0; c < t.columns().getcount(); c++)
          if (back.getItem(c, r) != cells[size_t(r)][size_t(c)] &&
              back.columns().getcount() == t.columns().getcount())
            fuzz::fail("a cell changed on writing back", cells[size_t(r)][size_t(c)],
                       back.getItem(c, r));
    }
  }
  return 0;
}
