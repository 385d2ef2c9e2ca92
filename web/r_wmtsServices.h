#pragma once
// The rows of the XYZ service list as the editor keeps them: a name, a URL
// template and a zoom limit per service, read from and written to the
// service file "WMTS.ini" and the ".wmts" files of import and export. A name
// must be non-empty and hold no "=", "[", "]", "|", line break or other
// control character, so that the file's sections and the editor's rows read
// back as the same services; a URL template must be http or https and hold
// no "|" or line break. Names are unique without regard to case.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct TwmtsService {
  std::string name, url;
  int32_t level = 19;
};

// Whether `name` may name a service.
bool wmtsNameValid(const std::string& name);
// `name` with every forbidden character replaced by "_" and the blanks at
// either end dropped; "unnamed" when nothing is left.
std::string wmtsNameMended(const std::string& name);
// Whether `url` may be a service's template: empty (not set yet) or an
// http or https address without "|", line breaks or control characters.
bool wmtsUrlValid(const std::string& url);
// `name`, else `name` + " (1)", " (2)" ..., the first that `names` does not
// hold, compared without regard to case.
std::string wmtsUniqueName(const std::vector<std::string>& names, const std::string& name);
// Whether `a` and `b` are equal without regard to (ASCII) case.
bool wmtsSameName(const std::string& a, const std::string& b);

// Appends the services of the text of a service file to `list`, in file
// order: names mended and made unique against the names already in `list`,
// levels outside 0..30 or not numbers read as 19. A service whose URL is not
// a valid template is left out and counted in `refused`. Nothing for a text
// that does not begin with "[".
void wmtsReadServices(const std::string& text, std::vector<TwmtsService>& list,
                      int32_t* refused = nullptr);
// The text of a service file: per service "[name]", "url=...", "level=..."
// and an empty line, lines ended by CR LF.
std::string wmtsServicesText(const std::vector<TwmtsService>& list);
// Reads a service file (nothing when it is missing or unreadable).
bool wmtsLoadServices(const std::string& file, std::vector<TwmtsService>& list, std::string& why,
                      int32_t* refused = nullptr);
// Writes a service file through a temporary file renamed over it; false,
// with `why`, when it could not be written (the old file is then kept).
bool wmtsSaveServices(const std::string& file, const std::vector<TwmtsService>& list,
                      std::string& why);

} // namespace korvane
