#!/usr/bin/env bash
# Installs the stand-in game server into a host's software store as the folder
# entry korvath-standin-1.20.4, that is ~/Servers/Data/Software/korvath-standin-1.20.4/
# holding server.jar and start.sh. Installing that entry into a server copies
# both over the server folder; the server's service script then starts the
# stand-in in its tmux session as it would start the game.
#
#   install-standin.sh            install on this machine, run as the host account
#   install-standin.sh --bundle   print a self-contained installer to run on a
#                                 host, for example:
#       host/standin/install-standin.sh --bundle | ssh ACCOUNT@HOST 'bash -s'
#
# The host must have been prepared with host/setup-host.sh. Running it again
# replaces the entry with the current stand-in; nothing else in the store
# changes.
#
# The installer's lines are single-quoted to be expanded on the host, not here:
# shellcheck disable=SC2016
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
entry=korvath-standin-1.20.4
files=(server.jar start.sh)

# The installer: each file travels inside a quoted here-document, so the shell
# on the host expands nothing in it.
bundle() {
  local file delimiter
  printf '%s\n' '#!/usr/bin/env bash' \
    "# Installs the stand-in game server as ~/Servers/Data/Software/$entry/." \
    '# Made by host/standin/install-standin.sh --bundle.' \
    'set -eu' \
    'umask 022' \
    'store="$HOME/Servers/Data/Software"' \
    "entry=$entry" \
    'if [ ! -d "$store" ]; then' \
    '  echo "No software store at $store: prepare the host with host/setup-host.sh first." >&2' \
    '  exit 1' \
    'fi' \
    'rm -rf -- "${store:?}/$entry"' \
    'mkdir -- "$store/$entry"'
  for file in "${files[@]}"; do
    delimiter=KORVATH_STANDIN_END_OF_${file//[^A-Za-z0-9]/_}
    if grep -qx -- "$delimiter" "$here/$file"; then
      echo "$here/$file holds the line $delimiter, which would end its here-document" >&2
      exit 1
    fi
    if [ -n "$(tail -c 1 -- "$here/$file")" ]; then
      echo "$here/$file does not end with a line feed" >&2
      exit 1
    fi
    printf 'cat > "$store/$entry/%s" <<'\''%s'\''\n' "$file" "$delimiter"
    cat -- "$here/$file"
    printf '%s\n' "$delimiter"
  done
  printf 'chmod 755'
  printf ' "$store/$entry/%s"' "${files[@]}"
  printf '\n'
  printf '%s\n' 'echo "installed $store/$entry/"'
}

case "${1:-}" in
  --bundle) bundle ;;
  '') bundle | bash -s ;;
  *)
    echo "usage: $0 [--bundle]" >&2
    exit 2
    ;;
esac
