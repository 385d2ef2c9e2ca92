#pragma once
// The style list utility (TstyleUtils): the styles of one style set file
// with their previews. By its option it picks styles of a CSV style list to
// save as a ".styles" set (2), picks styles of a ".styles" set to save as a
// CSV list (3), or renames, deletes, reorders and sorts the styles of a
// ".styles" set (5).
//
// A file opened only to be read (options 2 and 3) is never written. Option 5
// writes its edits back to its file when the option is set again, another
// file is opened or the utility is freed, and reports a failed write.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class TmicroStyle;
class TmicroLibrary;
class TlistBox;
class Tbutton;
class Tedit;

class TstyleUtils : public TZQcontrol {
public:
  explicit TstyleUtils(Tcontrol* owner);
  ~TstyleUtils() override;
  const char* ClassName() const override { return "TstyleUtils"; }
  const char* moduleName() const override { return "r_styleUtils"; }

  int32_t option() const { return foption; }
  // Stores the option (2, 3 or 5), closes the open set (option 5 writing
  // its edits back) and lays the utility out.
  void setOption(int32_t option);
  const std::string& stylefile() const { return fstyles; }
  // Opens the file and lists its styles (the four built-in defaults left
  // out). Option 2 keeps the name only when the file gave a style. False
  // when nothing is listed.
  bool setstyles(const std::string& filename);
  // Saves the selected styles to `filename`: a ".styles" set or a CSV list
  // by its type; any other type is ignored. False, the cause in lastError,
  // when nothing was written.
  bool exportStyles(const std::string& filename);
  // Option 5: writes the edits back to the open file; true when there was
  // nothing to write. False, with a message naming the file, when the
  // write failed (the file is left whole).
  bool saveEdits();
  void doClick(void* sender);
  // The names of the listed styles, in list (and library) order.
  std::vector<std::string> names() const;
  TmicroLibrary* library() const;
  void Paint(Tcanvas& canvas) override;
  void doResize();

  int32_t foption = 0;
  std::string fstyles;
  Tedit* nameEdit = nullptr;
  Tbutton* delBut = nullptr;
  Tbutton* upBut = nullptr;
  Tbutton* downBut = nullptr;
  Tbutton* alphaBut = nullptr;
  Tbutton* allBut = nullptr;
  Tbutton* saveBut = nullptr;
  TlistBox* styleBox = nullptr;
  std::unique_ptr<TmicroStyle> ms;  // options 3 and 5
  std::unique_ptr<TmicroStyle> ms2; // option 2
  std::string lastError;
  // The file picker for the save button: a name of `fileType` (27 CSV, 104
  // ".styles"); false when cancelled. The program's picker by default.
  std::function<bool(int32_t fileType, std::string& file)> onPickFile;
  std::function<void(const std::string& text)> onMessage;

protected:
  void Resize() override { doResize(); }

private:
  TmicroStyle* engine() const;
  void closeSet();
  void fillList();
  void enableRows();
  void moveRows(bool up);
  void sortRows();
  void deleteRows();
  bool fsettingName = false;
};

} // namespace korvane
