#pragma once
// The program's one XML reader: `TxmlLite` reads a file as a stream of
// tokens, one a call, without building a tree and without any XML library.
// Every XML reader of the program (GPX, KML, OpenStreetMap, the workbook
// reader, the web map capabilities and the Ordnance Survey GML readers) is
// written against the token rules below, so they are a contract. Main thread
// only; one tokenizer reads one file.
//
// Tokens, in file order:
// - xml_Start: a start tag "<name attributes>". Its inner text (the name and
//   the attributes, without '<' and '>') is pushed on the level stack. The
//   XML declaration "<?xml ...?>" is an xml_Start token too, tag "?xml",
//   whose entry is never removed: level indexes count it.
// - xml_complete: a self-closing tag "<name .../>"; the level stack stays.
//   Processing instructions other than the declaration are xml_complete
//   tokens with the tag "?target".
// - xml_End: an end tag "</name>"; removes the top level entry (nothing when
//   the stack is empty), whatever it holds.
// - xml_Content: the text before the next tag, trimmed of leading and
//   trailing white space, with its character references decoded, or a CDATA
//   section (then `cdata()` is true), or both joined in file order.
// - xml_none: an empty text, returned between a start or self-closing tag
//   (or the start of the file) and the next tag when nothing but white space
//   stands between them. Between an end tag and the next tag no empty token
//   is returned: "</b><c>" gives "</b>" then "<c>", and "</b>text<c>" gives
//   "</b>", "text" (xml_Content), "<c>".
// So a reader that meets a start tag reads its text with the next call.
//
// Rules every user may rely on:
// - Blank, TAB, CR and LF all separate a tag's name and its attributes.
//   A line break (CR LF, LF or CR) inside content, CDATA or a tag reads as
//   one blank; TAB stays TAB in content and CDATA.
// - Comments ("<!-- -->") and DOCTYPE declarations give no token and never
//   change the level stack; the text on either side of a comment joins into
//   one content token. A CDATA section is taken whole up to its "]]>", '<'
//   included; it is not trimmed and its references are not decoded.
// - Text is UTF-8: content, attribute values, tags and level entries; an
//   invalid byte sequence becomes U+FFFD. The five predefined entities
//   (&amp; &lt; &gt; &quot; &apos;) and numeric references (&#N; &#xH;)
//   are decoded in content and in attribute values; any other reference is
//   kept as it stands. No DTD, no entity definition and no external file is
//   ever read.
// - Attribute values may be in double or single quotes and may hold blanks
//   and '>'; a tag ends at the first '>' outside quotes.
// - A token (or a comment, CDATA section or DOCTYPE) longer than
//   `maxToken` bytes, or a file that ends inside a tag, comment, CDATA section
//   or non-blank text, stops the read: readNext returns false and `failed()`
//   is true with `err()` saying what and at which byte offset. White space
//   after the last tag ends the file normally. Memory stays bounded by the
//   1 MB buffer plus the longest token.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class Treadstream;

// Token kinds.
constexpr int32_t xml_none = 0;     // empty token, or the end of data
constexpr int32_t xml_Start = 1;    // start tag (and the XML declaration)
constexpr int32_t xml_Content = 2;  // text between tags, or a CDATA section
constexpr int32_t xml_End = 3;      // end tag
constexpr int32_t xml_complete = 4; // self-closing tag, processing instruction

class TxmlLite : public TzqObject {
public:
  static constexpr uint32_t bufsize = 1000000;        // bytes read from the file at a time
  static constexpr size_t defaultMaxToken = 64 << 20; // 64 MiB

  TxmlLite();
  ~TxmlLite() override;
  const char* moduleName() const override { return "r_xmlLite"; }

  // Opens `filename` for reading (other processes may read it too) and fills
  // the buffer. False, with the cause in err(), when it cannot be opened;
  // every readNext then returns false.
  bool setname(const std::string& filename);
  const std::string& filename() const { return fname; }

  // Reads the next token into `s` (the tag's text with its line breaks made
  // blanks, or the content's decoded text). False at the end of the file or
  // when the read stopped on an error (failed()); then every further call
  // returns false at once and `s` is empty.
  bool readNext(std::string& s);

  int32_t xmlType() const { return fxmlType; } // kind of the current token
  // Element name of the last tag token ("gpx", "?xml", "/" not included);
  // content tokens leave it as it was. Writable, for readers that re-label.
  const std::string& tag() const { return ftag; }
  void setTag(const std::string& value) { ftag = value; }
  bool cdata() const { return fcdata; } // the content token holds a CDATA section

  // The current tag's name: the same text as `tag()` for xml_Start,
  // xml_complete and xml_End tokens, empty for other kinds.
  std::string getname() const;
  // The current tag's attributes, one line each: name, "=", decoded value,
  // in the order written; empty for tokens that are not start or
  // self-closing tags.
  const TStrings& attributes();
  // The decoded value of one attribute of the current tag; empty when absent.
  std::string getAttValue(std::string_view name);
  // True when the current tag has the attribute; its decoded value in `value`.
  bool hasAtt(std::string_view name, std::string& value);
  // The attribute as a number ('.' or ',' as decimal point); 0 when absent or
  // not a number.
  double getAttValueD(std::string_view name);
  // The attribute as a number; false (d untouched) when absent or not a
  // number ('.' or ',' as decimal point, no other text around it).
  bool getAttDouble(std::string_view name, double& d);

  // The level stack's entries from `index` (0 is the outermost) to the top,
  // joined with "."; empty when `index` is not below the depth.
  std::string dotLevel(int32_t index) const;
  int32_t currentLevel() const { return static_cast<int32_t>(levels.size()); }

  // Read one token; true only when it is an xml_Content token whose text
  // converts. The token is consumed in every case.
  bool readInteger(int32_t& i);
  bool readDouble(double& d); // '.' or ',' as decimal point

  // Moves back to the first byte of the file for another pass: the level
  // stack, the current token and any error are cleared, so the second pass
  // gives the same tokens as the first. False when the file is not open.
  bool returnToStart();
  // Clears `list` and adds the text of every remaining token, empty ones
  // included, until the end.
  void saveToList(TStrings& list);

  bool failed() const { return ffailed; } // the read stopped on an error (cause in err())
  uint64_t position() const;              // bytes of the file consumed so far

  TStrings levels;                   // the open-element stack; index 0 is the outermost entry
  size_t maxToken = defaultMaxToken; // longest token read, in bytes; a longer one stops the read

private:
  struct Impl;
  std::unique_ptr<Impl> fimpl; // the buffer and the scanner's state
  std::string fname;           // the file open; empty when none
  std::string last;            // the current tag's text, for its attributes
  std::string ftag;            // element name of the last tag token
  TStrings fatt;               // attributes of the current tag, once asked for
  bool fattParsed = false;     // fatt holds the current tag's attributes
  int32_t fxmlType = xml_none; // kind of the current token
  int32_t lastType = xml_none; // kind of the previous token
  bool fcdata = false;         // the current content holds a CDATA section
  bool ffailed = false;        // an error stopped the read
  void parseAttributes();
  bool stop(const std::string& what);
};

// The five predefined entities and numeric character references of `text`
// decoded (others kept as they stand), invalid UTF-8 made U+FFFD. The rule
// TxmlLite applies to content and attribute values, for readers that decode
// text of their own.
std::string xmlDecodeText(std::string_view text);

// `text` with '&', '<', '>', '"' and '\'' written as references, for element
// text and attribute values in double or single quotes.
std::string xmlEscape(std::string_view text);
// `text` as one or more CDATA sections: a "]]>" inside is split over two.
std::string xmlCdata(std::string_view text);

} // namespace korvane
