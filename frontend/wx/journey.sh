#!/usr/bin/env bash
# A first user's journey through YACCESS, driven only by X input events
# (xdotool: keys, clicks, the wheel) on a display of its own (run under
# xvfb-run): start with no argument; Images > New 640 x 480; Images > Open a
# BMP through the file chooser; the grey threshold tool with its source
# picked from the drop-down list, Execute; a histogram into a new vector;
# a 2048 x 2048 image scrolled with the wheel and zoomed with the tool bar;
# its 3D rendering, tilted by a drag, with its context menu; exit. Each step is checked on the screen: pixels of the image inside its
# view, the tab titles, the fields' texts. Where things are on the screen is
# read from the layout file the program writes ($LUMARIX_UI_LAYOUT), as a
# person reads the screen. Screenshots go to ARTIFACTS/journey.
#
#   journey.sh PROGRAM IMAGE_TOOL WORK_DIR ARTIFACTS LSAN_SUPP
set -u
PROGRAM=$1 TOOL=$2 WORK=$3 SHOTS=$4/journey SUPP=$5
rm -rf "$WORK" "$SHOTS"
mkdir -p "$WORK" "$SHOTS"
export LUMARIX_SETTINGS_USER=$WORK/user.settings LUMARIX_SETTINGS_MACHINE=$WORK/machine.settings
export XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config HOME=$WORK
export LSAN_OPTIONS="suppressions=$SUPP:print_suppressions=0" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GTK_A11Y=none
export LUMARIX_UI_LAYOUT=$WORK/layout.txt
LAYOUT=$WORK/layout.txt
PID=

"$TOOL" "$WORK/ramp.bmp" || { echo "journey: the BMP was not written" >&2; exit 1; }
"$TOOL" "$WORK/big.tif" 2048 2048 || { echo "journey: the big image was not written" >&2; exit 1; }

now_ms() { date +%s%3N; }
shot() { import -window root "$SHOTS/$1.png"; }
fail() {
  echo "journey: $*" >&2
  shot failure 2>/dev/null
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    echo "window $w '$(xdotool getwindowname "$w" 2>/dev/null)' $(xdotool getwindowgeometry "$w" 2>/dev/null | tr '\n' ' ')" >&2
  done
  [ -f "$LAYOUT" ] && { echo "--- layout" >&2; cat "$LAYOUT" >&2; }
  [ -n "$PID" ] && kill "$PID" 2>/dev/null
  [ -f "$WORK/err.txt" ] && { echo "--- stderr" >&2; tail -40 "$WORK/err.txt" >&2; }
  exit 1
}
# until SECONDS WHAT COMMAND...: polls COMMAND until it succeeds, or fails the journey.
# COMMAND's arguments are expanded once, when the wait starts: what is read
# from the screen or the layout file is read inside COMMAND (a function).
until_ok() {
  # Three times the time asked: a loaded machine paints slowly, and the
  # wait ends as soon as the screen shows what it waits for.
  local deadline=$(( $(now_ms) + $1 * 3000 )) what=$2
  shift 2
  until "$@"; do
    kill -0 "$PID" 2>/dev/null || fail "YACCESS ended while waiting for $what"
    [ "$(now_ms)" -gt "$deadline" ] && fail "no $what"
    sleep 0.05
  done
}
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_window() { [ -n "$(window "$1")" ]; }
no_window() { [ -z "$(window "$1")" ]; }
# A control's rectangle "x y w h" (form template 0: any form), and its text.
ctl() { awk -v f="$1" -v i="$2" '$1=="control" && ($2==f || f==0) && $3==i {print $4, $5, $6, $7; exit}' "$LAYOUT" 2>/dev/null; }
ctl_text() { awk -v f="$1" -v i="$2" '$1=="control" && ($2==f || f==0) && $3==i {$1=$2=$3=$4=$5=$6=$7=""; sub(/^ +/, ""); print; exit}' "$LAYOUT" 2>/dev/null; }
has_ctl() { [ -n "$(ctl "$1" "$2")" ]; }
has_ctl_text() { [ -n "$(ctl_text "$1" "$2")" ]; }
ctl_text_is() { [ "$(ctl_text "$1" "$2")" = "$3" ]; }
ctl_text_starts() { case "$(ctl_text "$1" "$2")" in "$3"*) return 0 ;; esac; return 1; }
# The shown view: "x y w h hrange vrange hpos vpos".
view() { awk '$1=="view" {print $2, $3, $4, $5, $6, $7, $8, $9; exit}' "$LAYOUT" 2>/dev/null; }
# Reads the shown view into VX VY VW VH HR VR HP VP; fails while there is none.
read_view() { read -r VX VY VW VH HR VR HP VP <<<"$(view)"; [ -n "${VX:-}" ]; }
selected_tab() { awk '$1=="tab" && $3==1 {$1=$2=$3=""; sub(/^ +/, ""); print; exit}' "$LAYOUT" 2>/dev/null; }
tab_selected_like() { selected_tab | grep -q -- "$1"; }
tabs() { awk '$1=="tab"' "$LAYOUT" 2>/dev/null | wc -l; }
tabs_are() { [ "$(tabs)" -eq "$1" ]; }
click_at() { xdotool mousemove --sync "$1" "$2" click 1; }
click_ctl() {
  local r
  r=$(ctl "$1" "$2")
  [ -n "$r" ] || fail "control $2 of form $1 is not on the screen"
  set -- $r
  click_at $(( $1 + $3 / 2 )) $(( $2 + $4 / 2 ))
}
# Replaces the text of an edit: click into it, select all, type.
type_into() {
  click_ctl "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 20 "$3"
}
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }
# The grey level (or "r g b") of a screen pixel.
pixel() {
  local v
  v=$(import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | tail -1 | sed -E 's/^[^(]*\(([^)]*)\).*/\1/')
  # A grey pixel is written as one value, a colour one as three.
  case "$v" in *,*) echo "${v//,/ }" | awk '{print $1, $2, $3}' ;; *) echo "$v $v $v" ;; esac
}
pixel_is() { [ "$(pixel "$1" "$2")" = "$3 $3 $3" ]; }
pixel_is_not() { ! pixel_is "$@"; }
# view_pixel_is X Y GREY: the shown view's pixel (X, Y) is GREY, the view read
# again at each look. A new window's page stands at first where it was made
# (over the whole notebook) and moves below the tab strip when the toolkit
# lays the notebook out: where the view is is known once its pixels show.
view_pixel_is() { read_view && pixel_is $(( VX + $1 )) $(( VY + $2 )) "$3"; }
# The list that drops down below a drop-down field: a window that was not there before.
popup_after() {
  local before=$1 w
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    grep -qx "$w" <<<"$before" || { echo "$w"; return 0; }
  done
  return 1
}
no_popup_after() { ! popup_after "$1" >/dev/null; }
# list_after BEFORE X W: the drop-down list of a field at X, W wide: a new
# window that spans the field (a tool tip, shown where the pointer rests on
# the field, does not).
list_after() {
  local before=$1 x=$2 w=$3 win X WIDTH
  for win in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    grep -qx "$win" <<<"$before" && continue
    eval "$(xdotool getwindowgeometry --shell "$win" 2>/dev/null | grep -E '^(X|WIDTH)=')"
    [ "${X:-99999}" -le $(( x + 8 )) ] && [ $(( ${X:-0} + ${WIDTH:-0} )) -ge $(( x + w - 8 )) ] && { echo "$win"; return 0; }
  done
  return 1
}
shown() { xdotool search --onlyvisible --name '' 2>/dev/null | grep -qx "$1"; }
# poll SECONDS COMMAND...: like until_ok, but answers instead of failing.
poll() {
  local deadline=$(( $(now_ms) + $1 * 3000 ))
  shift
  until "$@"; do
    [ "$(now_ms)" -gt "$deadline" ] && return 1
    sleep 0.05
  done
}
# A window whose geometry is the same as at the last look.
settled() {
  local g
  g=$(xdotool getwindowgeometry "$1" 2>/dev/null)
  [ -n "$g" ] && [ "$g" = "${LAST_GEOMETRY:-}" ] && return 0
  LAST_GEOMETRY=$g
  return 1
}
# pick_last FORM ID SHOT PREFIX: opens the drop-down list and clicks its last
# entry until the field shows PREFIX (as a user tries again when a click
# lands while the list is still filling).
pick_last() {
  local before popup attempt fx fy fw fh
  for attempt in 1 2 3; do
    read -r fx fy fw fh <<<"$(ctl "$1" "$2")"
    before=$(xdotool search --onlyvisible --name '' 2>/dev/null)
    click_ctl "$1" "$2"
    until_ok 10 "drop-down list of $2" list_after "$before" "$fx" "$fw" >/dev/null
    popup=$(list_after "$before" "$fx" "$fw")
    LAST_GEOMETRY=
    until_ok 5 "drop-down list of $2 settled" settled "$popup"
    eval "$(xdotool getwindowgeometry --shell "$popup")"
    shot "$3"
    click_at $(( X + WIDTH / 2 )) $(( Y + HEIGHT - 8 ))
    poll 5 ctl_text_starts "$1" "$2" "$4" && return 0
    # Escape closes the list if it is still open; with the list gone it
    # would close the tool's window.
    shown "$popup" && xdotool key Escape
  done
  fail "no entry of $2 chosen"
}
menu() {  # a menu path by its keys, from the main window
  focus "$MAIN"
  xdotool key --delay 60 "$@"
}
open_file() {  # Images > Open through the file chooser, then the name dialog
  # While an image window is active its Images menu also holds "R&oi
  # Management...": "o" then only selects "&Open...", Return takes it.
  if [ "${2:-}" = image ]; then menu alt+g o Return; else menu alt+g o; fi
  until_ok 20 "file chooser" has_window '^Open'
  focus "$(window '^Open')"
  xdotool key ctrl+l
  xdotool type --delay 10 "$1"
  # The location field may first take Return for its completion: Return
  # again while the chooser stays.
  local deadline=$(( $(now_ms) + 20000 ))
  while has_window '^Open'; do
    [ "$(now_ms)" -gt "$deadline" ] && fail "the file chooser did not take the path"
    focus "$(window '^Open')"
    xdotool key Return
    for _ in $(seq 20); do has_window '^Open' || break; sleep 0.05; done
  done
  until_ok 20 "New Image name dialog" has_window '^New Image$'
  focus "$(window '^New Image$')"
  xdotool key Return
  until_ok 20 "closed name dialog" no_window '^New Image$'
}

"$PROGRAM" >"$WORK/out.txt" 2>"$WORK/err.txt" &
PID=$!
START=$(now_ms)

# ---- start with no argument: the main window, the two script tabs, no assistant on top of it.
until_ok 60 "main window" has_window '^OrvaAccess'
MAIN=$(window '^OrvaAccess')
until_ok 20 "script tabs" tabs_are 2
# The training assistant floats over the main window (shown at start by
# default); the user closes it with its Close bullet.
until_ok 20 "Training Assistant" has_ctl 274 1001
shot 00-start
click_ctl 274 1001
until_ok 10 "assistant closed" no_window '^Training Assistant$'

# ---- Images > New, 640 x 480: its tab is selected and the view shows the black image.
menu alt+g n
until_ok 20 "New YImage dialog" has_window '^New YImage$'
until_ok 10 "width field" has_ctl 176 1504
type_into 176 1504 640
type_into 176 1505 480
xdotool key Return
until_ok 20 "new image tab" tab_selected_like '^YBW8Image1'
until_ok 10 "black image pixels" view_pixel_is 10 10 0
[ "$VW" -lt 650 ] || ! pixel_is $(( VX + 645 )) $(( VY + 10 )) 0 || fail "the view shows more than 640 columns"
shot 01-new-image

# ---- Images > Open a BMP through the file chooser: the ramp's pixels in its view.
open_file "$WORK/ramp.bmp" image
until_ok 20 "opened image tab" tab_selected_like 'YBW8Image2 (.*ramp.bmp)'
until_ok 10 "ramp pixels" view_pixel_is 100 50 $(( 100 * 200 / 320 + 30 ))
pixel_is $(( VX + 1 )) $(( VY + 1 )) 255 || fail "the image's frame is not at the view's corner"
shot 02-open-bmp

# ---- the grey threshold tool: source from the drop-down list, Execute.
menu alt+i t g
until_ok 20 "Threshold window" has_window '^Threshold$'
until_ok 10 "threshold source list" has_ctl 178 1437
pick_last 178 1437 03-threshold-list YBW8Image2
until_ok 10 "threshold source chosen" ctl_text_starts 178 1437 YBW8Image2
# Into the source itself.
click_ctl 178 1345
until_ok 10 "destination as source" ctl_text_starts 178 1440 YBW8Image2
click_ctl 178 1432
# Thresholded: the ramp's grey 92 became black or white.
binary() { local p; p=$(pixel $(( VX + 100 )) $(( VY + 50 ))); [ "$p" = "0 0 0" ] || [ "$p" = "255 255 255" ]; }
until_ok 10 "thresholded pixels" binary
shot 03-threshold
click_ctl 178 1
until_ok 10 "closed Threshold window" no_window '^Threshold$'

# ---- Histogram into a new vector: the vector's window (tab) appears and
# shows the 256 counts.
TABS=$(tabs)
menu alt+i h c
until_ok 20 "Image Histogram window" has_window '^Image Histogram$'
until_ok 10 "histogram source list" has_ctl 187 1437
pick_last 187 1437 04-histogram-list YBW8Image2
until_ok 10 "histogram source chosen" ctl_text_starts 187 1437 YBW8Image2
click_ctl 187 1506
until_ok 20 "New Vector dialog" has_window '^New Vector$'
focus "$(window '^New Vector$')"
xdotool key Return
until_ok 20 "vector tab" tabs_are $(( TABS + 1 ))
until_ok 10 "vector chosen" has_ctl_text 187 1505
# Execute, right after the vector's window came: the click is the tool
# window's, the operation runs.
click_ctl 187 1432
until_ok 10 "histogram executed" ctl_text_is 136 2223 ImgHistogram
shot 04-histogram
click_ctl 187 1
until_ok 10 "closed histogram window" no_window '^Image Histogram$'
until_ok 10 "vector tab selected" tab_selected_like 'Vector'
until_ok 10 "histogram counts in the vector" tab_selected_like 'Vector1 (256 elements)'
shot 05-vector

# ---- a 2048 x 2048 image: scroll bars, the wheel, the tool bar's zoom.
open_file "$WORK/big.tif"
until_ok 20 "big image tab" tab_selected_like '(.*big.tif)'
ramp() { local x=$1 y=$2; if (( x % 256 == 0 || y % 256 == 0 )); then echo 255; else echo $(( ((x + y) / 8 + 16) % 240 )); fi; }
big_view() { read_view && [ "${VR:-0}" -gt 0 ] && [ "${HR:-0}" -gt 0 ]; }
until_ok 10 "scroll bars of the big image" big_view
[ "$VR" -eq 2048 ] && [ "$HR" -eq 2048 ] || fail "scroll ranges $HR x $VR"
until_ok 10 "big image pixels" view_pixel_is 20 20 "$(ramp 20 20)"
shot 06-big
xdotool mousemove --sync $(( VX + VW / 2 )) $(( VY + VH / 2 ))
xdotool click 5
scrolled() { read_view && [ "${VP:-0}" -gt 0 ]; }
until_ok 10 "scrolled by the wheel" scrolled
until_ok 10 "scrolled pixels" pixel_is $(( VX + 20 )) $(( VY + 20 )) "$(ramp 20 $(( 20 + VP )))"
shot 07-wheel
xdotool click 4
until_ok 10 "scrolled back by the wheel" pixel_is $(( VX + 20 )) $(( VY + 20 )) "$(ramp 20 20)"
# Zoom out with the spin's "-" (left) button: the field shows the real ratio.
until_ok 10 "zoom spin" has_ctl 0 150
read -r SX SY SW SH <<<"$(ctl 0 150)"
click_at $(( SX + SW / 4 )) $(( SY + SH / 2 ))
until_ok 10 "zoom field 1:2" ctl_text_is 0 149 "1:2"
until_ok 10 "half-size pixels" pixel_is $(( VX + 10 )) $(( VY + 12 )) "$(ramp 20 24)"
shot 08-zoom-out
click_at $(( SX + SW * 3 / 4 )) $(( SY + SH / 2 ))
until_ok 10 "zoom field 1:1" ctl_text_is 0 149 "1:1"
click_at $(( SX + SW * 3 / 4 )) $(( SY + SH / 2 ))
until_ok 10 "zoom field 2:1" ctl_text_is 0 149 "2:1"
until_ok 10 "double-size pixels" pixel_is $(( VX + 41 )) $(( VY + 51 )) "$(ramp 20 25)"
shot 09-zoom-in

# ---- Images > 3D Rendering, from the image window's own menu: the rendering's window.
menu alt+g 3
until_ok 30 "3D rendering tab" tab_selected_like 'Render 3D'
# Seen from straight above (the opening angles) the relief is the image
# itself, at 1:1 (the image window was at 2:1), with scroll bars over the
# whole 2048 x 2048 picture.
render_view() { read_view && [ "${VR:-0}" -eq 2048 ] && [ "${HR:-0}" -eq 2048 ]; }
until_ok 10 "3D view with scroll bars over the picture" render_view
until_ok 10 "the relief from above" view_pixel_is 20 20 "$(ramp 20 20)"
shot 10-render-3d
# Dragging down tilts the relief (half a turn over the picture's height):
# the rows close up and the grey background shows above them.
DRAG=$(( VH - 60 < 500 ? VH - 60 : 500 ))
xdotool mousemove --sync $(( VX + VW / 2 )) $(( VY + 30 )) mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove --sync $(( VX + VW / 2 )) $(( VY + 30 + DRAG * step / 5 )); done
xdotool mouseup 1
until_ok 20 "tilted relief" pixel_is $(( VX + 20 )) $(( VY + 20 )) 128
until_ok 10 "relief below the background" pixel_is_not $(( VX + 20 )) $(( VY + VH - 20 )) 128
shot 11-render-3d-tilted
# The right button opens the sampling menu.
before=$(xdotool search --onlyvisible --name '' 2>/dev/null)
xdotool mousemove --sync $(( VX + VW / 2 )) $(( VY + VH / 2 )) click 3
until_ok 10 "3D view's menu" popup_after "$before" >/dev/null
shot 12-render-3d-menu
xdotool key Escape
until_ok 10 "3D view's menu closed" no_popup_after "$before"

# ---- exit through the menu; each save question is answered No.
menu alt+f x
deadline=$(( $(now_ms) + 30000 ))
while kill -0 "$PID" 2>/dev/null; do
  [ "$(now_ms)" -gt "$deadline" ] && fail "YACCESS did not end after File > Exit"
  question=$(xdotool search --onlyvisible --name '' 2>/dev/null | while read -r w; do
    [ "$w" = "$MAIN" ] && continue
    g=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ {print $2}')
    # A box: wider than a stray 1x1 window, narrower than the screen-sized one.
    [ "${g%x*}" -gt 50 ] 2>/dev/null && [ "${g%x*}" -lt 1000 ] && echo "$w"
  done | head -1)
  if [ -n "$question" ]; then
    QUESTIONS=$(( ${QUESTIONS:-0} + 1 ))
    eval "$(xdotool getwindowgeometry --shell "$question" 2>/dev/null)"
    # Once it is painted (its face is not black).
    poll 5 pixel_is_not $(( X + WIDTH / 2 )) $(( Y + 8 )) 0
    echo "journey: exit question $QUESTIONS: '$(xdotool getwindowname "$question" 2>/dev/null)' ${WIDTH}x${HEIGHT}"
    shot "13-exit-question-$QUESTIONS"
    focus "$question"
    xdotool key alt+n
  fi
  sleep 0.1
done
wait "$PID"
rc=$?
PID=
[ "$rc" -eq 0 ] || fail "YACCESS ended with $rc"
if grep -q "Gtk-CRITICAL" "$WORK/err.txt"; then
  grep "Gtk-CRITICAL" "$WORK/err.txt" >&2
  fail "GTK criticals"
fi
echo "journey: done in $(( $(now_ms) - START )) ms"
