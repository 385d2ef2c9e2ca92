#pragma once
// A vector layer's choice of styles and labels (TstyleChoice): which style of
// which style set each object draws with (its own style number, one style per
// object type, a style number or name from an attribute, or an external
// style file), and which label texts each object carries with the label
// settings. The vector drawer asks it through doWantStyle and doWantCaptions;
// it reads and writes a layer's settings group and the script's one-line
// "styles" text. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tgob;
class TgobArray;
class Tcolumns;
class TZQini;
class TmicroStyle;
class TmicroLibraryItem;
class TmicroLibrary;
class TstyleNumberIndex;
class TvecDraw;
class TdataLinkLite;
class TlayerFile;
class TgroupLabels;

// What a style choice needs of its layer; the layer implements it.
class TstyleLayer {
public:
  virtual ~TstyleLayer() = default;
  virtual int32_t fileCount() = 0;
  virtual TlayerFile* file(int32_t index) = 0;
  virtual bool isLiveLayer() = 0;
  // Scale of the layer stack's view (coordinate label decimals); 0 unknown.
  virtual double viewScale() = 0;
  // The project's style engine; none when the project has none.
  virtual TmicroStyle* projectMs() = 0;
};

// The system style engine, made by the main window; none until then.
extern TmicroStyle* systemStyles;

// Style options.
constexpr int32_t style_internal = 0, style_one = 1, style_datanum = 2, style_dataname = 3,
                  style_stylenumber = 4, style_default = 5;
// Label kinds.
constexpr int32_t labelBack_style = 1, labelBack_circle = 2, labelBack_split = 3,
                  labelBack_defined = 4;
// Project forms.
constexpr int32_t version3 = 3, version4 = 4, version5 = 5;
// Label codes.
constexpr int32_t lb_none = 0, lb_default = 1, lb_id = 2, lb_area = 3, lb_length = 4,
                  lb_default_area = 5, lb_id_area = 6, lb_stylenumber = 8, lb_stylename = 9,
                  lb_coordinate = 10, lb_OS10 = 11, lb_OS8 = 12, lb_OS6 = 13, lb_OS = 14,
                  lb_type = 16, lb_z = 19, lb_zq3id = 20, lb_internaldata = 21,
                  lb_externaldata = 22, lb_multiple = 23, lb_hectares = 26, lb_acres = 27;

// The name of a label code; empty for codes without one.
std::string captionChoiceName(int32_t code);
// The code of a label name; 1 (default caption) when nothing matches.
int32_t captionChoiceCode(const std::string& name);

class TstyleChoice : public TzqObject {
public:
  TstyleChoice();
  ~TstyleChoice() override;
  const char* moduleName() const override { return "r_styleChoice"; }

  // Stores the name and loads the file read-only when it exists.
  void setFile(const std::string& filename);
  const std::string& stylefile() const { return fstylefile; }
  // The external engine, else the project's, else the system engine.
  TmicroStyle* getms();
  // The style option 1 gives a type (its default when the uid is not found).
  TmicroLibraryItem* OneStyle(int32_t obType);
  // No sender: prepares a drawing pass. The drawer: answers its pendingGob.
  void doWantStyle(TzqObject* sender);
  // The drawer: label-scale question (no pendingGob) or captions.
  void doWantCaptions(TzqObject* sender);
  std::string styleName(Tgob& ob);
  // A group label's owner text: column -16 the style name, 0 and up a
  // linked data column's value.
  std::string groupLabelText(Tgob& ob, int32_t column);
  std::string styleName(Tgob& ob, TmicroLibraryItem*& item);
  void doNeedStylename(TzqObject* sender); // sender: a Tgob
  bool isDefaultCaption() const;
  int32_t getPolyLabelStyle() const;
  void applyStyles(TgobArray& g);
  // The script's one-line "styles" text. A uid that is not a whole number
  // reads as 0, the type's default.
  void loadfromStr(const std::string& text);
  void loadFromIni(const std::string& group, TZQini& ini, Tcolumns* columns);
  void SaveToIni(const std::string& group, TZQini& ini);
  void assign(TstyleChoice& source, bool releaseData, bool copyColumns);
  Tcolumns* getcols();
  bool labelActive() const { return fLabelActive; }

  TstyleLayer* layer = nullptr; // not owned
  int32_t option = style_stylenumber;
  std::string field;    // attribute of options 2 and 3
  int32_t fieldid = -2; // resolved attribute
  uint32_t onePoly = 0, oneLine = 1000000000u, onePoint = 2000000000u, oneText = 3000000000u;
  std::string onePolyName, oneLineName, onePointName, oneTextName;
  TmicroLibraryItem *mliPoly = nullptr, *mliLine = nullptr, *mliPoint = nullptr,
                    *mliText = nullptr; // resolved one-style items; not owned
  TmicroLibraryItem* mli = nullptr;     // style last chosen; not owned
  // The resolved one-style item of an object type; none for other types.
  TmicroLibraryItem* oneStyleItem(int32_t type) const;
  std::unique_ptr<TmicroStyle> externalStyles;
  TdataLinkLite* dataLink = nullptr; // not owned
  Tcolumns* fcolumns = nullptr;      // not owned
  int32_t projectVersion = version5;
  TidStrings labelOptions; // label lines with their codes as ids
  bool labelVisible = true;
  bool fLabelActive = false;
  double labelDropIn = 0, labelDropOut = 10000000;
  double labelOffsetX = 0, labelOffsetY = 0; // mm
  int32_t labelBackground = labelBack_style;
  Tpoints labelCodes; // the layer's own label style
  double labelCircleDia = 10;
  bool labelCircleAsMetres = false;
  bool labelDuplicates = false;
  bool labelOSgap = false;
  int32_t labelArrow = -1;
  double labelArrowWidth = 0.4;
  bool withBlueDots = true;
  bool showVertices = false;
  bool showBoundaries = true;
  std::string borderField;
  bool inLegend = false;
  std::unique_ptr<TgroupLabels> grouplabels;

private:
  void prepare();
  TmicroLibraryItem* lookupOne(int32_t type, uint32_t& uid, const std::string& name);
  std::string fieldValue(Tgob& ob, int32_t id);
  TmicroLibraryItem* findByField(Tgob& ob, bool strictNumber);
  std::string caption(Tgob& ob, int32_t code, const std::string& text);
  void parseLabels(const std::string& text, Tcolumns* columns);
  void readOneStyle(const std::string& text, bool firstNumberOnly, bool rememberAll);
  int32_t findFromStyleNumber(const TvecDraw& d, TmicroLibrary& lib, int32_t type, int32_t number);
  std::string fstylefile;
  std::unique_ptr<TdataLinkLite> fownLink; // a link made by assign when the layer had none
  // The style numbers of one library during one run of a drawer's asks
  // (TvecDraw::styleRun); made at the run's first ask.
  std::unique_ptr<TstyleNumberIndex> numberIndex;
  const TmicroLibrary* numberIndexLib = nullptr;
  uint64_t numberIndexRun = 0;
};

} // namespace korvane
