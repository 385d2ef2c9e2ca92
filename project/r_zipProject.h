#pragma once
// Project packing (TzipProject): packs the open project into one zip file
// that can be unpacked and opened anywhere: the project file with its live
// drawing and style set, and a copy of every file its layers, page boxes
// and shortcut buttons refer to, each reference rewritten below the project
// file's folder ("<root>" form).
//
// Only files inside the project file's folder, or inside a folder the user
// added for packing (packFolders), are packed, whatever path a project names
// (absolute, "..", or through a symbolic link): every other file is left
// out and listed with its cause. The packing works in a fresh private
// temporary folder that is removed afterwards, so nothing of an earlier or
// interrupted packing gets into the zip.
#include <cstdint>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class Tlayers;

// What the packer needs of the project; the project implements it.
class TpackableProject {
public:
  virtual ~TpackableProject() = default;
  // Saves the project in the current form as `filename` with its companions
  // beside it (".livelayer", ".styles"); false with the cause in err().
  virtual bool saveAs(const std::string& filename) = 0;
  virtual std::string originalFileName() = 0;
  virtual void setOriginalFileName(const std::string& name) = 0;
  virtual std::string err() = 0;
  // The layer stack; none without one.
  virtual Tlayers* layerStack() = 0;
  // The page holds at least one box below its root.
  virtual bool pageHasBoxes() = 0;
  // The shortcut buttons as "name=value" lines, in list order.
  virtual TStrings shortcutLines() = 0;
};

class TzipProject : public TzqObject {
public:
  TzipProject() : TzqObject("") {}
  const char* moduleName() const override { return "r_zipProject"; }

  // Packs the project into `zipname` (replacing that file). Nothing, and
  // false, when no project is set. The project's originalFileName is kept.
  // A file outside the project's folder and packFolders (its real path, links
  // followed), a file entry naming a path outside its layer's folder ("..",
  // absolute) and a file that cannot be copied are left out; the packing
  // goes on, the zip holds the rest, and the result is false with every such
  // file in `skipped` and the first cause in err(). A project without a file
  // name has no folder of its own. False too when the project cannot be
  // saved or the zip cannot be written (then no zip).
  bool saveas(const std::string& zipname);
  // Tells the user what a zipped project leaves out.
  void showMessage();

  TpackableProject* project = nullptr; // the project to pack; not owned
  TStrings skipped;                    // "file: cause" of each file not packed by the last saveas
  TStrings packFolders; // folders the user added whose files are packed too; none by default
};

} // namespace korvane
