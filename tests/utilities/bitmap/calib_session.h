#pragma once
// Shell helpers of the Bitmaps section's calibration sessions: the rows of
// "Calibrate bitmap", the picker's TIFF list, the screen places the program
// logs, drags and typing into fields.

inline const char* const kCalibHelpersPC = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# Utilities, then its Bitmaps section.
bitmapssection() {
  click 458 13
  waitfor 'grep -q "Utilities sections: " "$log"'
  click 100 81
  waitfor sidestill
}
# A sub-row of "Calibrate bitmap": rest on the row until its menu shows, then
# click the entry; tried again while the menu has not opened.
calibrow() {
  waitfor "xdotool mousemove --window \"\$wid\" 240 93; sleep 0.3; xdotool mousemove --window \"\$wid\" 245 93; sleep 0.7;
           [ \"\$(darkin 290 $(($1-6)) 120 12)\" -gt 10 ]"
  click 340 "$1"
}
# The file at row Y of the picker's TIFF list.
choosetif() {
  local f; f=$(win '^Choose image to calibrate')
  clickin "$f" 322 87
  pickfile "$f" 300 "$1"
}
# The screen position logged for a thing ("x field", "finish button" ...).
placeof() { grep -o "calibration $1 at screen [0-9-]* [0-9-]*" "$log" | tail -1 | awk '{print $(NF-1), $NF}'; }
# The screen pixel of the image pixel corner (C, R) in the point preview.
pixelat() {
  grep -o "image corner at screen [0-9-]* [0-9-]*, [0-9.]*" "$log" | tail -1 |
    awk -v c="$1" -v r="$2" '{ s = $7 + 0; printf "%d %d\n", $5 + c * s + 0.5, $6 + r * s + 0.5 }'
}
# Drags from one screen point to another with the left button.
drag() {
  xdotool mousemove "$1" "$2"; sleep 0.2; xdotool mousemove "$(($1+1))" "$2"; sleep 0.2
  xdotool mousemove "$1" "$2"; sleep 0.3
  xdotool mousedown 1; sleep 0.2
  xdotool mousemove "$(( ($1+$3)/2 ))" "$(( ($2+$4)/2 ))"; sleep 0.2
  xdotool mousemove "$3" "$4"; sleep 0.3
  xdotool mouseup 1; sleep 0.3
}
# Replaces the text of the field at screen X Y.
typeat() {
  xdotool mousemove "$1" "$2" click 1; sleep 0.3
  key End; key --repeat 24 BackSpace
  typetext "$3"; sleep 0.3
}
)SH";
