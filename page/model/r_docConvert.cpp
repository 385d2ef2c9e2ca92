// Converting word-processor documents to RTF and to metafiles through
// LibreOffice.
// Operations: docConverterAvailable, doc2rtf, doc2emf.
#include "page/model/r_docConvert.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/r_os_files.h"
#include "page/model/r_textBox.h"
#include "platform/core/pl_random.h"
#include "platform/shell/sh_process.h"
#include "styles/r_emf.h"
#include "platform/core/text_case.h"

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

namespace {

const char* const kDocPrefix = "the document could not be converted: ";

// A fresh private folder (mode 0700) in the temporary folder, with a
// trailing slash; empty when none could be made.
std::string docPrivateFolder() {
  std::error_code ec;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[48];
    std::snprintf(name, sizeof name, "korvane-convert-%016llx",
                  (unsigned long long)platform::randomWord());
    const std::string d = osFiles().getTempDir() + name;
    if (std::filesystem::create_directory(d, ec)) {
      std::filesystem::permissions(d, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
      return d + "/";
    }
  }
  return std::string();
}

// One LibreOffice run converting `src` (to `convertTo`, read through
// `inFilter` when not empty) into the folder `outDir`, with the profile in
// `dir`. False when it outlasted `limitMs`; `cause` gets the last line of its
// messages.
bool docRunOffice(const std::string& soffice, const std::string& dir, const std::string& src,
                  const std::string& inFilter, const std::string& convertTo,
                  const std::string& outDir, int32_t limitMs, std::string& cause) {
  std::vector<std::string> args;
  // timeout(1) signals the converter's whole process group, so the office
  // process it starts goes too.
  const bool haveTimeout = !platform::findProgram("timeout").empty();
  if (haveTimeout) args = {"timeout", "-k", "5", std::to_string((limitMs + 999) / 1000) + "s"};
  args.push_back(soffice);
  args.push_back("-env:UserInstallation=" + docFileUrl(dir + "profile"));
  args.push_back("--headless");
  args.push_back("--norestore");
  if (!inFilter.empty()) args.push_back("--infilter=" + inFilter);
  for (const std::string& a :
       {std::string("--convert-to"), convertTo, std::string("--outdir"), outDir, src})
    args.push_back(a);
  platform::TrunResult run;
  const bool ran = platform::runAndCapture(args, "", run, limitMs + (haveTimeout ? 10000 : 0));
  cause = docLastLine(run.err.empty() ? run.out : run.err);
  return ran && run.exitCode != 124 && run.exitCode != 137;
}

// The converter, the absolute source and a private folder; false with `why`.
bool docPrepare(const std::string& source, std::string& soffice, std::filesystem::path& src,
                std::string& dir, std::string& why) {
  soffice = platform::findProgram("soffice");
  if (soffice.empty()) {
    why = std::string(kDocPrefix) + "LibreOffice (soffice) is not installed";
    return false;
  }
  std::error_code ec;
  src = std::filesystem::absolute(source, ec);
  if (ec || !std::filesystem::is_regular_file(src, ec)) {
    why = std::string(kDocPrefix) + source + " is missing or not a regular file";
    return false;
  }
  dir = docPrivateFolder();
  if (dir.empty()) {
    why = std::string(kDocPrefix) + "no private folder could be made in " + osFiles().getTempDir();
    return false;
  }
  return true;
}

// The whole of a regular file of at most `limit` bytes; false otherwise.
bool docReadOutput(const std::string& name, uint64_t limit, std::string& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) return false;
  const uint64_t size = std::filesystem::file_size(name, ec);
  if (ec || size > limit) return false;
  std::ifstream in(name, std::ios::binary);
  bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bool(in) || in.eof();
}

std::string docWithCause(const std::string& what, const std::string& cause) {
  return std::string(kDocPrefix) + what + (cause.empty() ? "" : " (" + cause + ")");
}

} // namespace

bool doc2rtf(const std::string& source, std::string& rtf, std::string& why, int32_t timeoutMs) {
  std::string soffice, dir;
  std::filesystem::path src;
  if (!docPrepare(source, soffice, src, dir, why)) return false;
  const std::string outDir = dir + "out/";
  std::error_code ec;
  std::filesystem::create_directory(outDir, ec);
  const int32_t limit = timeoutMs > 0 ? timeoutMs : 120000;
  std::string cause;
  const bool finished = docRunOffice(soffice, dir, src.string(), "", "rtf", outDir, limit, cause);
  const std::string written = outDir + src.stem().string() + ".rtf";
  bool ok = false;
  std::string bytes;
  if (!finished) {
    why = kDocPrefix + std::string("LibreOffice did not finish within ") +
          std::to_string(limit / 1000) + " s";
  } else if (!std::filesystem::is_regular_file(written, ec)) {
    why = docWithCause("LibreOffice wrote no rich text", cause);
  } else if (!docReadOutput(written, uint64_t(kMaxRtfFileBytes), bytes)) {
    why = std::string(kDocPrefix) + "the rich text LibreOffice wrote is too large";
  } else if (bytes.rfind("{\\rtf", 0) != 0) {
    why = std::string(kDocPrefix) + "LibreOffice wrote no rich text";
  } else {
    rtf = std::move(bytes);
    ok = true;
  }
  std::filesystem::remove_all(dir, ec);
  return ok;
}

bool doc2emf(const std::string& source, std::vector<uint8_t>& emf, std::string& why,
             int32_t timeoutMs) {
  std::string soffice, dir;
  std::filesystem::path src;
  if (!docPrepare(source, soffice, src, dir, why)) return false;
  const int32_t limit = timeoutMs > 0 ? timeoutMs : 120000;
  const auto start = std::chrono::steady_clock::now();
  const auto remaining = [&] {
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    return int32_t(std::max<int64_t>(1000, limit - used));
  };
  std::error_code ec;
  const std::string pdfDir = dir + "pdf/", emfDir = dir + "emf/";
  std::filesystem::create_directory(pdfDir, ec);
  std::filesystem::create_directory(emfDir, ec);
  const std::string stem = src.stem().string();
  std::string lower = src.extension().string();
  asciiLowerInPlace(lower);
  // The document is laid out as pages (a PDF), whose first page the
  // drawing program then writes as an Enhanced Metafile.
  std::string pdf = src.string(), cause;
  bool ok = false;
  const auto timedOut = [&] {
    why = kDocPrefix + std::string("LibreOffice did not finish within ") +
          std::to_string(limit / 1000) + " s";
  };
  if (lower != ".pdf") {
    pdf = pdfDir + stem + ".pdf";
    if (!docRunOffice(soffice, dir, src.string(), "", "pdf", pdfDir, remaining(), cause)) {
      timedOut();
      std::filesystem::remove_all(dir, ec);
      return false;
    }
    if (!std::filesystem::is_regular_file(pdf, ec)) {
      why = docWithCause("LibreOffice could not lay out its pages", cause);
      std::filesystem::remove_all(dir, ec);
      return false;
    }
  }
  const std::string written = emfDir + std::filesystem::path(pdf).stem().string() + ".emf";
  std::string bytes;
  if (!docRunOffice(soffice, dir, pdf, "draw_pdf_import", "emf:draw_emf_Export", emfDir,
                    remaining(), cause)) {
    timedOut();
  } else if (!std::filesystem::is_regular_file(written, ec)) {
    why = docWithCause("LibreOffice wrote no metafile", cause);
  } else if (!docReadOutput(written, kMaxDocMetafileBytes, bytes)) {
    why = std::string(kDocPrefix) + "the metafile LibreOffice wrote is too large";
  } else {
    TemfHeader header;
    if (!readEmfHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header)) {
      why = std::string(kDocPrefix) + "LibreOffice wrote no Enhanced Metafile";
    } else {
      emf.assign(bytes.begin(), bytes.end());
      ok = true;
    }
  }
  std::filesystem::remove_all(dir, ec);
  return ok;
}

} // namespace korvane
