#!/usr/bin/env bash
# Takes the picture of the main window for the documentation: a few
# employees, one of them with three periods, all marked, under a private X
# server like the end-to-end test; with a third file, also the preview of
# that employee's certificate of service (Ctrl+P).
#
# Usage: screenshot.sh <tarvik executable> <output .png> [<preview .png>]
set -uo pipefail

[ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: $0 <tarvik executable> <output .png> [<preview .png>]" >&2; exit 2; }
exe=$1
out=$(realpath -m "$2")
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

e2e_require_tools
e2e_prepare "$exe"
e2e_start_x
e2e_start_app
e2e_add_employee "Абрамова" "Елена" "Викторовна"
e2e_add_employee "Сидоров" "Алексей" "Николаевич"
e2e_add_employee "Яковлева" "Мария" "Павловна"
# Added last, so he stays the current employee.
e2e_add_employee "Иванов" "Пётр" "Сергеевич"
e2e_key Tab
e2e_add_period "Завод «Прогресс», инженер" "01.03.1990" "15.08.1995" 1 1 0
e2e_add_period "НИИ связи, ведущий инженер" "16.08.1995" "31.12.2004" 1 0 1
e2e_add_period "ООО «Вектор», главный инженер" "10.01.2005" "" 1 1 1
e2e_key ctrl+a
sleep 0.5
timeout 10 import -window "$e2e_main" -define png:compression-level=9 "$out" || e2e_fail "cannot take the picture"
if [ $# -eq 3 ]; then
    e2e_key ctrl+p
    preview=$(e2e_wait_window "Справка о стаже") || exit 1
    # The pages are drawn after the window shows.
    sleep 1.5
    timeout 10 import -window "$preview" -define png:compression-level=9 "$(realpath -m "$3")" \
        || e2e_fail "cannot take the picture of the preview"
    e2e_focus "$preview"
    e2e_key Escape
    e2e_wait_gone "Справка о стаже"
    echo "saved $3"
fi
e2e_close_app
echo "saved $out"
