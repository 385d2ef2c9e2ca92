#pragma once
// Text tokens: names in angle brackets ("<project title>", "<scale>") that
// texts on a page and layers' click commands carry, replaced by their values
// when the text is drawn or the command runs. Project tokens (kept with the
// project), custom system tokens (kept in "system.tokens" of the
// configuration folder) and the fixed tokens, most of them live from the
// project and a view, in that order of precedence.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class Tview;

class TtokenMan : public TzqObject {
public:
  // Loads the custom tokens of `filename` when it exists; `ukenabled` adds
  // the grid reference tokens.
  TtokenMan(const std::string& filename, bool ukenabled);
  ~TtokenMan() override;
  const char* moduleName() const override { return "r_tokenMan"; }

  // The value of one token (the name without brackets); a name found
  // nowhere comes back in lower case.
  std::string getToken(const std::string& key);
  bool tokenExists(const std::string& key) const;
  // The token names a user may pick: "<project name>", the project's, the custom ones.
  void addQueryTokens(TStrings& lines) const;
  // Project (kind 2), custom (0) and fixed (1) tokens, name=value lines.
  const TStrings& getAll(std::vector<int32_t>* kinds = nullptr);
  const TStrings& getSys(std::vector<int32_t>* kinds = nullptr);
  // The text with every token replaced by its value.
  std::string detoken(const std::string& text);
  // Writes the custom tokens when they were edited: under a temporary name
  // renamed over the file. False, err() saying why, when it cannot.
  bool save();

  std::string fname;
  std::function<void(TtokenMan*)> onNeedLocation;
  bool changed = false;
  Tview* view = nullptr;                   // borrowed
  const TStrings* projectTokens = nullptr; // borrowed; may be absent
  std::string projectName, projectNotes, projectFile, namedLocation;
  TStrings fixed;
  TStrings list; // custom system tokens

private:
  TStrings flist;
  bool fbom = false;    // the file was read with a UTF-8 byte-order mark
  bool flegacy = false; // the file was read in the single-byte code page
  double fcreated = 0;
};

// The program's token manager; none until the system makes it.
extern std::unique_ptr<TtokenMan> tokenman;

// The name=value line of `name` in `lines` (case ignored); -1 when none.
int32_t tokenLine(const TStrings& lines, const std::string& name);
// True when `name` can name a token: not empty, and without '=', '<', '>'
// or a line break (such a name could never be referenced, and an '=' would
// move part of it into the value when the list is read back). Otherwise
// false with `why` saying what it holds.
bool tokenNameValid(const std::string& name, std::string& why);
// The name=value lines of a token file's text that name valid tokens
// (blank lines aside); `skipped` counts the other non-blank lines.
TStrings tokenFileLines(const std::string& text, int32_t& skipped);

} // namespace korvane
