#pragma once
// The vocabulary of style property lists: every property code with its
// constant, dotted name and value kind, the enumerations that some codes
// carry with their value texts, the conversions between codes, names and
// texts, and the reference text file that lists them for users. A style is
// a list of (code, value) pairs; the typed records of r_styleData.h decode it.
// The conversions are pure functions: no state, no file but the reference file.
#include <cstdint>
#include <span>
#include <string>

namespace korvane {

// ---- Value kinds (codeType) ----
constexpr int32_t kind_text = 1;    // only 20012, the style's name (kept outside the list)
constexpr int32_t kind_integer = 3; // counts, percentages, angles, colours 0x00BBGGRR (-1 none)
constexpr int32_t kind_boolean = 5; // true when > 0; written 1 or 0
constexpr int32_t kind_real = 6;  // hundredths: 250 is 2.50 (millimetres, or metres on the ground)
constexpr int32_t kind_font = 53; // a font identifier of the font manager
constexpr int32_t kind_objecttype = 90, kind_filltype = 91, kind_linetype = 92,
                  kind_symboltype = 93, kind_paneltype = 94, kind_lineend = 95,
                  kind_lineeffect = 96, kind_arrowtype = 97, kind_vjustify = 98, kind_hjustify = 99;
constexpr int32_t kind_labellocation = 100; // reading older files only: "no label" is -1

// ---- Property codes ----
// The custom symbol id codes (4113, 5113, 8113, 18113, 19113) are declared
// with the custom symbols in drawing/r_DataSymbols.h.
constexpr int32_t fill_type = 601;
constexpr int32_t fill_opacity = 602;
constexpr int32_t fill_colour = 603;
constexpr int32_t fill_randomness = 604;
constexpr int32_t fill_dotcolour = 605;
constexpr int32_t fill_dotsize = 606;
constexpr int32_t fill_dotsizerandomness = 607;
constexpr int32_t fill_dotspacerandomness = 608;
constexpr int32_t fill_dotspacing = 609;
constexpr int32_t fill_edgewidth = 610;
constexpr int32_t fill_edgecolour = 611;
constexpr int32_t fill_edgetint = 612;
constexpr int32_t fill_edgeopacity = 613;
constexpr int32_t fill_edgegraded = 614;
constexpr int32_t fill_edgeout = 615;
constexpr int32_t fill_hassecondhatch = 616;
constexpr int32_t fill_hassecondsymbol = 617;
constexpr int32_t fill_symbolsspillout = 618;
constexpr int32_t fill_secondfill = 619;
constexpr int32_t fill_squarespacing = 620;
constexpr int32_t fill_symboltrim = 621;
constexpr int32_t fill_polygondots = 622;
constexpr int32_t fill_symbolmix = 623;
constexpr int32_t line_symbolorientation = 801;
constexpr int32_t line_maxgap = 802;
constexpr int32_t line_curved = 803;
constexpr int32_t line_labelmode = 804;
constexpr int32_t line_labelpercent = 805;
constexpr int32_t caption_panel_border_type = 1020;
constexpr int32_t caption_panel_border_width = 1021;
constexpr int32_t caption_panel_border_dash = 1022;
constexpr int32_t caption_panel_border_gap = 1023;
constexpr int32_t caption_panel_border_dot = 1024;
constexpr int32_t caption_panel_border_spacing = 1025;
constexpr int32_t caption_panel_border_backextrawidth = 1026;
constexpr int32_t caption_panel_border_colour = 1027;
constexpr int32_t caption_panel_border_backcolour = 1028;
constexpr int32_t caption_panel_border_dotcolour = 1029;
constexpr int32_t caption_panel_border_opacity = 1030;
constexpr int32_t caption_symbol_type = 1101;
constexpr int32_t caption_symbol_size = 1102;
constexpr int32_t caption_symbol_spacing = 1103;
constexpr int32_t caption_symbol_rotation = 1104;
constexpr int32_t caption_symbol_colour = 1105;
constexpr int32_t caption_symbol_font = 1106;
constexpr int32_t caption_symbol_transparent = 1107;
constexpr int32_t caption_symbol_bold = 1108;
constexpr int32_t caption_symbol_italic = 1109;
constexpr int32_t caption_font = 1201;
constexpr int32_t caption_bold = 1202;
constexpr int32_t caption_italic = 1203;
constexpr int32_t caption_outline = 1204;
constexpr int32_t caption_underline = 1205;
constexpr int32_t caption_colour = 1206;
constexpr int32_t caption_opacity = 1207;
constexpr int32_t caption_outlinecolour = 1208;
constexpr int32_t caption_outlinewidth = 1209;
constexpr int32_t caption_height = 1210;
constexpr int32_t caption_hjustify = 1211;
constexpr int32_t caption_vjustify = 1212;
constexpr int32_t caption_percentsize = 1213;
constexpr int32_t caption_effect = 1214;
constexpr int32_t caption_extraspace = 1215;
constexpr int32_t caption_halo = 1216;
constexpr int32_t caption_stylejustify = 1219;
constexpr int32_t caption_hidden = 1220;
constexpr int32_t caption_panel_type = 1301;
constexpr int32_t caption_panel_colour = 1302;
constexpr int32_t caption_panel_opacity = 1303;
constexpr int32_t caption_panel_vmargin = 1304;
constexpr int32_t caption_panel_hmargin = 1305;
constexpr int32_t caption_panel_shadow = 1306;
constexpr int32_t caption_panel_margin = 1307;
constexpr int32_t caption_arrow_type = 1401;
constexpr int32_t caption_arrow_colour = 1402;
constexpr int32_t caption_arrow_linewidth = 1403;
constexpr int32_t caption_arrow_size = 1404;
constexpr int32_t caption_arrow_curved = 1405;
constexpr int32_t caption_linejustify = 1501;
constexpr int32_t caption_location = 1502;
constexpr int32_t caption_offsetx = 1503;
constexpr int32_t caption_offsety = 1504;
constexpr int32_t caption_rotation = 1508;
constexpr int32_t fill_hatch_type = 2000;
constexpr int32_t fill_hatch_width = 2001;
constexpr int32_t fill_hatch_dash = 2002;
constexpr int32_t fill_hatch_gap = 2003;
constexpr int32_t fill_hatch_dot = 2004;
constexpr int32_t fill_hatch_spacing = 2005;
constexpr int32_t fill_hatch_backextrawidth = 2006;
constexpr int32_t fill_hatch_colour = 2007;
constexpr int32_t fill_hatch_backcolour = 2008;
constexpr int32_t fill_hatch_dotcolour = 2009;
constexpr int32_t fill_hatch_opacity = 2010;
constexpr int32_t fill_hatch2_type = 3000;
constexpr int32_t fill_hatch2_width = 3001;
constexpr int32_t fill_hatch2_dash = 3002;
constexpr int32_t fill_hatch2_gap = 3003;
constexpr int32_t fill_hatch2_dot = 3004;
constexpr int32_t fill_hatch2_spacing = 3005;
constexpr int32_t fill_hatch2_backextrawidth = 3006;
constexpr int32_t fill_hatch2_colour = 3007;
constexpr int32_t fill_hatch2_backcolour = 3008;
constexpr int32_t fill_hatch2_dotcolour = 3009;
constexpr int32_t fill_hatch2_opacity = 3010;
constexpr int32_t fill_symbol_type = 4101;
constexpr int32_t fill_symbol_size = 4102;
constexpr int32_t fill_symbol_spacing = 4103;
constexpr int32_t fill_symbol_rotation = 4104;
constexpr int32_t fill_symbol_colour = 4105;
constexpr int32_t fill_symbol_font = 4106;
constexpr int32_t fill_symbol_transparent = 4107;
constexpr int32_t fill_symbol_bold = 4108;
constexpr int32_t fill_symbol_italic = 4109;
constexpr int32_t fill_symbol_char = 4110;
constexpr int32_t fill_symbol_random = 4112;
constexpr int32_t fill_symbol2_type = 5101;
constexpr int32_t fill_symbol2_size = 5102;
constexpr int32_t fill_symbol2_spacing = 5103;
constexpr int32_t fill_symbol2_rotation = 5104;
constexpr int32_t fill_symbol2_colour = 5105;
constexpr int32_t fill_symbol2_font = 5106;
constexpr int32_t fill_symbol2_transparent = 5107;
constexpr int32_t fill_symbol2_bold = 5108;
constexpr int32_t fill_symbol2_italic = 5109;
constexpr int32_t fill_symbol2_char = 5110;
constexpr int32_t text_font = 7201;
constexpr int32_t text_bold = 7202;
constexpr int32_t text_italic = 7203;
constexpr int32_t text_outline = 7204;
constexpr int32_t text_underline = 7205;
constexpr int32_t text_colour = 7206;
constexpr int32_t text_opacity = 7207;
constexpr int32_t text_outlinecolour = 7208;
constexpr int32_t text_outlinewidth = 7209;
constexpr int32_t text_height = 7210;
constexpr int32_t text_hjustify = 7211;
constexpr int32_t text_vjustify = 7212;
constexpr int32_t text_percentsize = 7213;
constexpr int32_t text_effect = 7214;
constexpr int32_t text_extraspace = 7215;
constexpr int32_t text_halo = 7216;
constexpr int32_t text_autoheight = 7217;
constexpr int32_t text_textheight = 7218;
constexpr int32_t text_stylejustify = 7219;
constexpr int32_t symbol_type = 8101;
constexpr int32_t symbol_size = 8102;
constexpr int32_t symbol_spacing = 8103;
constexpr int32_t symbol_rotation = 8104;
constexpr int32_t symbol_colour = 8105;
constexpr int32_t symbol_font = 8106;
constexpr int32_t symbol_transparent = 8107;
constexpr int32_t symbol_bold = 8108;
constexpr int32_t symbol_italic = 8109;
constexpr int32_t symbol_char = 8110;
constexpr int32_t symbol_align = 8111;
constexpr int32_t symbol_random = 8112;
constexpr int32_t symbol_insertionx = 8114;
constexpr int32_t symbol_insertiony = 8115;
constexpr int32_t symbol_spacingType = 8116;
constexpr int32_t line_type = 10000;
constexpr int32_t line_width = 10001;
constexpr int32_t line_dash = 10002;
constexpr int32_t line_gap = 10003;
constexpr int32_t line_dot = 10004;
constexpr int32_t line_spacing = 10005;
constexpr int32_t line_backextrawidth = 10006;
constexpr int32_t line_colour = 10007;
constexpr int32_t line_backcolour = 10008;
constexpr int32_t line_dotcolour = 10009;
constexpr int32_t line_opacity = 10010;
constexpr int32_t line_withback = 10011;
constexpr int32_t line_withsymbols = 10012;
constexpr int32_t line_start_type = 11701;
constexpr int32_t line_start_size = 11702;
constexpr int32_t line_right_type = 12000;
constexpr int32_t line_right_width = 12001;
constexpr int32_t line_right_dash = 12002;
constexpr int32_t line_right_gap = 12003;
constexpr int32_t line_right_dot = 12004;
constexpr int32_t line_right_spacing = 12005;
constexpr int32_t line_right_backextrawidth = 12006;
constexpr int32_t line_right_colour = 12007;
constexpr int32_t line_right_backcolour = 12008;
constexpr int32_t line_right_dotcolour = 12009;
constexpr int32_t line_right_opacity = 12010;
constexpr int32_t line_finish_type = 12201;
constexpr int32_t line_finish_size = 12202;
constexpr int32_t line_left_type = 13000;
constexpr int32_t line_left_width = 13001;
constexpr int32_t line_left_dash = 13002;
constexpr int32_t line_left_gap = 13003;
constexpr int32_t line_left_dot = 13004;
constexpr int32_t line_left_spacing = 13005;
constexpr int32_t line_left_backextrawidth = 13006;
constexpr int32_t line_left_colour = 13007;
constexpr int32_t line_left_backcolour = 13008;
constexpr int32_t line_left_dotcolour = 13009;
constexpr int32_t line_left_opacity = 13010;
constexpr int32_t line_centre_type = 14000;
constexpr int32_t line_centre_width = 14001;
constexpr int32_t line_centre_dash = 14002;
constexpr int32_t line_centre_gap = 14003;
constexpr int32_t line_centre_dot = 14004;
constexpr int32_t line_centre_spacing = 14005;
constexpr int32_t line_centre_backextrawidth = 14006;
constexpr int32_t line_centre_colour = 14007;
constexpr int32_t line_centre_backcolour = 14008;
constexpr int32_t line_centre_dotcolour = 14009;
constexpr int32_t line_centre_opacity = 14010;
constexpr int32_t line_righteffect_type = 15901;
constexpr int32_t line_righteffect_width = 15902;
constexpr int32_t line_righteffect_spacing = 15903;
constexpr int32_t line_righteffect_randomwidth = 15904;
constexpr int32_t line_righteffect_randomspacing = 15905;
constexpr int32_t line_righteffect_opacity = 15906;
constexpr int32_t line_righteffect_colour = 15907;
constexpr int32_t line_lefteffect_type = 16901;
constexpr int32_t line_lefteffect_width = 16902;
constexpr int32_t line_lefteffect_spacing = 16903;
constexpr int32_t line_lefteffect_randomwidth = 16904;
constexpr int32_t line_lefteffect_randomspacing = 16905;
constexpr int32_t line_lefteffect_opacity = 16906;
constexpr int32_t line_lefteffect_colour = 16907;
constexpr int32_t line_centreeffect_type = 17901;
constexpr int32_t line_centreeffect_width = 17902;
constexpr int32_t line_centreeffect_spacing = 17903;
constexpr int32_t line_centreeffect_randomwidth = 17904;
constexpr int32_t line_centreeffect_randomspacing = 17905;
constexpr int32_t line_centreeffect_opacity = 17906;
constexpr int32_t line_centreeffect_colour = 17907;
constexpr int32_t line_symbol_type = 18101;
constexpr int32_t line_symbol_size = 18102;
constexpr int32_t line_symbol_spacing = 18103;
constexpr int32_t line_symbol_rotation = 18104;
constexpr int32_t line_symbol_colour = 18105;
constexpr int32_t line_symbol_font = 18106;
constexpr int32_t line_symbol_transparent = 18107;
constexpr int32_t line_symbol_bold = 18108;
constexpr int32_t line_symbol_italic = 18109;
constexpr int32_t line_symbol_char = 18110;
constexpr int32_t line_symbol_align = 18111;
constexpr int32_t line_symbol_random = 18112;
constexpr int32_t line_symbol_insertionx = 18114;
constexpr int32_t line_symbol_insertiony = 18115;
constexpr int32_t line_symbol_spacingType = 18116;
constexpr int32_t line_symbol2_type = 19101;
constexpr int32_t line_symbol2_size = 19102;
constexpr int32_t line_symbol2_spacing = 19103;
constexpr int32_t line_symbol2_rotation = 19104;
constexpr int32_t line_symbol2_colour = 19105;
constexpr int32_t line_symbol2_font = 19106;
constexpr int32_t line_symbol2_transparent = 19107;
constexpr int32_t line_symbol2_bold = 19108;
constexpr int32_t line_symbol2_italic = 19109;
constexpr int32_t line_symbol2_char = 19110;
constexpr int32_t line_symbol2_align = 19111;
constexpr int32_t line_symbol2_random = 19112;
constexpr int32_t line_symbol2_insertionx = 19114;
constexpr int32_t line_symbol2_insertiony = 19115;
constexpr int32_t sizeonground = 20004;
constexpr int32_t stylenumber = 20007;
constexpr int32_t previewscale = 20008;
constexpr int32_t rectangularpreview = 20009;
constexpr int32_t straightpreview = 20010;
constexpr int32_t objectType = 20011;
constexpr int32_t objectName = 20012;
constexpr int32_t drawpriority = 20013;
constexpr int32_t zq4_basedon = 99000;
constexpr int32_t zq4_element = 99001;
constexpr int32_t zq4_count = 99002;
constexpr int32_t zq4_id = 99003;
constexpr int32_t zq4_desc = 99004;
constexpr int32_t zq4_textob = 99005;

// ---- Enumerated values ----
// Fill type (kind 91); f_solid to f_crosshatch (1-7) are declared in foundation/r_base.h.
constexpr int32_t f_empty = 0, f_horizontalHatch_offset = 8, f_symbols = 9, f_dots = 10,
                  f_bitmap = 11, f_max = 11, f_deciduous = 20, f_conifer = 21, f_orchard = 22,
                  f_mixedwood = 23, f_pasture = 24, f_rocks = 25, f_marsh = 26, f_sand = 27;
// Dashed hatches: 100 plus the plain hatch. A dashed cross hatch would clash
// with f_dots at 10, so it follows the same rule.
constexpr int32_t f_dashlefthatch = 102, f_dashrighthatch = 103, f_dashDiagCrossHatch = 104,
                  f_dashverticalHatch = 105, f_dashhorizontalHatch = 106, f_dashcrosshatch = 107;
// Symbol trim (621).
constexpr int32_t f_trim_cut = 0, f_trim_spill = 1, f_trim_whole = 2;
// Line type (kind 92).
constexpr int32_t l_none = 19, l_solid = 20, l_Dashed = 21, l_dots = 22, l_DotDash = 23,
                  l_DotDotDash = 24, l_symbol = 25, l_zigzag = 26, l_Wavy = 27, l_WavyRandom = 29,
                  l_custom = 30, l_intersection = 31, l_arrow = 32, l_perp_arrow = 33,
                  l_ladder = 34;
// Symbol type (kind 93): the point-symbol codes.
constexpr int32_t symb_circle_solid = 1, symb_circle_empty = 2, symb_square_solid = 3,
                  symb_square_empty = 4, symb_triangle_solid = 5, symb_triangle_empty = 6,
                  symb_star_solid = 7, symb_star_empty = 8, symb_arrow = 9,
                  symb_arrow_75percent = 10, symb_arrow_50percent = 11, symb_arrow_25percent = 12,
                  symb_arrowhead = 13, symb_questionmark = 14, symb_font = 15, symb_target = 16,
                  symb_diagcross = 17, symb_bitmap = 18, symb_split = 20, symb_deciduous = 100,
                  symb_deciduous_group = 101, symb_coniferous = 102, symb_coniferous_group = 103,
                  symb_pasture = 104, symb_pasture_group = 105, symb_rock = 106,
                  symb_rock_group = 107, symb_marsh = 108, symb_marsh_group = 109,
                  symb_Radiotower = 110, symb_Lighthouse = 111, symb_Windgenerator = 112,
                  symb_Mound = 113, symb_Airstrip = 114, symb_Airport = 115, symb_Heliport = 116,
                  symb_Lightship = 117, symb_Windmill = 118, symb_battle = 119,
                  symb_Benchmark = 120, symb_Flowarrow = 121, symb_Cross = 122,
                  symb_Boundarypost = 123, symb_Pylon = 124, symb_Flowdirection = 125,
                  symb_custom = 999, symb_none = 1000;
// Label panel type (kind 94).
constexpr int32_t back_none = 0, back_panel = 1, back_panelAndBorder = 2, back_halo = 3,
                  back_circle = 4, back_splitcircle = 5, back_nolabel = 6;
// Line end (kind 95).
constexpr int32_t end_none = 0, end_blob = 1, end_ring = 2, end_arrow = 3, end_arrowsquat = 4,
                  end_arrowmedium = 5, end_arrowfine = 6;
// Line effect (kind 96). 23 reads and writes as "variable embankment".
constexpr int32_t ef_none = 0, ef_zigzag = 1, ef_diamonds = 2, ef_zipper = 3, ef_beads = 4,
                  ef_crosses = 5, ef_diagCrosses = 6, ef_hedge = 7, ef_arrow = 8, ef_band = 20,
                  ef_variableband = 21, ef_embankment = 22, ef_cutting = 23, ef_lines = 24,
                  ef_randomlines = 25, ef_slopelines = 26, ef_dots = 27, ef_footstep = 28,
                  ef_varEmbankment = 29, ef_max = 29;
// Label arrow type (kind 97).
constexpr int32_t arrow_fromstyle = 0, arrow_simple = 1, arrow_solid = 2, arrow_arrow = 3,
                  arrow_sharp = 4, arrow_blob = 5, arrow_ring = 6, arrow_grocer = 7, arrow_none = 8;
// Text and label effect (7214, 1214).
constexpr int32_t texteffect_none = 0, texteffect_halo = 1, texteffect_halo_gray = 2,
                  texteffect_halo_black = 3, texteffect_hardhalo = 4, texteffect_hardhalo_gray = 5,
                  texteffect_hardhalo_black = 6;
// Symbol alignment along a line (the align slot of line symbols).
constexpr int32_t symbol_upright = 0, symbol_verticalaxis = 1, symbol_horizontalaxis = 2;
// Symbol spacing type (the spacing type slot).
constexpr int32_t symbolspace_normal = 0, symbolspace_vertex = 1, symbolspace_random = 100;

// ---- Conversions ----
// The dotted name of a code; empty for a code without one.
std::string codeToStr(int32_t code);
// The code of a dotted name, compared whole and case-sensitively (not
// trimmed); "number" also gives 20007. Failing those, the older-file words
// "based on" 99000, "element.*" 99001, "count" 99002, "id" 99003 and
// "description" 99004. 0 for anything else.
int32_t strToCode(const std::string& name);
// The kind of a code's value (kind_*); 3 for every code not in the table.
int32_t codeType(int32_t code);
// The text of an enumeration value; empty for a value without text and for
// kinds outside 90..99. Kind 93 gives values above 1000 as decimal digits.
std::string codeToEnumerationStr(int32_t kind, int32_t value);
// The value of an enumeration text, compared in lower case (not trimmed);
// a text that matches nothing gives the kind's fallback (20 for line types,
// 3 for symbol types, 8 for arrow types, 0 otherwise).
int32_t EnumerationStrToCode(int32_t kind, const std::string& text);
// One value of an enumeration and its text.
struct TenumWord {
  int32_t value;
  const char* text;
};
// The values and texts of enumeration kind `kind` (90..99) in their table's
// order; empty for a kind without one. The symbol types' rows are the one
// table that both style engines name symbols by.
std::span<const TenumWord> enumerationWords(int32_t kind);
// Writes the reference list of property names and enumeration texts (ASCII,
// CR LF lines) over `filename`. False when the file cannot be written; the
// cause is recorded with seterr on `os` and the file is left as it was.
bool savestylecodes(const std::string& filename);

} // namespace korvane
