// Converting word-processor documents to RTF through LibreOffice.
// Operations: docConverterAvailable, doc2rtf.
#include "page/model/r_docConvert.h"

#include <cctype>
#include <cstdio>
#include <random>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/r_base.h"
#include "page/model/r_textBox.h"
#include "platform/shell/sh_process.h"

namespace korvane {

namespace {

// A file URL of an absolute path: bytes other than unreserved ones and '/'
// are percent-encoded.
std::string docFileUrl(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The last non-empty line of a program's messages.
std::string docLastLine(const std::string& s) {
  size_t e = s.find_last_not_of("\r\n ");
  if (e == std::string::npos) return std::string();
  const size_t b = s.find_last_of('\n', e);
  return s.substr(b == std::string::npos ? 0 : b + 1, e - (b == std::string::npos ? 0 : b + 1) + 1);
}

} // namespace

bool docConverterAvailable() {
  return !platform::findProgram("soffice").empty();
}

bool doc2rtf(const std::string& source, std::string& rtf, std::string& why, int32_t timeoutMs) {
  const std::string prefix = "the document could not be converted: ";
  const std::string soffice = platform::findProgram("soffice");
  if (soffice.empty()) {
    why = prefix + "LibreOffice (soffice) is not installed";
    return false;
  }
  std::error_code ec;
  const std::filesystem::path src = std::filesystem::absolute(source, ec);
  if (ec || !std::filesystem::is_regular_file(src, ec)) {
    why = prefix + source + " is missing or not a regular file";
    return false;
  }
  // A fresh folder of our own (mode 0700) for the profile and the output.
  std::string dir;
  std::random_device rd;
  for (int attempt = 0; attempt < 100 && dir.empty(); ++attempt) {
    char name[48];
    std::snprintf(name, sizeof name, "korvane-convert-%08x%08x", unsigned(rd()), unsigned(rd()));
    const std::string d = os.getTempDir() + name;
    if (std::filesystem::create_directory(d, ec)) {
      std::filesystem::permissions(d, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
      dir = d + "/";
    }
  }
  if (dir.empty()) {
    why = prefix + "no private folder could be made in " + os.getTempDir();
    return false;
  }
  const std::string outDir = dir + "out/";
  std::filesystem::create_directory(outDir, ec);
  const int32_t limit = timeoutMs > 0 ? timeoutMs : 120000;
  std::vector<std::string> args;
  // timeout(1) signals the converter's whole process group, so the office
  // process it starts goes too.
  const bool haveTimeout = !platform::findProgram("timeout").empty();
  if (haveTimeout) args = {"timeout", "-k", "5", std::to_string((limit + 999) / 1000) + "s"};
  for (const std::string& a :
       {soffice, "-env:UserInstallation=" + docFileUrl(dir + "profile"), std::string("--headless"),
        std::string("--norestore"), std::string("--convert-to"), std::string("rtf"),
        std::string("--outdir"), outDir, src.string()})
    args.push_back(a);
  platform::TrunResult run;
  const bool ran = platform::runAndCapture(args, "", run, limit + (haveTimeout ? 10000 : 0));
  const std::string written = outDir + src.stem().string() + ".rtf";
  bool ok = false;
  if (!ran || run.exitCode == 124 || run.exitCode == 137) {
    why = prefix + "LibreOffice did not finish within " + std::to_string(limit / 1000) + " s";
  } else if (!std::filesystem::is_regular_file(written, ec)) {
    const std::string cause = docLastLine(run.err.empty() ? run.out : run.err);
    why = prefix + "LibreOffice wrote no rich text" + (cause.empty() ? "" : " (" + cause + ")");
  } else if (std::filesystem::file_size(written, ec) > uint64_t(kMaxRtfFileBytes) || ec) {
    why = prefix + "the rich text LibreOffice wrote is too large";
  } else {
    std::ifstream in(written, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.rfind("{\\rtf", 0) != 0) {
      why = prefix + "LibreOffice wrote no rich text";
    } else {
      rtf = std::move(bytes);
      ok = true;
    }
  }
  std::filesystem::remove_all(dir, ec);
  return ok;
}

} // namespace korvane
