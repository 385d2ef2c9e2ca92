#pragma once
// Helpers of the file dialog's tests: a folder every user may enter, running
// a step as an unprivileged user, fixture files, and the group folder store.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/ui/controls/ui_util.h"

namespace kvui {

// A new folder below /tmp of mode 0755 (the run's own test root is private,
// so another user could not reach into it); removed with everything in it.
struct PublicDir {
  PublicDir();
  ~PublicDir();
  PublicDir(const PublicDir&) = delete;
  PublicDir& operator=(const PublicDir&) = delete;
  bool ok() const { return !dir.empty(); }
  std::string dir; // ends with '/'
};

// Runs step with the effective user and group "nobody" when the run is
// root (the access tests then judge as an ordinary user), else as it is.
void asUnprivileged(const std::function<void()>& step);

// Writes each file (sizes in bytes of 'x') and makes each folder (names
// ending with '/') below dir.
void makeFixture(const std::string& dir, const std::vector<std::pair<std::string, size_t>>& items);

// A group folder store in memory, installed in the toolkit for its life.
struct GroupStore {
  GroupStore();
  ~GroupStore();
  std::map<std::string, std::string> folders;
};

} // namespace kvui
