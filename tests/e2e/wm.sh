#!/usr/bin/env bash
# The program under a window manager (openbox), which frames its windows:
# the main window and every dialog must come out at their outer sizes, frame
# included, as the window manager reports them. With a folder as the second
# argument it also leaves there the pictures of the period dialog and of the
# delete question for the documentation.
#
# Usage: wm.sh <tarvik executable> [folder for the pictures]
set -uo pipefail

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 <tarvik executable> [picture folder]" >&2; exit 2; }
exe=$1
pictures=${2:+$(realpath -m "$2")}
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

# The window's outer size must settle at the wanted one: the program learns
# the frame only after the window manager has mapped the window.
expect_outer()
{
    local id=$1 wanted=$2 what=$3 i size=""
    for i in $(seq 30); do
        size=$(e2e_outer_size "$id")
        [ "$size" = "$wanted" ] && return 0
        sleep 0.1
    done
    e2e_fail "$what is $size with its frame, not $wanted"
}

# Opens the period dialog from the period list and leaves in `place` where
# its frame stands once framed ("X Y"): centred over the main window, within
# two pixels, or a failure. Esc closes it again.
period_dialog_place()
{
    local title="Добавление записи о стаже работника" dialog i mx my mw mh dx dy dw dh
    e2e_key Insert
    dialog=$(e2e_wait_window "$title") || exit 1
    read -r mx my mw mh < <(e2e_frame_geometry "$e2e_main")
    # A busy machine's window manager may place it late: waited for up to 10 s.
    for i in $(seq 100); do
        read -r dx dy dw dh < <(e2e_frame_geometry "$dialog")
        local offx=$(((2 * dx + dw) - (2 * mx + mw))) offy=$(((2 * dy + dh) - (2 * my + mh)))
        [ "${offx#-}" -le 4 ] && [ "${offy#-}" -le 4 ] && break
        sleep 0.1
    done
    place="$dx $dy"
    [ "${offx#-}" -le 4 ] && [ "${offy#-}" -le 4 ] \
        || e2e_fail "the period dialog ($dw x $dh at $place) is not centred over the main window ($mw x $mh at $mx $my)"
    e2e_focus "$dialog"
    e2e_key Escape
    e2e_wait_gone "$title"
    e2e_focus "$e2e_main"
}

# The picture of a window with its frame, for the documentation.
picture()
{
    [ -n "$pictures" ] || return 0
    mkdir -p "$pictures"
    sleep 0.3
    timeout 10 import -window "$1" -frame -define png:compression-level=9 "$pictures/$2" \
        || e2e_fail "cannot take the picture $2"
}

e2e_require_tools
e2e_prepare "$exe"
e2e_start_x
e2e_start_wm
e2e_start_app
expect_outer "$e2e_main" 1024x768 "the main window"

e2e_key Insert
dialog=$(e2e_wait_window "Добавление работника") || exit 1
expect_outer "$dialog" 485x191 "the employee dialog"
e2e_focus "$dialog"
e2e_type "Иванов"
e2e_save_dialog "Добавление работника"

e2e_key Tab
e2e_key Insert
dialog=$(e2e_wait_window "Добавление записи о стаже работника") || exit 1
expect_outer "$dialog" 485x276 "the period dialog"
e2e_focus "$dialog"
e2e_type "Завод «Прогресс», инженер"
e2e_key Tab
e2e_type "01.03.1990"
e2e_key Tab space
e2e_type "15.08.1995"
picture "$dialog" period-dialog.png
e2e_save_dialog "Добавление записи о стаже работника"

# The same dialog again and again: at the same place each time.
period_dialog_place
first=$place
period_dialog_place
[ "$place" = "$first" ] || e2e_fail "the period dialog opened at $first, then at $place"

e2e_key ctrl+r
dialog=$(e2e_wait_window "Расчёт на дату") || exit 1
expect_outer "$dialog" 700x435 "the calculation window"
e2e_focus "$dialog"
e2e_key Escape
e2e_wait_gone "Расчёт на дату"
e2e_focus "$e2e_main"

e2e_key F1
dialog=$(e2e_wait_window "О програмке, краткая помощь") || exit 1
expect_outer "$dialog" 950x700 "the about window"
e2e_focus "$dialog"
e2e_key Escape
e2e_wait_gone "О програмке, краткая помощь"
e2e_focus "$e2e_main"

# The delete question: 400 wide, a client area of 114 under its frame.
e2e_key ctrl+Delete
# Titles are patterns: the question mark is escaped.
dialog=$(e2e_wait_window 'Удалить запись\?!') || exit 1
read -r top bottom < <(xprop -id "$dialog" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',' | awk '{ print $3, $4 }')
expect_outer "$dialog" "400x$((114 + ${top:-0} + ${bottom:-0}))" "the delete question"
picture "$dialog" delete-question.png
# Enter answers "Отмена": the period stays.
e2e_key Return
e2e_wait_gone 'Удалить запись\?!'
e2e_close_app
grep -q 'Прогресс' <(e2e_show_packet "$e2e_tmp/app/BASE/Experience_v2.xml") \
    || e2e_fail "the period was deleted although the question was answered with Enter"
echo "window manager run passed"
