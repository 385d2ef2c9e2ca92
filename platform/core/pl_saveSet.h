#pragma once
// Saving a set of files together (a shapefile's sides, a project and its
// companions) so that a kill between their renames never leaves new
// companions beside an old main file. Every file of the set is first written
// whole under its temporary name (TsaveFile, prepared); then the set's
// journal, which lists the renames and the companions to remove, is written
// and flushed beside the main file; then the renames and removals are made;
// the journal goes last. A journal found later means that a kill came between
// the renames: finishSetSave, which the readers of sets call when they open
// one and the start-up clean-up calls before it removes stale temporaries,
// makes the renames and removals not yet made, so that the set is the new
// one whole.
//
// The journal is named "<main file>.part-0000000000000000.journal", one of
// the save by rename's temporary names (isSaveTempName); a second save of
// the set while one runs fails on it. It names files of
// its own folder only: every temporary file is its target's name with one
// ".part-<16 hex digits>" put in, every target shares the main file's stem,
// and the main file itself is never removed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

struct TsaveSetStep {
  bool remove = false;      // remove `target`; else `temp` takes `target`'s name
  std::string temp, target; // names inside the journal's folder
};

class TsaveSet {
public:
  // The set whose main file (renamed among its steps) is `mainTarget`.
  explicit TsaveSet(std::string mainTarget);
  ~TsaveSet(); // a journal still held is removed: the save ended without its renames
  TsaveSet(const TsaveSet&) = delete;
  TsaveSet& operator=(const TsaveSet&) = delete;

  // The steps, in the order the caller makes them: the temporary file
  // `temp` takes `target`'s name; `target` is removed when it exists.
  void rename(const std::string& temp, const std::string& target);
  void remove(const std::string& target);

  // Finishes any journal an earlier, killed save of the set left, then writes
  // this save's journal and flushes it and its folder. Call it when every
  // file is written and prepared, before the first rename. False, `why`
  // saying why, when it cannot be written (nothing is renamed then). A set
  // whose steps leave the main file's folder or its stem (a target that is a
  // link into another folder) is saved without a journal, as before.
  bool begin(std::string& why);
  // After the renames and removals: removes the journal and flushes the
  // folder. False, `why` saying why, when the folder cannot be flushed.
  bool end(std::string& why);

  const std::string& journal() const { return fjournal; } // empty while none is written

private:
  std::string fmain;
  std::vector<TsaveSetStep> fsteps;
  std::string fjournal;
  int ffd = -1; // the journal, locked while this save holds it
};

// Finishes the journals killed saves left for the set whose main file is
// `mainTarget`: the renames and removals not yet made are made and the
// journal is removed. A journal whose save is still running (another
// process holds it) stays; one that is not whole, or whose set was written
// again after it (a target newer than the journal), is removed with nothing
// renamed. Returns the number of journals finished.
int32_t finishSetSave(const std::string& mainTarget);
// The same for every set with a journal directly in `folder`.
int32_t finishSetSaves(const std::string& folder);

// The steps of a journal's text, checked as the header says (`mainLeaf` is
// the main file's name without folder); false when the text is not a whole,
// well-formed journal of that set.
bool parseSetJournal(std::string_view text, const std::string& mainLeaf,
                     std::vector<TsaveSetStep>& steps);
// The text of a journal listing `steps`.
std::string setJournalText(const std::vector<TsaveSetStep>& steps);

} // namespace korvane::platform
