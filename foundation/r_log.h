#pragma once
// The program log: a running text log of what the program does. Each line
// carries the milliseconds since its log was made. A log keeps its lines in
// memory (saving them after each line when asked: appended to files written
// whole once, and again at each purge) until it is given a file name; from
// then on each line is appended to that file.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane {

class Tlog {
public:
  // `logdir`: folder of the saved log (ending '/'); empty for the user's
  // documents folder + "Korvane/".
  explicit Tlog(const std::string& logdir = "");
  // Ends the log: saves the in-memory lines, or appends "finishing log" to the
  // named file and copies it to logdir + logname + ".txt".
  ~Tlog();
  Tlog(const Tlog&) = delete;
  Tlog& operator=(const Tlog&) = delete;

  // Appends one line: elapsed milliseconds, a blank, then `s`.
  void log(const std::string& s);
  // Writes the in-memory lines (CR LF ended) to logdir + logname + ".txt" and,
  // with a user folder, to userDir + userName + " " + startTime + ".txt".
  // Failures are ignored; does nothing once a file is named.
  void save();
  void saveTo(const std::string& filename);
  // Names the file the log appends to: the lines so far replace its content,
  // the in-memory list is dropped. A log names its file once.
  void setName(const std::string& value);
  // Sets the archive folder and deletes its ".txt" files older than `limit` days.
  void setUserDir(const std::string& value);
  // Drops the lines and the file name without saving, so that the destructor
  // ends nothing (a log replaced without being ended).
  void abandon();
  // Keeps lines 0 and 1, the line "purged" and the lines from 800 on.
  void purge();
  // Adds and removes a placeholder line.
  void takebreath();

  const std::string& filename() const { return fname; }
  const std::string& userDir() const { return fuserDir; }
  // The in-memory lines; none once a file is named.
  const std::vector<std::string>* lines() const { return list.get(); }

  uint32_t logcnt = 0;       // tick count (ms) when the log was made
  double limit = 30;         // days after which archived logs are deleted
  std::string userName;      // the user's login name
  std::string startTime;     // "yyyy-mm-dd hh-mm-ss" of the log's start
  std::string logdir;        // folder of the saved log
  bool saveEachTime = false; // save after every in-memory line

private:
  void writeList(const std::string& path);
  std::vector<std::string> savePaths() const; // the files that save writes
  std::set<std::string> fwhole;               // files holding the whole list, to append to
  std::string fname;    // file the lines are appended to; empty while in memory
  std::string fuserDir; // archive folder; empty when none
  std::unique_ptr<std::vector<std::string>> list;
};

namespace r_log {
// The program log; none until init() or the first call of korvane::log.
extern std::unique_ptr<Tlog> log;
// True once the process's end has freed the program log: nothing may log
// into it or make it again.
bool ended();
// When not empty, the folder of a log made on first use.
extern std::string loggingdir;
// The file name, less ".txt", of a saved log: "log".
extern std::string logname;

// Makes the program log for this run: a file under the common application
// data folder + "Korvane/" + app + "/log/" + user + "/", named
// user + " " + start stamp + ".txt"; first deletes ".txt" logs in that folder
// last written more than 10 days ago. Replaces an existing log unended.
void init();

// Milliseconds since an arbitrary start, as a 32-bit tick count.
uint32_t tickCount();
// The local date and time as "yyyy-mm-dd hh-mm-ss".
std::string startStamp();
// Removes the temporary files of log saves ("<name>.txt.part-<16 hex>")
// directly in `dir` that were last written before the call and that no
// running save holds: a log rewrite that a kill ended leaves one. Never
// follows links. A log does this for its folders when it is made.
void removeStaleLogTemporaries(const std::string& dir);
// Deletes the regular ".txt" files directly in `dir` (not hidden) whose last
// write lies more than `days` days before now. Never follows links.
void deleteOldLogs(const std::string& dir, double days);
} // namespace r_log

} // namespace korvane
