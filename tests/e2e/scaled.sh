#!/usr/bin/env bash
# The program on a small screen scaled up, under a window manager (openbox):
# 1366x768 at 150 % leaves 911x512 logical pixels, less than the main window
# and the about window ask for. Every window must stand wholly on the screen,
# title bar included; the main window maximised.
#
# Usage: scaled.sh <tarvik executable>
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 <tarvik executable>" >&2; exit 2; }
exe=$1
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

screen_w=1366
screen_h=768

# The window's frame must settle within the screen.
expect_on_screen()
{
    local id=$1 what=$2 i x y w h
    for i in $(seq 30); do
        read -r x y w h < <(e2e_frame_geometry "$id")
        [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le $screen_w ] && [ $((y + h)) -le $screen_h ] && return 0
        sleep 0.1
    done
    e2e_fail "$what is ${w}x${h} at $x,$y with its frame, not within the ${screen_w}x${screen_h} screen"
}

e2e_require_tools
e2e_prepare "$exe"
E2E_SCREEN=${screen_w}x${screen_h} e2e_start_x
e2e_start_wm
export QT_SCALE_FACTOR=1.5
e2e_start_app
expect_on_screen "$e2e_main" "the main window"
xprop -id "$e2e_main" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT \
    || e2e_fail "the main window is not maximised on a screen too small for it"

e2e_key F1
dialog=$(e2e_wait_window "О програмке, краткая помощь") || exit 1
expect_on_screen "$dialog" "the about window"
e2e_focus "$dialog"
e2e_key Escape
e2e_wait_gone "О програмке, краткая помощь"

e2e_add_employee "Иванов" "Иван" "Иванович"
e2e_key Tab
e2e_add_period "Завод" "01.03.1990" "15.08.1995" 1 1 0
e2e_key ctrl+r
dialog=$(e2e_wait_window "Расчёт на дату") || exit 1
expect_on_screen "$dialog" "the calculation window"
e2e_focus "$dialog"
e2e_key Escape
e2e_wait_gone "Расчёт на дату"
e2e_close_app
echo "scaled screen run passed"
