#!/usr/bin/env bash
# A user's way through the script panes and the exit, with real input only
# (XTEST through xdotool) on the X display this runs on (xvfb-run):
#   YACCESS starts with no argument; Images > New makes an image (its
#   declaration is recorded); in the C++ script's declarations pane a click,
#   Ctrl+End and Shift+Up twice select the last two lines, Ctrl+C copies them
#   and the desktop clipboard holds exactly them, as it does again after the
#   pane's own menu (right button, Copy); File > Exit asks to save,
#   Cancel keeps the program; File > Exit again, No, and it ends cleanly.
# Every step waits for a window or a pixel with a deadline. Screenshots go to
# ARTIFACTS. Fails on a GTK critical.
#
#   ScriptPaneJourney.sh PROGRAM WORK_DIR ARTIFACTS LSAN_SUPP
set -u
program=$1 work=$2 artifacts=$3 lsan=$4
rm -rf "$work"
mkdir -p "$work" "$artifacts"
export LUMARIX_SETTINGS_USER=$work/user.settings LUMARIX_SETTINGS_MACHINE=$work/machine.settings
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config HOME=$work
export LSAN_OPTIONS="suppressions=$lsan:print_suppressions=0"
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GTK_A11Y=none
unset LUMARIX_UI_COMMANDS
# Where things are on the screen (tab labels), as the program writes it.
export LUMARIX_UI_LAYOUT=$work/layout.txt

pid=
fail() {
  echo "FAIL: $*" >&2
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -f "$work/err.txt" ] && { echo "--- program's standard error:" >&2; tail -n 40 "$work/err.txt" >&2; }
  exit 1
}

# wait_for SECONDS COMMAND...: runs the command until it succeeds or the
# deadline passes.
wait_for() {
  # Three times the time asked: a loaded machine paints slowly, and the
  # wait ends as soon as the screen shows what it waits for.
  local deadline=$((SECONDS + 3 * $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}
window_named() { wid=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1); [ -n "$wid" ]; }
no_window_named() { ! xdotool search --name "^$1\$" >/dev/null 2>&1; }
alive() { kill -0 "$pid" 2>/dev/null; }
shot() { import -window "$1" "$artifacts/$2" || fail "no screenshot $2"; }

"$program" 2>"$work/err.txt" &
pid=$!

wait_for 30 window_named OrvaAccess || fail "the main window never appeared"
main=$wid
# The frame is drawn once its client shows the script panes (white paper).
pane_rows() {
  # Runs of white rows down one column of the main window: the script panes.
  import -window "$main" "$work/main.png" 2>/dev/null || return 1
  local width height
  read -r width height < <(identify -format "%w %h" "$work/main.png")
  convert "$work/main.png" -crop "1x${height}+$((width / 4))+0" +repage txt:- 2>/dev/null |
    awk -F'[,:]' 'NR > 1 { white = ($0 ~ /#FFFFFF/); y = $2 + 0
      if (white && start < 0) start = y
      if (!white && start >= 0) { if (y - start > 40) print start, y - 1; start = -1 } }
      BEGIN { start = -1 }' >"$work/panes.txt"
  [ "$(wc -l <"$work/panes.txt")" -ge 2 ]
}
wait_for 30 pane_rows || fail "the script panes never showed"
# The training assistant floats over the main window at start: the user
# closes it with its Close bullet.
assistant_close() { awk '$1=="control" && $2==274 && $3==1001 {print $4, $5, $6, $7; exit}' "$work/layout.txt" 2>/dev/null; }
has_assistant_close() { [ -n "$(assistant_close)" ]; }
wait_for 20 has_assistant_close || fail "the training assistant never showed"
read -r ax ay aw ah < <(assistant_close)
xdotool mousemove --sync $((ax + aw / 2)) $((ay + ah / 2)) click 1
hidden() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
wait_for 10 hidden "Training Assistant" || fail "the training assistant stayed"
shot "$main" panes-01-started.png
xdotool windowfocus --sync "$main" || fail "cannot focus the main window"

# Images > New..., then OK in the New YImage dialog.
# (The keys queue behind the one that opens the menu.)
xdotool key --clearmodifiers alt+g n
wait_for 20 window_named "New YImage" || fail "Images > New opened no dialog"
dialog=$wid
shot "$dialog" panes-02-new-image.png
xdotool windowfocus --sync "$dialog"
xdotool key Return
wait_for 20 no_window_named "New YImage" || fail "the New YImage dialog stayed"

# The new image's tab is in front (the program is past the dialog and has
# laid out the new strip): the user clicks the "Script C++" tab.
tab_rect() { awk -v i="$1" '$1=="tabrect" && $2==i {print $3, $4, $5, $6; exit}' "$work/layout.txt" 2>/dev/null; }
image_tab() { awk '$1=="tab" && $3==1 && $4 ~ /^YBW8Image1/ {print $2; exit}' "$work/layout.txt" 2>/dev/null; }
image_tab_shown() { local i; i=$(image_tab) && [ -n "$i" ] && [ -n "$(tab_rect "$i")" ] && [ -n "$(tab_rect 0)" ]; }
wait_for 20 image_tab_shown || fail "the new image's tab is not in front"
read -r tx ty tw th < <(tab_rect 0)
xdotool mousemove --sync $((tx + tw / 2)) $((ty + th / 2)) click 1
wait_for 20 pane_rows || fail "the script panes did not come back"
read -r top bottom < <(head -n 1 "$work/panes.txt")
xdotool windowfocus --sync "$main"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH / 4)) $((top + 8)) click 1
xdotool key ctrl+End shift+Up shift+Up
shot "$main" panes-03-selected.png
xdotool key ctrl+c
clip() { xclip -o -selection clipboard 2>/dev/null >"$work/clip.txt" && [ -s "$work/clip.txt" ]; }
wait_for 10 clip || fail "the desktop clipboard holds nothing"
lines=$(wc -l <"$work/clip.txt")
[ "$lines" -eq 2 ] || fail "the clipboard holds $lines lines: $(cat "$work/clip.txt")"
tail -n 1 "$work/clip.txt" | grep -q '^YImageBW8 YBW8Image1(512, 512);  // YImageBW8 class instance$' ||
  fail "the clipboard does not end with the new image's declaration: $(cat "$work/clip.txt")"

# The pane's own menu: the right button opens it over the selection, and
# its Copy ("&Copy") puts the lines on the desktop's clipboard again.
printf 'other' | xclip -i -selection clipboard -loops 1 &
wait_for 10 bash -c '[ "$(xclip -o -selection clipboard 2>/dev/null)" = other ]' || fail "the clipboard could not be set"
visible() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
before=$(visible)
xdotool mousemove --window "$main" $((WIDTH / 4)) $((top + 8)) click 3
wait_for 10 bash -c "[ \$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l) -gt $before ]" ||
  fail "the right button opened no menu"
import -window root "$artifacts/panes-04-pane-menu.png" || fail "no screenshot of the pane's menu"
xdotool key c
same_lines() { xclip -o -selection clipboard 2>/dev/null | cmp -s - "$work/clip.txt"; }
wait_for 10 same_lines || fail "the pane menu's Copy did not reach the clipboard: $(xclip -o -selection clipboard)"

# File > Exit: the question; Cancel keeps the program.
xdotool key --clearmodifiers alt+f x
wait_for 20 window_named "Exiting OrvaAccess" || fail "exit asked nothing"
question=$wid
shot "$question" panes-05-exit-question.png
xdotool windowfocus --sync "$question"
xdotool key alt+c
wait_for 20 no_window_named "Exiting OrvaAccess" || fail "Cancel did not close the question"
alive || fail "the program ended after Cancel"
window_named OrvaAccess || fail "the main window went after Cancel"
shot "$main" panes-06-after-cancel.png

# File > Exit again, No: the program ends cleanly.
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+f x
wait_for 20 window_named "Exiting OrvaAccess" || fail "the second exit asked nothing"
xdotool windowfocus --sync "$wid"
xdotool key alt+n
wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end after No"
wait "$pid"
rc=$?
pid=
[ "$rc" -eq 0 ] || fail "the program ended with $rc"
if grep -q "Gtk-CRITICAL" "$work/err.txt"; then fail "GTK criticals"; fi
echo "journey done: screenshots in $artifacts"
