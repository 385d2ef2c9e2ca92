#pragma once
// Start-up: the start string, the single-instance hand-over, the instance's
// folders and the file associations.
//
// One instance runs per user: the platform's single-instance lock and channel
// decide it. A later start hands its argument list over the channel, as a
// list, and ends; the running window runs a script only where one is named
// as a script (a ".script" file, or text given with "--run") and is only
// raised for any other argument, a file to open whatever its name holds, so
// that a project named by a later start never replaces the work on screen.
// The instance number is therefore always 1.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

namespace platform {
class TsingleInstance;
}
class Tform;

// Restores the window and brings it to the front.
void raiseWindow(Tform& form);

// The command-line parameters 1..N joined by "|"; empty for none.
std::string joinStartString(const std::vector<std::string>& params);

// Deletes every file directly in the folder; sub-folders stay.
void deleteAll(const std::string& folder);

// Numbers the instance (1) and makes its folders: the program temporary
// folder is emptied of files, the instance temporary folder (program
// temporary folder + "1/") is made and emptied and becomes os's temporary
// folder, and the session folder (configuration folder + "instance 1/") is
// made, becomes the log folder, and loses its "log.txt". Returns the
// session folder.
std::string setInstanceID();

// True when a file name is one of the program's own temporary names for a
// save in progress: "<name>.part-<16 hex digits>[.<ext>]", which every save
// by rename makes (platform::TsaveFile), or ".<name>.saving-<session>-
// <number>[.<ext>...]", which project saves of earlier versions made.
// Nothing else is ever taken as ours.
bool isOwnTemporaryName(const std::string& fileName);

// The configuration folder's register of the temporary files of saves
// (platform::setSaveRegister), cleaned at each start.
constexpr const char* kSaveRegisterFolder = "temporaries/";

// Removes, directly in each folder, the files with one of our own temporary
// names (isOwnTemporaryName) last written before `before`: what a save ended
// by a kill left. Sets whose renames a kill cut short are finished first
// (platform::finishSetSaves). Links, folders and files a writer holds locked stay.
// Returns the number removed.
int32_t removeStaleTemporaries(const std::vector<std::string>& folders,
                               std::filesystem::file_time_type before);

// Registers the icons of the terrain, drawing, template and project file
// types, one more per start until all four are in place, and writes the
// desktop entry and MIME types of projects and drawings (each file only when
// missing or changed). True when anything was written.
bool MakeAssociations(const std::string& programPath, const std::string& iconFolder);

// The option that gives script text on the command line: "--run TEXT", the
// text's lines cut at line breaks and '|'.
constexpr const char* kRunOption = "--run";

// One thing a start asks of the running window.
struct TstartItem {
  bool script = false;            // run `lines` as a script; else open `file`
  std::vector<std::string> lines; // the script's lines
  std::string file;               // a file to open (script: the ".script" file, if any)
};

// What a start's arguments ask, in their order: "--run TEXT" is script text;
// an argument naming an existing ".script" file (a regular file, by its
// type) is that file's script, read here; any other argument is a file to
// open, never script text, whatever its name holds. A missing ".script"
// file asks nothing.
std::vector<TstartItem> readStartArguments(const std::vector<std::string>& args);

// The running instance's end of the channel. Argument lists arrive on the
// channel's thread and are queued to the main thread, where `onScript` or
// `onRaise` takes them in their order of arrival.
class TstartChannel {
public:
  TstartChannel();
  ~TstartChannel();
  TstartChannel(const TstartChannel&) = delete;
  TstartChannel& operator=(const TstartChannel&) = delete;

  // Main thread: the script lines of a start, and a file to open ("" for a
  // start that names none), as readStartArguments reads its arguments.
  std::function<void(const std::vector<std::string>& lines)> onScript;
  std::function<void(const std::string& file)> onRaise;
  std::string scriptFile; // while onScript runs: the script's file; empty for --run text

  // Role of this start: 0 first (runs the program), 1 second (handed over:
  // end), -1 failed (another instance did not take it: error says why).
  int32_t start(const std::vector<std::string>& args, std::string& error);
  // Takes one start's arguments on the main thread (what the queue calls);
  // while held, starts wait and are taken in order on release.
  void receive(const std::vector<std::string>& args);
  void hold(bool value);

private:
  std::unique_ptr<platform::TsingleInstance> instance;
  std::shared_ptr<bool> alive;
  bool held = false;
  std::vector<std::vector<std::string>> pending;
};

// The program's entry routine after its arguments are read: the start-up
// log, the environment, the hand-over to a running instance or the main
// window's run. Returns the process's exit status.
int runKorvane5(const std::vector<std::string>& params, const std::string& programPath);

} // namespace korvane
