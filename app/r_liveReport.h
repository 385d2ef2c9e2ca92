#pragma once
// Two read-only summaries of the live layer. TliveReport (the "Report" tab
// of the layer properties editor): for every distinct value of a chosen
// attribute, how many polygons, lines, points and texts carry it, with their
// hectares and metres, shown as lines and exported as text or CSV.
// TreportPanel (the lower part of the Live layer panel): one entry per style
// in use, with its counts and lengths or areas, from the layers' live report.
//
// The summary text and the CSV are built by free functions so that they can
// be checked without a window. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"

namespace korvane {

class Tlivelayer;
class TlayerReport;
struct TreportLine;
class TcomboBox;
class Tbutton;
class TVscrollCanvas;

// The count phrase: n, a blank and the kind's term ("point", "line",
// "polygon", "text object"; "s" appended when n > 1, then looked up).
std::string liveCountPhrase(int32_t n, const std::string& kind);

// The summary lines of a report (line 0 "total", then one line per value)
// for the field `fieldName`; `withTotals` adds the total lines (every field
// but "object type").
std::vector<std::string> liveReportLines(const std::vector<TreportLine>& report,
                                         const std::string& fieldName, bool withTotals);

// The CSV rows of a report: a header of the kinds the whole layer holds, then
// one row per value. Text cells are quoted with embedded quotes doubled
// (RFC 4180). Empty when the report holds only "total".
std::vector<std::string> liveReportCsv(const std::vector<TreportLine>& report);

// Writes rows as a text file with CR LF line ends, replacing any file; false
// with the cause in `why` when it cannot be written.
bool liveWriteLines(const std::string& filename, const std::vector<std::string>& rows,
                    std::string* why = nullptr);

// The "summarize by" entries of a live layer: the built-in columns (object
// type -3, caption -10, id -4, style number -2, style name -16) then each
// attribute column by index.
std::vector<std::pair<std::string, int32_t>> liveReportFields(Tlivelayer* live);

// The "Report" page: the "summarize by" box, the refresh and export
// buttons, and a scrolling canvas of the summary lines. The box and the
// refresh button recompute the summary; the export button asks for a text
// (20) or CSV (27) file and writes it, reporting a failure with errmsg.
class TliveReport : public TZQcontrol {
public:
  explicit TliveReport(Tcontrol* owner);
  ~TliveReport() override;
  const char* ClassName() const override { return "TliveReport"; }
  const char* moduleName() const override { return "r_liveReport"; }

  // Stores the live layer and rebuilds the entries, keeping the selected id
  // (else the first entry).
  void setLive(Tlivelayer* live);
  // Recomputes the summary lines for the selected entry; the canvas takes
  // their height and the export button is enabled when there is a value.
  void generateReport();
  // Writes the summary as CSV; false when nothing was written.
  bool SaveAsCSV(const std::string& filename, std::string* why = nullptr);
  // The export: type 20 writes the lines as text, 27 the CSV.
  bool exportTo(const std::string& filename, int32_t type, std::string* why = nullptr);
  void selectField(int32_t id);
  int32_t selectedField() const { return fselected; }
  bool exportEnabled() const;
  // The box, the refresh button and the export button's clicks.
  void doClick(void* sender);
  void Paint(Tcanvas& canvas) override;

  std::vector<std::string> list;                       // the summary lines as shown
  std::vector<std::pair<std::string, int32_t>> fields; // "summarize by" entries
  Tlivelayer* flive = nullptr;                         // not owned
  TcomboBox* fieldBox = nullptr;                       // "summarize by"; child
  Tbutton* saveBut = nullptr;                          // "Export to file"; child
  Tbutton* refreshBut = nullptr;                       // "Refresh summary"; child
  TVscrollCanvas* panel = nullptr;                     // the summary lines; child

private:
  void doResize();
  void doPaint();
  int32_t fselected = -3;
};

// The style report panel: one entry per style of the layers' live report.
struct TreportEntry {
  std::string name; // style name; the total line for a text-only entry
  std::string line; // the count line ("2 polygons   area: ...")
  int32_t obType = 0;
  int32_t userNum = -1;
  bool textOnly = false;
};

class TreportPanel : public TZQcontrol {
public:
  explicit TreportPanel(Tcontrol* owner);
  ~TreportPanel() override;
  const char* ClassName() const override { return "TreportPanel"; }
  const char* moduleName() const override { return "r_liveReport"; }

  // A report as sender becomes the panel's report; refresh: the report
  // recomputes itself first (an edit through the tool manager). Rebuilds
  // the entries.
  void doUpdate(TlayerReport* report, bool refresh);
  void Paint(Tcanvas& canvas) override;

  TlayerReport* layerReport = nullptr; // not owned
  std::vector<TreportEntry> entries;
};

} // namespace korvane
