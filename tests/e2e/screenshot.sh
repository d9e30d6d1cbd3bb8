#!/usr/bin/env bash
# Takes the picture of the main window for the documentation: a few
# employees, one of them with three periods, all marked, under a private X
# server like the end-to-end test; with a third file, also the preview of
# that employee's certificate of service (Ctrl+P), after the organisation
# has been entered in its window (Ctrl+O there), which a fourth file shows;
# a fifth shows the staff report (Ctrl+L), a sixth the calculation window
# with the timeline (Ctrl+R), a seventh the coming thresholds (Ctrl+E).
#
# Usage: screenshot.sh <tarvik executable> <output .png> [<preview .png> [<organisation .png> [<staff .png>
#        [<calc .png> [<events .png>]]]]]
set -uo pipefail

usage="usage: $0 <tarvik executable> <output .png> [<preview .png> [<organisation .png> [<staff .png> [<calc .png> [<events .png>]]]]]"
[ $# -ge 2 ] && [ $# -le 7 ] || { echo "$usage" >&2; exit 2; }
exe=$1
out=$(realpath -m "$2")
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

e2e_require_tools
e2e_prepare "$exe"
e2e_start_x
e2e_start_app
# Each with a marked period of their own, for the staff report.
e2e_add_employee "Абрамова" "Елена" "Викторовна"
e2e_key Tab
e2e_add_period "Отдел кадров, инспектор" "12.04.2011" "" 1 1 1
e2e_key ctrl+a Tab
e2e_add_employee "Сидоров" "Алексей" "Николаевич"
e2e_key Tab
e2e_add_period "Склад, кладовщик" "03.02.2026" "" 1 1 0
e2e_key ctrl+a Tab
e2e_add_employee "Яковлева" "Мария" "Павловна"
e2e_key Tab
e2e_add_period "Бухгалтерия, бухгалтер" "01.09.1998" "30.06.2019" 1 1 0
e2e_key ctrl+a Tab
# Five and eight years of insurance service in the coming days.
e2e_add_employee "Петрова" "Анна" "Игоревна"
e2e_key Tab
e2e_add_period "Аптека № 3, фармацевт" "$(date -d '-5 years +12 days' +%d.%m.%Y)" "" 1 1 1
e2e_key ctrl+a Tab
e2e_add_employee "Орлов" "Дмитрий" "Андреевич"
e2e_key Tab
e2e_add_period "Поликлиника, врач" "$(date -d '-8 years +17 days' +%d.%m.%Y)" "" 1 1 1
e2e_key ctrl+a Tab
# Added last, so he stays the current employee.
e2e_add_employee "Иванов" "Пётр" "Сергеевич"
e2e_key Tab
e2e_add_period "Завод «Прогресс», инженер" "01.03.1990" "15.08.1995" 1 1 0
e2e_add_period "НИИ связи, ведущий инженер" "16.08.1995" "31.12.2004" 1 0 1
e2e_add_period "ООО «Вектор», главный инженер" "10.01.2005" "" 1 1 1
e2e_key ctrl+a
sleep 0.5
timeout 10 import -window "$e2e_main" -define png:compression-level=9 "$out" || e2e_fail "cannot take the picture"
shoot()
{
    timeout 10 import -window "$1" -define png:compression-level=9 "$(realpath -m "$2")" \
        || e2e_fail "cannot take the picture $2"
    echo "saved $2"
}
if [ $# -ge 3 ]; then
    e2e_key ctrl+p
    preview=$(e2e_wait_window "Справка о стаже") || exit 1
    e2e_focus "$preview"
    e2e_key ctrl+o
    organisation=$(e2e_wait_window "Организация") || exit 1
    e2e_focus "$organisation"
    e2e_type "ООО «Вектор»"
    e2e_key Tab
    e2e_type "7701234567"
    e2e_key Tab
    e2e_type "г. Москва, ул. Лесная, д. 5"
    e2e_key Tab
    e2e_type "Начальник отдела кадров"
    e2e_key Tab
    e2e_type "Абрамова Е. В."
    [ $# -ge 4 ] && shoot "$organisation" "$4"
    e2e_key Return
    e2e_wait_gone "Организация"
    e2e_focus "$preview"
    # The pages are drawn after the window shows.
    sleep 1.5
    shoot "$preview" "$3"
    e2e_key Escape
    e2e_wait_gone "Справка о стаже"
    e2e_focus "$e2e_main"
fi
if [ $# -ge 5 ]; then
    e2e_key ctrl+l
    staff=$(e2e_wait_window "Стаж всех работников") || exit 1
    e2e_focus "$staff"
    # To the table, on to the insurance service, sorted by it the longest first.
    e2e_key Tab Tab Right Right Right Return Return
    sleep 0.5
    shoot "$staff" "$5"
    e2e_key Escape
    e2e_wait_gone "Стаж всех работников"
fi
# A window opened by a key from the main window, shot and closed again.
shoot_window()
{
    e2e_key "$1"
    local window
    window=$(e2e_wait_window "$2") || exit 1
    e2e_focus "$window"
    sleep 0.5
    shoot "$window" "$3"
    e2e_key Escape
    e2e_wait_gone "$2"
}
[ $# -ge 6 ] && shoot_window ctrl+r "Расчёт на дату" "$6"
[ $# -ge 7 ] && shoot_window ctrl+e "Ближайшие события" "$7"
e2e_close_app
echo "saved $out"
