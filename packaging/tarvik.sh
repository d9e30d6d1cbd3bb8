#!/bin/sh
# Starts the installed Тарвик with the data of the user who runs it.
#
# A program its user may not write beside keeps its data in BASE beside the
# link it was started through. So each user's data folder,
# ${XDG_DATA_HOME:-~/.local/share}/tarvik, holds a link to the installed
# executable, and the program is started through it: its data go to that
# folder's BASE, and no two users share one. A link to the help pages goes
# beside it.
set -eu

self=$(readlink -f "$0")
exe=$(readlink -f "${self%/*}/../libexec/tarvik/tarvik") && [ -x "$exe" ] || {
    echo "tarvik: no program in ${self%/*}/../libexec/tarvik" >&2
    exit 1
}

# An empty or relative XDG_DATA_HOME is to be ignored.
case "${XDG_DATA_HOME:-}" in
/*) data_home=$XDG_DATA_HOME ;;
*) data_home=${HOME:?is not set}/.local/share ;;
esac
dir=$data_home/tarvik
link=$dir/tarvik

# Staff records are personal data: the folder is the user's alone.
mkdir -p -m 700 "$dir"
if [ -L "$link" ]; then
    # Left by an installation elsewhere: point it here.
    [ "$(readlink "$link")" = "$exe" ] || ln -sfn "$exe" "$link"
elif [ -e "$link" ]; then
    echo "tarvik: $link is not a link to $exe; move it away and start again" >&2
    exit 1
else
    ln -s "$exe" "$link"
fi
# The help pages beside the program too, where it looks for them.
help=$(readlink -f "${self%/*}/../share/tarvik/help" || :)
if [ -d "$help" ] && { [ -L "$dir/help" ] || [ ! -e "$dir/help" ]; }; then
    [ "$(readlink "$dir/help")" = "$help" ] || ln -sfn "$help" "$dir/help"
fi
exec "$link" "$@"
