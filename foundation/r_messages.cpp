// Messages to the user without a display: each message is written to the
// program log and the routine returns its default answer at once. The modal
// dialogs replace this file, not the declarations.
#include "foundation/r_base.h"

namespace korvane {

void yo(const std::string& text) {
  log("yo: " + text);
}

bool confirm(const std::string& question, int32_t, int32_t) {
  log("confirm (answered no): " + question);
  return false;
}

void errmsg(const std::string& text) {
  log("errmsg: " + text);
}

void errmsg(TzqObject* sender, const std::string& text) {
  if (!sender) {
    errmsg(text);
    return;
  }
  const std::string cls = sender->getClassName();
  errmsg((sender->id.empty() ? cls : sender->id + " (" + cls + ")") + ": " + text);
}

} // namespace korvane
