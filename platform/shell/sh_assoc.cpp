#include "platform/shell/sh_assoc.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/pl_error.h"
#include "platform/shell/sh_folders.h"
#include "platform/shell/sh_process.h"
#include "platform/core/pl_save.h"

namespace korvane::platform {

namespace {

std::string xmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// A desktop entry string value: no line breaks, backslashes doubled.
std::string entryText(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes a file when its content differs; sets changed when it did.
bool writeIfDifferent(const std::string& path, const std::string& text, bool& changed) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && readAll(path) == text) return true;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string why;
  if (!saveFileBytes(path, text, why)) return fail("cannot write " + path + ": " + why);
  changed = true;
  return true;
}

} // namespace

std::vector<TfileType> programFileTypes() {
  return {{"geo", "application/x-korvane-project", "Korvane project"},
          {"dra", "application/x-korvane-drawing", "Korvane drawing file"}};
}

std::string desktopExecValue(const std::string& programPath) {
  // Inside the double quotes of an Exec argument, " ` $ and \ take a
  // backslash; the value's own escaping then doubles every backslash; a
  // percent sign is written %%.
  std::string quoted = "\"";
  for (char c : programPath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += "\"";
  return entryText(quoted) + " %f";
}

bool writeFileAssociations(const std::string& programPath, const std::vector<TfileType>& types,
                           const std::string& desktopName, bool* changed) {
  if (changed) *changed = false;
  if (programPath.empty() || programPath.find_first_of("\n\r") != std::string::npos)
    return fail("not a program path: " + programPath);
  if (desktopName.empty() || desktopName.find('/') != std::string::npos)
    return fail("not a desktop entry name: " + desktopName);
  const std::string data = localAppDataFolder();
  std::string mimeTypes;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const TfileType& t : types) {
    mimeTypes += t.mimeType + ";";
    xml += "  <mime-type type=\"" + xmlText(t.mimeType) + "\">\n";
    xml += "    <comment>" + xmlText(t.description) + "</comment>\n";
    xml += "    <glob pattern=\"*." + xmlText(t.extension) + "\"/>\n";
    xml += "  </mime-type>\n";
  }
  xml += "</mime-info>\n";
  const std::string entry = "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Korvane\n"
                            "GenericName=Map viewer\n"
                            "Comment=Maps of Great Britain and Ireland\n"
                            "Exec=" +
                            desktopExecValue(programPath) +
                            "\n"
                            "Terminal=false\n"
                            "Categories=Graphics;Viewer;Education;Geography;\n"
                            "MimeType=" +
                            mimeTypes + "\n";
  bool any = false;
  const bool ok = writeIfDifferent(data + "mime/packages/" + desktopName + ".xml", xml, any) &&
                  writeIfDifferent(data + "applications/" + desktopName + ".desktop", entry, any);
  if (changed) *changed = any;
  if (ok && any) refreshAssociations();
  return ok;
}

bool refreshAssociations() {
  const std::string data = localAppDataFolder();
  bool ok = true;
  int32_t code = 0;
  if (!findProgram("update-mime-database").empty())
    ok = runProgram({"update-mime-database", data + "mime"}, &code) && code == 0 && ok;
  if (!findProgram("update-desktop-database").empty())
    ok = runProgram({"update-desktop-database", "-q", data + "applications"}, &code) && code == 0 &&
         ok;
  if (!ok) return fail("the desktop's association caches could not be refreshed");
  return true;
}

} // namespace korvane::platform
