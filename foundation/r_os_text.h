#pragma once
// The environment object's text topic: the wording lookup (wd), trimming,
// comparing without regard to case, fields, list identifiers, unique names
// and HTML, bar and hex forms of text.
// The environment object `os` is one (Tos derives from every topic); a
// source that needs only this topic includes this header and calls through
// the accessor below.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TosText {
public:
  std::unique_ptr<TStrings> flingua; // the word list, may be none
  std::string flinguafile;           // the file of the word list
  TNotifyEvent onLingua;             // translation handler replacing the word list
  std::string linguaGroup;           // question (group) to onLingua
  std::string linguaTerm;            // question (term) and answer of onLingua

  // The wording of `term` in `group`: asked of onLingua when set, else looked
  // up in the word list (a missing term is added to it); the term itself when
  // nothing translates it.
  std::string wd(const std::string& group, const std::string& term);
  std::string wd(const std::string& term) { return wd("", term); }
  // Drops the word list unsaved and loads `filename` (UTF-8 lines) when it exists.
  void setLanguage(const std::string& filename);

  // s without leading and trailing characters below code 33.
  std::string Trim(const std::string& s) const;
  // s without every character of code 0..255 that the set holds (a bit set
  // of 256 byte values, such as `charSet`).
  template <class Set> std::string strip(const std::string& s, const Set& set) const {
    return stripWhere(s, [&set](char32_t c) { return c <= 255 && set.test(c); });
  }
  std::string stripWhere(const std::string& s, const std::function<bool(char32_t)>& drop) const;
  // Comparison without regard to letter case: both texts full case folded
  // by Unicode's rules as the root locale applies them (Greek, Cyrillic,
  // "ŵ" and "Ŵ", "ß" and "SS"; dotless and dotted Turkish i stay apart),
  // then compared by code points: -1, 0 or 1. A byte that is not part of
  // valid UTF-8 stands for the Latin-1 character of its value.
  int32_t CompareText(const std::string& a, const std::string& b) const;
  bool StrEqual(const std::string& a, const std::string& b) const { return CompareText(a, b) == 0; }
  // The case-folded form of s (valid UTF-8): StrEqual(a, b) exactly when
  // FoldCase(a) == FoldCase(b), so it serves as a key.
  std::string FoldCase(const std::string& s) const;
  // True when some character of s has a code above 255.
  bool IsWideString(const std::string& s) const;

  // The next field of s up to the separator ch, quote-aware; s keeps the rest.
  std::string GetnextEx(std::string& s, char ch, bool removeQuotes = true) const;
  std::string getnext(std::string& s) const { return GetnextEx(s, ','); }
  std::string getnextdot(std::string& s) const { return GetnextEx(s, '.'); }
  // The text after the last ch; s keeps the text before it (all of s and s
  // emptied when s holds no ch).
  std::string getLast(std::string& s, char ch) const;

  // List identifiers. addListID appends the item and returns its index;
  // ListID gives the id at an index (0 outside the list); ListIndexOfID the
  // index of the first entry with that id, or -1; AmendListID replaces the id
  // at an index (false outside the list).
  int32_t addListID(TidStrings& list, const std::string& item, int64_t id) const;
  int64_t ListID(const TidStrings& list, int32_t index) const;
  int32_t ListIndexOfID(const TidStrings& list, int64_t id) const;
  bool AmendListID(TidStrings& list, int32_t index, int64_t id) const;

  // rawname, or rawname with "_n" (option 1), "n" (option 2) or " (n)"
  // (other options) for the first n = 1, 2 ... that the list does not hold.
  std::string UniqueName(const TStrings& list, const std::string& rawname,
                         int32_t option = 0) const;
  // A file name not yet used in folder `dir` by a file of the same extension:
  // base name + " (n)" when needed + "." + extension in lower case.
  std::string UniqueName(const std::string& dir, const std::string& rawname) const;

  // Every character of code 256 or more as "&#code;".
  std::string encodeToHTML(const std::string& s) const;
  // Numeric references and &amp; &quot; &apos; &lt; &gt; decoded in one
  // left-to-right pass; decoded text is never decoded again.
  std::string decodeFromHTML(const std::string& s) const;
  // A multi-line text on one line with '|' for line breaks, and back.
  std::string Bartext(const std::string& s) const;
  std::string deBarText(const std::string& s) const;

  // Each character's code in upper-case hex, at least two digits.
  std::string hexFromStr(const std::string& s) const;
  // Each pair of hex digits as the character of that code (0 for a bad pair).
  std::string hexToStr(const std::string& hex) const;
  // Two upper-case hex digits per byte.
  std::string hexFromMem(const std::vector<uint8_t>& mem) const;
  // Bytes from digit pairs of s starting at 0-based `offset`; only '0'..'9'
  // and 'A'..'F' count, any other character counts as 0.
  void memFromHex(std::vector<uint8_t>& mem, const std::string& s, int32_t offset = 0) const;

  // Name of a tool code ("none" when it has none), and the code of a name
  // (exact comparison; 0 when unknown).
  std::string toolname(int32_t code) const;
  int32_t toolcode(const std::string& name) const;
  // ---- end text routines ----

protected:
  TosText() = default;
  ~TosText() = default;
  TosText(const TosText&) = delete;
  TosText& operator=(const TosText&) = delete;
};

// The text topic of the environment object `os`; valid only between
// createOs() and freeOs().
TosText& osText();

} // namespace korvane
