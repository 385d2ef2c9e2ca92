#pragma once
// TclickChoice: what happens when the user picks an object of a vector layer
// with the selection tool: its attributes are shown, or a command built from
// a command line with object tokens views a document, opens a web page,
// starts a program or opens a project; older layers may map object ids to
// files instead. The settings live in the layer's group of its settings file.
//
// Programs start from an argument list, never through a shell: the command
// line is split into words before its tokens are filled in, so that a field
// value stays one argument, and an argument made from a field value may not
// begin with '-'. A program named by a settings file (every action read by
// LoadFromIni) starts only after the user allowed programs of that file once
// in the session. A document goes to the desktop's opener only when it is of
// a data kind the file-type table knows (Tos::IsDataFile); programs are
// refused and any other kind is asked about.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_base.h"

namespace korvane {

class TZQini;
class Tgob;
class TgobArray;
class ThitList;

// Click actions (`TclickChoice::option`).
constexpr int32_t click_attributes = 0, click_document = 1, click_web = 2, click_exe = 3,
                  click_project = 4, click_links = 5;

// What the click choice asks of its layer and of the token manager; each
// unset member answers "no" (the token manager's value of an unknown name is
// the name in lower case). The layer that makes the choice fills the column
// and data-link members (Tlayer::checkObjects).
struct TclickSources {
  // The layer has a column of that name (case ignored).
  std::function<bool(const std::string& name)> hasColumn;
  // The layer's external data link has a column of that name.
  std::function<bool(const std::string& column)> dataLinkHasColumn;
  // That column's value in the data link for the object.
  std::function<std::string(const std::string& column, Tgob& ob)> dataLinkValue;
  // The token manager knows a token of that name.
  std::function<bool(const std::string& name)> tokenExists;
  // The token manager's value of that name.
  std::function<std::string(const std::string& name)> getToken;
};

// How commands are carried out: by default through the platform
// (os.ViewFile, os.gotoWeb, os.Launch; an unset delay: os.delay); tests put
// their recorders here.
struct TclickRunner {
  std::function<bool(const std::string& file, const std::string& params)> viewFile =
      [](const std::string& file, const std::string& params) { return os.ViewFile(file, params); };
  std::function<bool(const std::string& address)> openWeb = [](const std::string& address) {
    return os.gotoWeb(address);
  };
  std::function<void(const std::vector<std::string>& args)> launch =
      [](const std::vector<std::string>& args) { os.Launch(args); };
  std::function<void(uint32_t ms, TNotifyEvent event, TzqObject* sender)> delay;
};

// Asks the user whether programs named by the settings file `source` may
// start (`program` the first of them); the answer yes holds for that file
// for the rest of the session. By default a yes/no question through
// `confirm`, which answers no where no one can answer.
extern std::function<bool(const std::string& source, const std::string& program)>
    clickConfirmProgram;
// Forgets every settings file allowed so far (a new session).
void clickForgetAllowed();
// Asks the user whether a file of a kind not known as a document may be
// handed to the desktop's opener (which may run it). By default a yes/no
// question through `confirm`, which answers no where no one can answer.
extern std::function<bool(const std::string& file)> clickConfirmDocument;

class TclickChoice : public TzqObject {
public:
  TclickChoice();
  ~TclickChoice() override;
  const char* moduleName() const override { return "r_clickAction"; }

  // Checks a command line without an object; a line holding a token passes
  // once it expands, as its files cannot be tested before the tokens have
  // values.
  bool checkFormat(const std::string& line);
  // The command for one object, for every object of an array, or for the
  // object of every hit (values joined by ","); empty when there is none or
  // the check fails.
  std::string getCommand(Tgob& ob);
  std::string getCommand(TgobArray& obs);
  std::string getCommand(ThitList& hits);
  // The program and its arguments for the objects (action 3): the command
  // line split into words first, each word's tokens then filled in; empty
  // when the check fails or a word made from a field value begins with '-'.
  std::vector<std::string> getArguments(const std::vector<Tgob*>& obs);
  // Carries out a command of the current action. False when nothing was
  // carried out (empty or refused command, a program not allowed). A
  // program's parameters are split at blanks here: commands made for
  // objects go through the two forms below.
  bool execute(const std::string& command);
  // Carries out the command for the hit objects or one object: a program
  // gets its arguments as getArguments builds them; old-style links use the
  // first object's link.
  bool execute(ThitList& hits);
  bool execute(Tgob& ob);
  // Reads and writes the group's keys; `projectVersion` selects the form read.
  void LoadFromIni(const std::string& group, TZQini& ini);
  void SaveToIni(const std::string& group, TZQini& ini) const;
  // Copies the action, folders, command line, the settings file that gave
  // it and allowMultiple.
  void assign(const TclickChoice& source);

  std::string root;                  // folder of the settings file, ending with '/'
  std::string rootparent;            // the folder above it
  std::unique_ptr<TStrings> v4Links; // old-style links "id=file"; null none
  std::string v4field;               // old-style link field; empty none
  TNotifyEvent onOpenProject;        // opens the project named in `key`
  bool allowMultiple = true;         // more than one object may be picked
  int32_t option = click_attributes; // click_*
  int32_t projectVersion = 5;        // form of the settings group read: 3, 4 or 5
  std::string commandLine;           // the command line with tokens
  std::string key;                   // project file of the last open-project action
  // The settings file the command line was read from (never empty once read
  // by LoadFromIni, even from a read-only object or one without a file);
  // empty when the user made the action (programs then start without asking).
  std::string settingsSource;
  TclickSources sources; // the layer's columns, data link and tokens
  TclickRunner runner;   // how commands are carried out

private:
  std::string commandFor(const std::vector<Tgob*>& obs);
  bool executeObjects(const std::vector<Tgob*>& obs);
  bool expand(const std::string& line, const std::vector<Tgob*>* obs, bool& hadToken,
              std::string& out);
  bool tokenValue(const std::string& name, const std::vector<Tgob*>* obs, std::string& value);
  bool actionCheck(std::string& cmd) const;
  // True when a word of the command line after the first begins with '-'
  // only once its tokens hold the objects' values.
  bool valueMakesOption(const std::vector<Tgob*>& obs);
  bool startProgram(const std::vector<std::string>& args);
  bool runDocument(const std::string& cmd, const std::string& params);
};

} // namespace korvane
