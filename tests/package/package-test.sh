#!/usr/bin/env bash
# The Debian package as a clerk gets it: installed by apt into a clean Debian
# root made with debootstrap from this machine's own mirror, started by its
# launcher (as the menu entry starts it) as two ordinary users under a private
# X server, and driven by key presses. The first user enters two employees,
# whose file must then be in that user's data folder, byte for byte as the
# end-to-end run writes it; the second user's start must find no data and no
# way into the first user's. lintian must find no error.
#
# The X server, xdotool and lintian run on this machine; the program inside
# the root reaches the server through its abstract socket. Every command in
# the root runs in a mount namespace of its own, so no mount outlives it.
#
# Usage: package-test.sh <tarvik_*.deb> <fixture folder> <work folder>
# Needs root. The work folder keeps a tarball of the clean root, so that a
# rerun skips debootstrap, and the last root, for a look after a failure.
set -uo pipefail

[ $# -eq 3 ] || { echo "usage: $0 <tarvik_*.deb> <fixture folder> <work folder>" >&2; exit 2; }
deb=$(realpath "$1")
fixtures=$(realpath "$2")
work=$3
mkdir -p "$work" && work=$(realpath "$work")
root=$work/root
export E2E_ARTEFACTS=$work
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"

started=$SECONDS
step()
{
    echo "== $* ($((SECONDS - started)) s)"
}

[ "$(id -u)" -eq 0 ] || e2e_fail "run as root: debootstrap and chroot need it"
[ -f "$deb" ] || e2e_fail "no package at $1"
e2e_require_tools
for tool in debootstrap lintian desktop-file-validate appstreamcli unshare chroot; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is missing (tools/install-deps.sh installs it)"
done

# --- lintian, and the menu entry and AppStream metadata as the desktop reads them
step "lintian $(basename "$deb")"
lintian --fail-on error "$deb" || e2e_fail "lintian found errors in the package"
rm -rf "$work/contents"
dpkg-deb -x "$deb" "$work/contents" || e2e_fail "cannot unpack $deb"
desktop-file-validate "$work"/contents/usr/share/applications/*.desktop \
    || e2e_fail "the menu entry is not valid"
appstreamcli validate --no-net --pedantic "$work"/contents/usr/share/metainfo/*.metainfo.xml \
    || e2e_fail "the AppStream metadata are not valid"

# --- A clean root from the mirror and release this machine installs from.

# "URI SUITE" for each Debian source of this machine that has the main
# component, from both the one-line and the deb822 formats.
host_sources()
{
    local files=() f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && files+=("$f")
    done
    [ ${#files[@]} -gt 0 ] || return 0
    awk '
        FNR == 1 { flush() }
        FILENAME ~ /\.list$/ && $1 == "deb" {
            sub(/^deb[ \t]+(\[[^]]*\][ \t]+)?/, "")
            for (i = 3; i <= NF; i++) if ($i == "main") { print $1, $2; break }
            next
        }
        FILENAME ~ /\.sources$/ {
            if ($0 ~ /^[ \t]*$/) { flush(); next }
            if ($0 ~ /^#/) next
            key = tolower($1); $1 = ""
            if (key == "types:") types = $0
            else if (key == "uris:") uris = $0
            else if (key == "suites:") suites = $0
            else if (key == "components:") comps = $0
            else if (key == "enabled:") enabled = $0
        }
        END { flush() }
        function flush(   u, s, nu, ns, i, j) {
            if (types ~ /(^| )deb( |$)/ && comps ~ /(^| )main( |$)/ && enabled !~ /no/) {
                nu = split(uris, u, " "); ns = split(suites, s, " ")
                for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print u[i], s[j]
            }
            types = uris = suites = comps = enabled = ""
        }' "${files[@]}" 2>/dev/null
}

suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || e2e_fail "cannot tell this machine's Debian release"
sources=$(host_sources | awk -v s="$suite" '$2 == s || $2 ~ "^" s "[-/]"')
mirror=$(awk -v s="$suite" '$2 == s { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || e2e_fail "no Debian mirror for $suite in /etc/apt"

tarball=$work/debian-$suite-minbase.tar
if [ ! -f "$tarball" ]; then
    step "debootstrap $suite from $mirror"
    rm -rf "$work/bootstrap"
    debootstrap --variant=minbase "$suite" "$work/bootstrap" "$mirror" >"$work/debootstrap.log" 2>&1 \
        || e2e_fail "debootstrap failed: $(tail -n 20 "$work/debootstrap.log")"
    tar -C "$work/bootstrap" -cf "$tarball.new" . && mv "$tarball.new" "$tarball" \
        || e2e_fail "cannot keep the clean root in $tarball"
    rm -rf "$work/bootstrap"
fi

step "a fresh root from $(basename "$tarball")"
# Mounts live in the namespaces of the commands below only; should one show
# here after all, nothing under it is removed.
grep -q " $root/" /proc/mounts && e2e_fail "something is mounted under $root"
rm -rf "$root"
mkdir -p "$root" && tar -C "$root" -xf "$tarball" || e2e_fail "cannot unpack $tarball"
cp /etc/resolv.conf "$root/etc/resolv.conf"
awk '{ print "deb", $1, $2, "main" }' <<<"$sources" >"$root/etc/apt/sources.list"
cp "$deb" "$root/tmp/"

# A command in the root, with the root's own /proc, as root or as uid:gid.
in_root()
{
    local user=$1
    shift
    unshare --mount --propagation private -- sh -c \
        'mount -t proc proc "$0/proc" && user=$1 && shift && exec chroot --userspec="$user" "$0" "$@"' \
        "$root" "$user" "$@"
}

step "apt install ./$(basename "$deb")"
in_root 0:0 sh -c "cd /tmp && apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    apt install -y -q --no-install-recommends ./$(basename "$deb")" >"$work/apt.log" 2>&1 \
    || e2e_fail "apt could not install the package: $(tail -n 30 "$work/apt.log")"
in_root 0:0 useradd -m -s /bin/sh clerk1 && in_root 0:0 useradd -m -s /bin/sh clerk2 \
    || e2e_fail "cannot add the users"

step "the installed program, as two users"
e2e_tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-package.XXXXXX") || e2e_fail "mktemp"
trap e2e_cleanup EXIT
trap 'exit 1' INT TERM
e2e_start_x

uid_of()
{
    in_root 0:0 id -u "$1"
}

# The launcher by its name, as the menu entry starts it (or another command),
# in a login's environment.
start_as()
{
    local user=$1 command=${2:-tarvik} uid
    uid=$(uid_of "$user") || e2e_fail "no user $user"
    in_root 0:0 install -d -m 700 -o "$uid" -g "$uid" "/tmp/runtime-$user"
    in_root "$uid:$uid" env -i HOME="/home/$user" USER="$user" LOGNAME="$user" SHELL=/bin/sh \
        PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$DISPLAY" LANG=C.UTF-8 \
        XDG_RUNTIME_DIR="/tmp/runtime-$user" "$command" >>"$e2e_tmp/app.log" 2>&1 &
    e2e_app_pid=$!
    e2e_main=$(e2e_wait_window "Тарвик") || exit 1
    e2e_focus "$e2e_main"
}

data1=$root/home/clerk1/.local/share/tarvik
data2=$root/home/clerk2/.local/share/tarvik

start_as clerk1
e2e_add_employee "Иванов" "Пётр" "Сергеевич"
e2e_add_employee "Петрова" "Анна" "Ивановна"
e2e_close_app

[ "$(readlink "$data1/tarvik")" = /usr/libexec/tarvik/tarvik ] \
    || e2e_fail "$data1/tarvik is not a link to the installed program"
[ "$(stat -c '%a %u' "$data1")" = "700 $(uid_of clerk1)" ] \
    || e2e_fail "$data1 is not clerk1's alone: $(stat -c '%a %u' "$data1")"
[ -f "$data1/BASE/Employees.xml" ] || e2e_fail "no Employees.xml in clerk1's data folder"
cmp -s "$data1/BASE/Employees.xml" "$fixtures/e2e_Employees.xml" \
    || e2e_fail "clerk1's Employees.xml (expected <, written >):"$'\n'"$(diff \
        <(e2e_show_packet "$fixtures/e2e_Employees.xml") <(e2e_show_packet "$data1/BASE/Employees.xml"))"
[ ! -d "$root/usr/share/tarvik/help" ] || [ "$(readlink "$data1/help")" = /usr/share/tarvik/help ] \
    || e2e_fail "no link to the help pages in clerk1's data folder"
[ ! -e "$root/usr/libexec/tarvik/BASE" ] || e2e_fail "the program wrote beside the installed executable"
cp "$data1/BASE/Employees.xml" "$e2e_tmp/clerk1.xml"

start_as clerk2
expected="Итоги по стажу на $(date +%d.%m.%Y)"
shown=$(e2e_summary_text)
[ "$shown" = "$expected" ] || e2e_fail "clerk2's program shows data:"$'\n'"$shown"
e2e_close_app

[ -f "$data2/BASE/Employees.xml" ] || e2e_fail "no Employees.xml in clerk2's data folder"
iconv -f CP1251 -t UTF-8 "$data2/BASE/Employees.xml" | grep -q 'Иванов' \
    && e2e_fail "clerk2's data hold clerk1's employee"
cmp -s "$data1/BASE/Employees.xml" "$e2e_tmp/clerk1.xml" || e2e_fail "clerk2's run changed clerk1's data"
in_root "$(uid_of clerk2):$(uid_of clerk2)" ls /home/clerk1/.local/share/tarvik/BASE >/dev/null 2>&1 \
    && e2e_fail "clerk2 can read clerk1's data folder"

# A copy in a folder of the user's own keeps its data beside itself, also when
# started through a link elsewhere, as a copy on a stick always has.
uid2=$(uid_of clerk2)
in_root "$uid2:$uid2" sh -c 'cd /home/clerk2 && mkdir stick Desktop && cp /usr/libexec/tarvik/tarvik stick/ &&
    ln -s /home/clerk2/stick/tarvik Desktop/tarvik' || e2e_fail "cannot make clerk2's copy"
start_as clerk2 /home/clerk2/Desktop/tarvik
e2e_close_app
[ -f "$root/home/clerk2/stick/BASE/Employees.xml" ] && [ ! -e "$root/home/clerk2/Desktop/BASE" ] \
    || e2e_fail "a copy started through a link did not keep its data beside itself"

step "package test passed"
