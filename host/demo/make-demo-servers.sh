#!/usr/bin/env bash
# Lays out the demo servers on a host prepared by host/setup-host.sh with the
# stand-in game server in its software store. Run as the host account:
#   bash make-demo-servers.sh STORE_ENTRY [ICON_PNG_BASE64]
# It (re)creates three servers made from the stand-in, writes them into the
# catalogue, gives "lobby" its own icon and starts "survival".
set -euo pipefail

store_entry=$1
icon_b64=${2:-}
root="$HOME/Servers"
software="$root/Data/Software/$store_entry"
[ -d "$software" ] || { echo "no software store entry $software" >&2; exit 1; }

# Name, ID, folder of each demo server.
servers=(
  "Survival World,survival,survival"
  "Creative Build,creative,creative-build"
  "Lobby,lobby,lobby"
)

for line in "${servers[@]}"; do
  IFS=, read -r name id folder <<<"$line"
  tmux kill-session -t "=$id" 2>/dev/null || true
  rm -rf "${root:?}/$folder"
  mkdir -p "$root/$folder"
  cp "$root/Data/Templates/eula.txt" "$root/Data/Templates/start.sh" "$root/$folder/"
  cp -r "$software/." "$root/$folder/"
  # The service script: the template filled with the ID and the folder.
  template=$(cat "$root/Data/Templates/template.sh")
  # shellcheck disable=SC2059 # the template is a format text by design
  printf "$template\n" "$id" "$folder" > "$root/Services/$id.sh"
  chmod 755 "$root/Services/$id.sh"
done

{
  grep '^#' "$root/Data/info.conf" 2>/dev/null || true
  for line in "${servers[@]}"; do
    IFS=, read -r name id folder <<<"$line"
    printf '%s,%s,%s,%s\n' "$name" "$id" "$folder" "$store_entry"
  done
} > "$root/Data/info.conf.new"
mv "$root/Data/info.conf.new" "$root/Data/info.conf"

if [ -n "$icon_b64" ]; then
  printf '%s' "$icon_b64" | base64 -d > "$root/lobby/server-icon.png"
fi

# Creative has been started once before, so it has its settings file; the
# survival server runs.
(cd "$root/creative-build" && printf 'stop\n' | timeout 20 bash ./start.sh >/dev/null 2>&1) || true
"$root/Services/survival.sh"
