#pragma once
// Printers and print jobs over CUPS. The server is the one the environment's
// CUPS_SERVER names, else the system's default; every call connects, asks
// and disconnects, so a server that comes or goes later is seen.
//
// Any thread; no state is kept between calls.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// One paper of a printer: its PWG name and size in mm, portrait, with the
// unprintable margins in mm.
struct TprintMedia {
  std::string name;
  double widthMM = 0, heightMM = 0;
  double leftMM = 0, topMM = 0, rightMM = 0, bottomMM = 0;
};

// What a destination supports and defaults to.
struct TprintDest {
  std::string name;
  TprintMedia media;                  // the default paper
  std::vector<TprintMedia> mediaList; // every paper it offers
  std::vector<int32_t> resolutions;   // dots per inch offered, ascending
  int32_t dpi = 300;                  // the default resolution
  bool landscape = false;             // the default orientation
};

// The destinations' names and the default's (empty without one). False,
// `why` saying why, when no server answers.
bool cupsDestinations(std::vector<std::string>& names, std::string& defaultName, std::string& why);
// The paper, resolutions and orientation of destination `name`. False,
// `why` saying why, when there is no such destination or it cannot be asked.
bool cupsDestInfo(const std::string& name, TprintDest& dest, std::string& why);
// The paper called `media` on destination `name` (a PWG or PPD name).
bool cupsDestMedia(const std::string& name, const std::string& media, TprintMedia& out,
                   std::string& why);

struct TprintJobOptions {
  std::string title = "page";
  std::string media; // empty: the destination's default
  bool landscape = false;
  int32_t copies = 1;
  int32_t dpi = 0; // 0: the destination's default
};

// Sends the PDF file `pdf` to destination `name` as one job. False, `why`
// holding the printer's message, when the job is refused or the file cannot
// be read; the job is then cancelled.
bool cupsPrintPdf(const std::string& name, const std::string& pdf, const TprintJobOptions& o,
                  std::string& why);

// A new empty file of this process's own for one job's PDF in the
// temporary folder; empty when none can be made.
std::string cupsJobFile();

} // namespace korvane
