#!/usr/bin/env bash
# Checks of what VelmoChat installs, run by `make test`:
#
#   check-install.sh data BUILD     the desktop entry, the AppStream metadata,
#                                   the MIME type and the manual pages validate
#   check-install.sh tree BUILD     an install into a temporary DESTDIR is
#                                   complete, and its programs run from there
#   check-install.sh package DEB    the Debian package holds the right files,
#                                   sensible dependencies, and lintian finds no error
#
# A validator's warning fails a check like an error does. A tool that is
# missing fails it too, except systemd-analyze (not every machine has
# systemd): then that one check is skipped with a message.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
step=${1:?usage: check-install.sh data|tree|package BUILD|DEB}
arg=${2:?usage: check-install.sh data|tree|package BUILD|DEB}

fail() { echo "check-install: FAIL: $*" >&2; exit 1; }
ok() { echo "check-install: ok: $*"; }
need() { command -v "$1" >/dev/null || fail "$1 is missing (scripts/install-deps.sh installs it)"; }

tmp=$(mktemp -d)
server_pid=
bot_pid=
cleanup() {
  if [ -n "$bot_pid" ]; then kill "$bot_pid" 2>/dev/null || true; fi
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# Runs a validator; any output on stderr, or a non-zero status, fails.
quiet() {
  local what=$1; shift
  if ! "$@" >"$tmp/out" 2>"$tmp/err" || [ -s "$tmp/err" ]; then
    cat "$tmp/out" "$tmp/err" >&2
    fail "$what"
  fi
  ok "$what"
}

# The files every install holds, relative to the prefix.
expected_files() {
  cat <<'EOF'
bin/velmochat
bin/velmochat-server
share/applications/velmochat.desktop
share/metainfo/io.github.velmochat.velmochat.metainfo.xml
share/mime/packages/velmochat.xml
share/icons/hicolor/scalable/apps/velmochat.svg
share/icons/hicolor/16x16/apps/velmochat.png
share/icons/hicolor/22x22/apps/velmochat.png
share/icons/hicolor/24x24/apps/velmochat.png
share/icons/hicolor/32x32/apps/velmochat.png
share/icons/hicolor/48x48/apps/velmochat.png
share/icons/hicolor/64x64/apps/velmochat.png
share/icons/hicolor/128x128/apps/velmochat.png
share/icons/hicolor/256x256/apps/velmochat.png
share/man/man1/velmochat.1.gz
share/man/man1/velmochat-server.1.gz
lib/systemd/user/velmochat-bot@.service
share/doc/velmochat/README.md
share/doc/velmochat/LICENSE
EOF
}

check_man_page() {
  local page=$1
  if command -v man >/dev/null; then
    quiet "manual page $(basename "$page")" env MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page"
  else
    need groff
    quiet "manual page $(basename "$page")" groff -ww -man -Tutf8 -z "$page"
  fi
}

check_data() {
  local build=$1
  need desktop-file-validate
  need appstreamcli
  need update-mime-database
  quiet "desktop entry" desktop-file-validate "$here/data/velmochat.desktop"
  local metainfo
  metainfo=$(ls "$build"/install-data/*.metainfo.xml)
  quiet "AppStream metadata" appstreamcli validate --no-net --pedantic "$metainfo"
  check_man_page "$build/install-data/velmochat.1"
  check_man_page "$build/install-data/velmochat-server.1"

  # The MIME type: the database builds from it, and *.cht maps to it.
  mkdir -p "$tmp/mime/packages"
  cp "$here/data/velmochat-mime.xml" "$tmp/mime/packages/velmochat.xml"
  quiet "MIME type" env XDG_DATA_DIRS="$tmp" update-mime-database "$tmp/mime"
  grep -q '^application/x-velmochat-chatfile:\*\.cht$' "$tmp/mime/globs" ||
    fail "the MIME database does not map *.cht to application/x-velmochat-chatfile"
  ok "*.cht is application/x-velmochat-chatfile"

  # The desktop entry opens chat files with the program.
  grep -qx 'Exec=velmochat %f' "$here/data/velmochat.desktop" || fail "Exec is not 'velmochat %f'"
  grep -qx 'MimeType=application/x-velmochat-chatfile;' "$here/data/velmochat.desktop" ||
    fail "the desktop entry does not name the chat file type"
}

check_unit() {
  local unit=$1 root=$2
  if ! command -v systemd-analyze >/dev/null; then
    echo "check-install: skipped: systemd-analyze is not installed; the unit is not verified"
    return
  fi
  # verify wants the program of ExecStart to exist: point it into the tree.
  local copy="$tmp/velmochat-bot@check.service"
  sed "s#^ExecStart=/usr/bin/#ExecStart=$root/usr/bin/#" "$unit" >"$copy"
  grep -q "^ExecStart=$root/usr/bin/velmochat --headless %h/.config/VelmoChat/bots/%i.cht$" "$copy" ||
    fail "the unit's ExecStart is not the installed velmochat --headless with the instance's chat file"
  quiet "systemd unit" env MANPATH="$root/usr/share/man" systemd-analyze verify "$copy"
}

check_tree() {
  local build root prog port
  build=$(cd "$1" && pwd)
  root="$tmp/root"
  DESTDIR="$root" cmake --install "$build" --prefix /usr >"$tmp/install.log" ||
    { cat "$tmp/install.log" >&2; fail "cmake --install"; }
  while read -r f; do
    [ -e "$root/usr/$f" ] || fail "the install lacks /usr/$f"
  done < <(expected_files)
  ok "the install holds every file"

  # Nothing installed names the build folder, and no binary looks for
  # libraries there.
  for prog in velmochat velmochat-server; do
    if readelf -d "$root/usr/bin/$prog" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
      fail "$prog has a run path into the build folder"
    fi
  done
  if grep -rlF "$build" "$root/usr/share" "$root/usr/lib"; then
    fail "an installed data file names the build folder (above)"
  fi
  ok "no path into the build folder"

  check_unit "$root/usr/lib/systemd/user/velmochat-bot@.service" "$root"
  need desktop-file-validate
  need appstreamcli
  quiet "installed desktop entry" desktop-file-validate "$root/usr/share/applications/velmochat.desktop"
  quiet "installed AppStream tree" appstreamcli validate-tree --no-net "$root/usr"

  # The installed programs run from there, in an empty environment, with the
  # build folder out of reach of the working directory.
  local env=(env -i "PATH=$root/usr/bin:/usr/bin:/bin" "HOME=$tmp/home" "XDG_CONFIG_HOME=$tmp/home/.config")
  mkdir -p "$tmp/home"
  local version
  version=$(cd "$tmp/home" && "${env[@]}" velmochat --version) || fail "velmochat --version failed"
  [[ "$version" == "VelmoChat "* ]] || fail "velmochat --version printed '$version'"
  ok "installed velmochat --version: $version"
  # One version everywhere: the program's, the metadata's release, the manual's.
  local v=${version#VelmoChat }
  grep -qF "<release version=\"$v\"" "$root/usr/share/metainfo/io.github.velmochat.velmochat.metainfo.xml" ||
    fail "the AppStream release is not $v"
  zcat "$root/usr/share/man/man1/velmochat.1.gz" | head -n 1 | grep -qF "\"VelmoChat $v\"" ||
    fail "the manual page is not of version $v"
  ok "the metadata and the manual name version $v"
  (cd "$tmp/home" && "${env[@]}" velmochat-server --help) | grep -q "small local chat server for trying" ||
    fail "velmochat-server --help does not say what it is"

  mkfifo "$tmp/port"
  (cd "$tmp/home" && exec "${env[@]}" velmochat-server --port 0 >"$tmp/port") &
  server_pid=$!
  read -r -t 20 port <"$tmp/port" || fail "velmochat-server --port 0 printed no port"
  [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -gt 0 ] && [ "$port" -le 65535 ] ||
    fail "velmochat-server --port 0 printed '$port'"
  ok "installed velmochat-server --port 0 listens on port $port"

  # The installed bot logs on to the installed server, logging to a file.
  (cd "$tmp/home" && exec "${env[@]}" velmochat --headless --server "127.0.0.1:$port" \
    --name Checker --log-file "$tmp/bot.log" >"$tmp/bot.out" 2>"$tmp/bot.err") &
  bot_pid=$!
  local i
  for ((i = 0; i < 200; i++)); do
    grep -q ' In channel ' "$tmp/bot.log" 2>/dev/null && break
    kill -0 "$bot_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} In channel ' "$tmp/bot.log" 2>/dev/null ||
    { cat "$tmp/bot.out" "$tmp/bot.err" >&2; fail "the installed bot did not log on (or log it)"; }
  local rc=0
  kill -TERM "$bot_pid"
  wait "$bot_pid" || rc=$?
  bot_pid=
  [ "$rc" -eq 0 ] || { cat "$tmp/bot.err" >&2; fail "velmochat --headless exited $rc after SIGTERM"; }
  ok "installed velmochat --headless logged on to it, logged to a file and stopped on SIGTERM"

  rc=0
  kill -TERM "$server_pid"
  wait "$server_pid" || rc=$?
  server_pid=
  [ "$rc" -eq 0 ] || fail "velmochat-server exited $rc after SIGTERM"
  ok "installed velmochat-server stopped on SIGTERM"
}

check_package() {
  local deb=$1
  need dpkg-deb
  need lintian
  [ -f "$deb" ] || fail "no package $deb"
  dpkg-deb -I "$deb" >"$tmp/info"
  dpkg-deb -f "$deb" Package | grep -qx velmochat || fail "the package is not named velmochat"
  local version depends
  version=$(dpkg-deb -f "$deb" Version)
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    [[ ",$depends," == *", $lib "* || ",$depends," == *",$lib "* ]] ||
      fail "Depends lacks $lib: $depends"
  done
  if grep -qE '^ +[0-9]+ bytes, +[0-9]+ lines +\*? *(preinst|postinst|prerm|postrm|config)\b' "$tmp/info"; then
    fail "the package has maintainer scripts"
  fi
  ok "package velmochat $version, Depends: $depends"

  dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's#^\./##' >"$tmp/files"
  while read -r f; do
    grep -qx "usr/$f" "$tmp/files" || fail "the package lacks /usr/$f"
  done < <(expected_files; printf '%s\n' share/doc/velmochat/copyright share/doc/velmochat/changelog.gz)
  ok "the package holds every file"

  # The unit names the packaged program.
  mkdir -p "$tmp/x"
  dpkg-deb -x "$deb" "$tmp/x"
  grep -qx 'ExecStart=/usr/bin/velmochat --headless %h/.config/VelmoChat/bots/%i.cht' \
    "$tmp/x/usr/lib/systemd/user/velmochat-bot@.service" || fail "the packaged unit's ExecStart"
  ok "the packaged unit runs /usr/bin/velmochat"
  local shown
  shown=$("$tmp/x/usr/bin/velmochat" --version)
  [ "$shown" = "VelmoChat $version" ] || fail "the package is $version, the program says '$shown'"
  ok "the package's version is the program's: $shown"

  # One lintian run, informational tags included: errors fail the check, and
  # so do the hardening tags (no fortified functions, no bind-now, no relro),
  # since the programs are built hardened.
  lintian -I --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1 || true
  grep -v -e 'running with root privileges' -e '^I: ' "$tmp/lintian" | sed 's/^/  lintian: /' || true
  if grep -q '^E: ' "$tmp/lintian"; then
    fail "lintian reports errors (above)"
  fi
  ok "lintian: no errors"
  if grep -E '^[EWI]: .*hardening-' "$tmp/lintian" | sed 's/^/  lintian: /' | grep .; then
    fail "the packaged programs are not hardened (above)"
  fi
  ok "lintian: the programs are hardened"
}

case "$step" in
  data) check_data "$arg" ;;
  tree) check_tree "$arg" ;;
  package) check_package "$arg" ;;
  *) fail "unknown step $step" ;;
esac
