// Printers and print jobs over libcups.
#include "platform/print/pr_cups.h"

#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace korvane {

namespace {

struct TcupsHttp {
  http_t* http = nullptr;
  ~TcupsHttp() {
    if (http) httpClose(http);
  }
};

struct TcupsDests {
  cups_dest_t* dests = nullptr;
  int count = 0;
  ~TcupsDests() {
    if (dests) cupsFreeDests(count, dests);
  }
};

struct TcupsInfo {
  cups_dinfo_t* info = nullptr;
  ~TcupsInfo() {
    if (info) cupsFreeDestInfo(info);
  }
};

struct TcupsOptions {
  cups_option_t* options = nullptr;
  int count = 0;
  void add(const char* name, const std::string& value) {
    count = cupsAddOption(name, value.c_str(), count, &options);
  }
  ~TcupsOptions() {
    if (options) cupsFreeOptions(count, options);
  }
};

std::string cupsMessage(const char* fallback) {
  const char* s = cupsLastErrorString();
  return s && *s ? std::string(s) : std::string(fallback);
}

// Connects to the server CUPS_SERVER names (a host, host:port or a socket
// path), else the system's default.
bool cupsConnect(TcupsHttp& c, std::string& why) {
  // The library keeps the server it first read; the environment is read
  // again, so a server named since is the one asked.
  cupsSetServer(nullptr);
  const char* server = cupsServer();
  c.http = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!c.http) {
    why =
        std::string("no printer: the print server ") + (server ? server : "") + " does not answer";
    return false;
  }
  return true;
}

TprintMedia mediaOf(const cups_size_t& s) {
  TprintMedia m;
  m.name = s.media;
  m.widthMM = s.width / 100.0;
  m.heightMM = s.length / 100.0;
  m.leftMM = s.left / 100.0;
  m.rightMM = s.right / 100.0;
  m.topMM = s.top / 100.0;
  m.bottomMM = s.bottom / 100.0;
  return m;
}

int32_t dpiOf(ipp_attribute_t* a, int i) {
  int yres = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  const int x = ippGetResolution(a, i, &yres, &units);
  return units == IPP_RES_PER_CM ? int32_t(x * 2.54 + 0.5) : int32_t(x);
}

// The destination `name` on the connected server, with its information.
bool cupsFind(TcupsHttp& c, TcupsDests& d, TcupsInfo& info, const std::string& name,
              cups_dest_t*& dest, std::string& why) {
  if (!cupsConnect(c, why)) return false;
  d.count = cupsGetDests2(c.http, &d.dests);
  dest = name.empty() ? cupsGetDest(nullptr, nullptr, d.count, d.dests)
                      : cupsGetDest(name.c_str(), nullptr, d.count, d.dests);
  if (!dest) {
    why = name.empty() ? std::string("no printer") : "no printer called " + name;
    return false;
  }
  info.info = cupsCopyDestInfo(c.http, dest);
  if (!info.info) {
    why = "printer " + name + ": " + cupsMessage("cannot read its settings");
    return false;
  }
  return true;
}

} // namespace

std::string cupsJobFile() {
  std::error_code ec;
  std::string dir = std::filesystem::temp_directory_path(ec).string();
  if (dir.empty()) dir = "/tmp";
  std::string tmpl = dir + "/korvane-job-XXXXXX.pdf";
  const int fd = mkstemps(tmpl.data(), 4);
  if (fd < 0) return {};
  close(fd);
  return tmpl;
}

bool cupsDestinations(std::vector<std::string>& names, std::string& defaultName, std::string& why) {
  names.clear();
  defaultName.clear();
  TcupsHttp c;
  if (!cupsConnect(c, why)) return false;
  TcupsDests d;
  d.count = cupsGetDests2(c.http, &d.dests);
  for (int i = 0; i < d.count; i++) {
    if (d.dests[i].instance) continue;
    names.push_back(d.dests[i].name);
    if (d.dests[i].is_default) defaultName = d.dests[i].name;
  }
  return true;
}

bool cupsDestInfo(const std::string& name, TprintDest& out, std::string& why) {
  TcupsHttp c;
  TcupsDests d;
  TcupsInfo info;
  cups_dest_t* dest = nullptr;
  if (!cupsFind(c, d, info, name, dest, why)) return false;
  out = TprintDest{};
  out.name = dest->name;
  // The printer's own default paper ("media-default"); the library's
  // default falls back to US Letter when the destination's list lacks one.
  cups_size_t size{};
  ipp_attribute_t* def = cupsFindDestDefault(c.http, dest, info.info, "media");
  const char* defName = def ? ippGetString(def, 0, nullptr) : nullptr;
  if (defName &&
      cupsGetDestMediaByName(c.http, dest, info.info, defName, CUPS_MEDIA_FLAGS_DEFAULT, &size))
    out.media = mediaOf(size);
  else if (cupsGetDestMediaDefault(c.http, dest, info.info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
    out.media = mediaOf(size);
  const int n = cupsGetDestMediaCount(c.http, dest, info.info, CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < n; i++)
    if (cupsGetDestMediaByIndex(c.http, dest, info.info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
      out.mediaList.push_back(mediaOf(size));
  if (out.media.name.empty() && !out.mediaList.empty()) out.media = out.mediaList.front();
  if (ipp_attribute_t* a = cupsFindDestSupported(c.http, dest, info.info, "printer-resolution"))
    for (int i = 0; i < ippGetCount(a); i++) {
      const int32_t r = dpiOf(a, i);
      if (r > 0 &&
          std::find(out.resolutions.begin(), out.resolutions.end(), r) == out.resolutions.end())
        out.resolutions.push_back(r);
    }
  std::sort(out.resolutions.begin(), out.resolutions.end());
  if (ipp_attribute_t* a = cupsFindDestDefault(c.http, dest, info.info, "printer-resolution"))
    out.dpi = dpiOf(a, 0);
  else if (!out.resolutions.empty())
    out.dpi = out.resolutions.back();
  if (out.dpi <= 0) out.dpi = 300;
  if (ipp_attribute_t* a = cupsFindDestDefault(c.http, dest, info.info, "orientation-requested"))
    out.landscape = ippGetInteger(a, 0) == IPP_ORIENT_LANDSCAPE;
  return true;
}

bool cupsDestMedia(const std::string& name, const std::string& media, TprintMedia& out,
                   std::string& why) {
  TcupsHttp c;
  TcupsDests d;
  TcupsInfo info;
  cups_dest_t* dest = nullptr;
  if (!cupsFind(c, d, info, name, dest, why)) return false;
  cups_size_t size{};
  if (!cupsGetDestMediaByName(c.http, dest, info.info, media.c_str(), CUPS_MEDIA_FLAGS_DEFAULT,
                              &size)) {
    why = "printer " + name + " has no paper " + media;
    return false;
  }
  out = mediaOf(size);
  return true;
}

bool cupsPrintPdf(const std::string& name, const std::string& pdf, const TprintJobOptions& o,
                  std::string& why) {
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(pdf.c_str(), "rb"), std::fclose);
  if (!in) {
    why = "cannot read " + pdf;
    return false;
  }
  TcupsHttp c;
  TcupsDests d;
  TcupsInfo info;
  cups_dest_t* dest = nullptr;
  if (!cupsFind(c, d, info, name, dest, why)) return false;
  // A stopped queue would hold the job unprinted, and one that refuses
  // jobs would refuse it: both are reported before anything is sent.
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* accepting =
      cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const char* message = cupsGetOption("printer-state-message", dest->num_options, dest->options);
  const std::string reason = message && *message ? std::string(": ") + message : std::string();
  if (state && std::string(state) == "5") {
    why = "printer " + std::string(dest->name) + " is stopped" + reason;
    return false;
  }
  if (accepting && std::string(accepting) == "false") {
    why = "printer " + std::string(dest->name) + " is not accepting jobs" + reason;
    return false;
  }
  TcupsOptions opts;
  opts.add("copies", std::to_string(std::max<int32_t>(1, o.copies)));
  opts.add("orientation-requested", o.landscape ? "4" : "3");
  if (!o.media.empty()) opts.add("media", o.media);
  if (o.dpi > 0) opts.add("printer-resolution", std::to_string(o.dpi) + "dpi");
  int jobId = 0;
  if (cupsCreateDestJob(c.http, dest, info.info, &jobId, o.title.c_str(), opts.count,
                        opts.options) > IPP_STATUS_OK_EVENTS_COMPLETE ||
      jobId <= 0) {
    why = "printer " + std::string(dest->name) + ": " + cupsMessage("the job was refused");
    return false;
  }
  auto fail = [&](const char* fallback) {
    why = "printer " + std::string(dest->name) + ": " + cupsMessage(fallback);
    cupsCancelDestJob(c.http, dest, jobId);
    return false;
  };
  if (cupsStartDestDocument(c.http, dest, info.info, jobId, o.title.c_str(), CUPS_FORMAT_PDF, 0,
                            nullptr, 1) != HTTP_STATUS_CONTINUE)
    return fail("the document was refused");
  char buf[65536];
  size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, in.get())) > 0)
    if (cupsWriteRequestData(c.http, buf, got) != HTTP_STATUS_CONTINUE) {
      cupsFinishDestDocument(c.http, dest, info.info);
      return fail("the document could not be sent");
    }
  if (std::ferror(in.get())) {
    cupsFinishDestDocument(c.http, dest, info.info);
    return fail("the document could not be read");
  }
  if (cupsFinishDestDocument(c.http, dest, info.info) > IPP_STATUS_OK_EVENTS_COMPLETE)
    return fail("the job failed");
  return true;
}

} // namespace korvane
