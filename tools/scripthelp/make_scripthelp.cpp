// Writes "scripts.htm", the script editor's help page: one section per named
// command of the command language, each under an anchor of the command's
// name, in command-number order. The names come from the language's own
// table (Tmacro::macroName); a named command without a text here, or a text
// for a name the language does not have, stops the build.
//
//   kv_make_scripthelp OUTPUT
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "project/r_macro.h"

namespace {

struct ThelpEntry {
  const char* name;
  const char* text;    // what the command does
  const char* example; // a block that runs, lines separated by '\n'; empty: none
};

constexpr ThelpEntry kEntries[] = {
    {"goto",
     "Centres the map on a point (x and y in the project's coordinates), on a named place, "
     "a layer or the objects that meet criteria; scale sets the map scale.",
     "command=goto\nx=530000\ny=180000\nscale=25000"},
    {"zoom relative", "Zooms by a factor: above 1 zooms in, below 1 out.",
     "command=zoom relative\nfactor=2"},
    {"pan right", "Pans the map right by pan screen widths; a negative value pans left.",
     "command=pan right\npan=0.5"},
    {"pan up", "Pans the map up by pan screen heights; a negative value pans down.",
     "command=pan up\npan=0.5"},
    {"redraw", "Redraws the map.", "command=redraw"},
    {"refresh", "Reloads the layers and redraws the map.", "command=refresh"},
    {"add marker", "Adds a marker named name at x, y.",
     "command=add marker\nname=Start\nx=530000\ny=180000"},
    {"amend marker", "Changes the marker named name.", "command=amend marker\nname=Start"},
    {"delete marker", "Deletes the marker named name, or every marker.",
     "command=delete marker\nname=Start"},
    {"save markers", "Saves the markers into filename, a full name in a folder that exists.",
     "command=save markers\nfilename=/tmp/markers.csv"},
    {"show markers", "Shows the markers.", "command=show markers"},
    {"hide markers", "Hides the markers.", "command=hide markers"},
    {"markers to line", "Joins the markers into a line on the live layer.",
     "command=markers to line"},
    {"markers to polygon", "Joins the markers into a polygon on the live layer.",
     "command=markers to polygon"},
    {"load markers", "Loads markers from filename.", "command=load markers\nfilename=markers.csv"},
    {"move layer up", "Moves the layer named layer one place up.",
     "command=move layer up\nlayer=Roads"},
    {"move layer down", "Moves the layer named layer one place down.",
     "command=move layer down\nlayer=Roads"},
    {"hide layer", "Hides the layer named layer.", "command=hide layer\nlayer=Roads"},
    {"show layer", "Shows the layer named layer.", "command=show layer\nlayer=Roads"},
    {"remove layer", "Removes the layer named layer from the project.",
     "command=remove layer\nlayer=Roads"},
    {"add layer", "Adds the file filename as a layer, named name when given.",
     "command=add layer\nfilename=roads.dra\nname=Roads"},
    {"modify layer", "Changes the layer named layer: opacity, drop in, drop out, hidden.",
     "command=modify layer\nlayer=Roads\nopacity=50"},
    {"move layer to live layer", "Moves the objects of the layer named layer to the live layer.",
     "command=move layer to live layer\nlayer=Roads"},
    {"append layer to live layer", "Copies the objects of the layer named layer to the live layer.",
     "command=append layer to live layer\nlayer=Roads"},
    {"load live layer", "Loads the live layer from filename.",
     "command=load live layer\nfilename=live.gpkg"},
    {"save live layer", "Saves the live layer into filename, a full name in a folder that exists.",
     "command=save live layer\nfilename=/tmp/live.gpkg"},
    {"clear live layer", "Removes every object from the live layer.", "command=clear live layer"},
    {"add object",
     "Adds an object of object type (point, line or polygon) at xy to the live "
     "layer; further lines are its attributes.",
     "command=add object\nobject type=point\nxy=530000,180000"},
    {"modify object", "Changes the live-layer objects that meet criteria.",
     "command=modify object\ncriteria=name=Mill"},
    {"delete object", "Deletes the live-layer objects that meet criteria.",
     "command=delete object\ncriteria=name=Mill"},
    {"tool",
     "Recognised, but nothing carries it out: a script holding it stops at that block with "
     "\"the parameters of \"tool\" are missing or invalid\". Map tools are picked on the "
     "palette.",
     ""},
    {"select", "Selects the objects that meet criteria.", "command=select\ncriteria=name=Mill"},
    {"load project", "Opens the project filename.", "command=load project\nfilename=town.geo"},
    {"save project", "Saves the project, into filename when given.", "command=save project"},
    {"save screen",
     "Saves the map as an image into filename (a full name in a folder that exists), "
     "width by height pixels, centred on x, y at scale when given; a world file goes "
     "beside it.",
     "command=save screen\nfilename=/tmp/map.png\nwidth=800\nheight=600"},
    {"print", "Prints the page.", "command=print"},
    {"load template", "Loads the page template filename.",
     "command=load template\nfilename=a4.template"},
    {"zoom",
     "Recognised, but nothing carries it out: a script holding it stops at that block with "
     "\"the parameters of \"zoom\" are missing or invalid\". The map scale is set by "
     "\"goto\" with scale alone, as below, or changed by \"zoom relative\".",
     "command=goto\nscale=10000"},
    {"exit", "Ends the program.", "command=exit"},
};

std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kv_make_scripthelp OUTPUT\n");
    return 2;
  }
  std::set<std::string> named;
  std::string body;
  for (int32_t c = 0; c < 200; ++c) {
    const std::string name = korvane::Tmacro::macroName(c);
    if (name.empty()) continue;
    named.insert(name);
    const ThelpEntry* e = nullptr;
    for (const ThelpEntry& x : kEntries)
      if (name == x.name) e = &x;
    if (!e) {
      std::fprintf(stderr, "kv_make_scripthelp: no help text for command \"%s\"\n", name.c_str());
      return 1;
    }
    body += "<h2><a name=\"" + escaped(name) + "\">" + escaped(name) + "</a></h2>\n<p>" +
            escaped(e->text) + "</p>\n" +
            (*e->example ? "<pre>" + escaped(e->example) + "</pre>\n" : std::string());
  }
  for (const ThelpEntry& x : kEntries)
    if (!named.count(x.name)) {
      std::fprintf(stderr, "kv_make_scripthelp: \"%s\" is no command\n", x.name);
      return 1;
    }
  const std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Script commands</title>"
      "</head>\n<body>\n<h1>Script commands</h1>\n<p>A script is a list of blocks; each block "
      "starts with a line \"command=\" and the command's name, followed by its parameters, one "
      "\"name=value\" a line.</p>\n" +
      body + "</body></html>\n";
  const std::string tmp = std::string(argv[1]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << page;
    if (!out.flush()) {
      std::fprintf(stderr, "kv_make_scripthelp: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "kv_make_scripthelp: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
