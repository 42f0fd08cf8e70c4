#!/usr/bin/env bash
# Prepares a Linux host for Korvath. Run it as the account the client signs in
# with, for example from the client's machine:
#
#   ssh ACCOUNT@HOST 'bash -s' < host/setup-host.sh
#
# It creates the ~/Servers/ tree the client works in: the folders, an empty
# server catalogue, the account folders, the online list and the three
# templates new servers are made from. Running it again is safe: it creates
# what is missing and never changes a file or folder that already exists,
# except that it makes the account folders and files readable by the account
# alone (modes 700 and 600), since they hold the users' enciphered rules.
#
# It then checks what the client relies on: the account's login shell is bash,
# a command run over SSH prints nothing but its own output, and tmux, xxd, zip,
# unzip, curl and flock are installed. It says how to fix anything that is not
# so and then exits with status 1; otherwise with 0.
set -u

root="$HOME/Servers"
problems=0

say() { printf '%s\n' "$*"; }
problem() {
  printf 'PROBLEM: %s\n' "$*"
  problems=$((problems + 1))
}

make_folder() {
  if [ -d "$1" ]; then
    return
  fi
  if mkdir -p -- "$1"; then
    say "created $1/"
  else
    problem "could not create the folder $1"
  fi
}

# Writes standard input to the file $1 unless it already exists; with "x" as
# $2 the new file is made executable. Modes otherwise follow the umask.
make_file() {
  local file=$1 exec=${2:-}
  if [ -e "$file" ] || [ -L "$file" ]; then
    cat > /dev/null
    say "kept $file"
    return
  fi
  # noclobber: never write over a file that appeared meanwhile.
  if (set -C; cat > "$file") 2> /dev/null && { [ "$exec" != x ] || chmod +x "$file"; }; then
    say "created $file"
  else
    problem "could not create $file"
  fi
}

# --- the tree -----------------------------------------------------------------

for folder in "$root" "$root/Services" "$root/Data" "$root/Data/Templates" \
  "$root/Data/Software" "$root/Data/Temp" "$root/Data/Accounts" \
  "$root/Data/Accounts/Active" "$root/Data/Accounts/Inactive"; do
  make_folder "$folder"
done

# The account files hold every user's enciphered rules: the account folders
# are the host account's alone (0700), and so is every account file in them
# (0600), also on a host prepared before. Only modes change, never a file's
# content.
for folder in "$root/Data/Accounts" "$root/Data/Accounts/Active" "$root/Data/Accounts/Inactive"; do
  if [ -d "$folder" ] && ! chmod 700 -- "$folder"; then
    problem "could not make the folder $folder readable by $(id -un) alone (chmod 700)"
  fi
done
shopt -s nullglob dotglob
for file in "$root/Data/Accounts/Active"/* "$root/Data/Accounts/Inactive"/*; do
  if [ -f "$file" ] && [ ! -L "$file" ] && ! chmod 600 -- "$file"; then
    problem "could not make the account file $file readable by $(id -un) alone (chmod 600)"
  fi
done
shopt -u nullglob dotglob

# The catalogue: one server a line, Name,ID,Folder,Software. Lines starting
# with "#" are comments the client keeps when it rewrites the file.
make_file "$root/Data/info.conf" <<'EOF'
# Name,ID,Folder,Software (one server a line, no commas inside a field)
EOF

# Accounts signed in now; starts empty.
make_file "$root/Data/Accounts/online.log" < /dev/null

# The service script template. The client fills it with the server ID and then
# the folder name (each %s takes the next one, so every other percent sign must
# be doubled) and runs the result to start the server.
make_file "$root/Data/Templates/template.sh" x <<'EOF'
#!/usr/bin/env bash
# Service script of one server, made by the client from
# ~/Servers/Data/Templates/template.sh. Starts the server's start.sh in a
# detached tmux session named exactly by the server ID, then exits.
id='%s'
folder='%s'
dir="$HOME/Servers/$folder"

if [ ! -d "$dir" ]; then
  echo "Cannot start $id: the server folder $dir is missing." >&2
  exit 1
fi
if [ ! -f "$dir/start.sh" ]; then
  echo "Cannot start $id: $dir has no start.sh." >&2
  exit 1
fi
# tmux reads a target starting with $, @ or %% as the number of a session,
# window or pane, even after "=", and "." and ":" separate a target's parts.
case "$id" in
  ''|'$'*|'@'*|'%%'*|*[.:]*)
    echo "Cannot start '$id': tmux cannot name a session so" \
      "(no dot, no colon, no \$, @ or %% first)." >&2
    exit 1 ;;
esac
# "=" asks tmux for this exact name, not for any session whose name starts so.
if tmux has-session -t "=$id" 2>/dev/null; then
  echo "Cannot start $id: a tmux session named $id is already running." >&2
  exit 1
fi
exec tmux new-session -d -s "$id" -c "$dir" bash ./start.sh
EOF

# Copied into every new server folder and run there inside the tmux session.
make_file "$root/Data/Templates/start.sh" x <<'EOF'
#!/usr/bin/env bash
# Starts the game server of this folder. Adjust its memory here: MIN_MEMORY is
# the heap it starts with, MAX_MEMORY the most it may take (for example 4G).
MIN_MEMORY=1G
MAX_MEMORY=2G

cd "$(dirname "$0")" || exit 1
exec java -Xms"$MIN_MEMORY" -Xmx"$MAX_MEMORY" -jar server.jar nogui
EOF

# Copied into every new server folder. The game server refuses to start until
# its licence (EULA) is accepted; whoever runs servers on this host accepts it
# by keeping eula=true here.
make_file "$root/Data/Templates/eula.txt" <<'EOF'
# The game server's licence (EULA) is accepted for the servers of this host.
eula=true
EOF

if [ -f "$root/Data/Templates/template.sh" ] && [ ! -x "$root/Data/Templates/template.sh" ]; then
  problem "$root/Data/Templates/template.sh is not executable, so service scripts made from it cannot run.
  Fix: chmod +x ~/Servers/Data/Templates/template.sh"
fi

# --- checks -------------------------------------------------------------------

account=$(id -un)
login_shell=$(getent passwd "$account" 2>/dev/null | cut -d: -f7)
[ -n "$login_shell" ] || login_shell=${SHELL:-}
case "$login_shell" in
  */bash) ;;
  *)
    problem "the login shell of $account is '${login_shell:-unknown}', not bash. The client's
  commands use echo -n, echo -en and echo -e, which only bash runs as meant.
  Fix (as root): chsh -s /bin/bash $account"
    login_shell=
    ;;
esac

# sshd runs each command as "SHELL -c COMMAND" without a terminal; bash then
# reads ~/.bashrc (and /etc/bash.bashrc). Anything those print ends up in the
# output the client parses. Run a command the same way and look.
if [ -n "$login_shell" ]; then
  extra=$(cd && env SHLVL=0 SSH_CLIENT='127.0.0.1 22 22' SSH_CONNECTION='127.0.0.1 22 127.0.0.1 22' \
    "$login_shell" -c ':' < /dev/null 2>&1)
  if [ -n "$extra" ]; then
    problem "a command run over SSH prints text of its own before its output:
$(printf '%s\n' "$extra" | head -n 5 | sed 's/^/    | /')
  That text would corrupt every answer the client reads. Fix: in ~/.bashrc (or
  /etc/bash.bashrc) print only in interactive shells, e.g. start ~/.bashrc with
      case \$- in *i*) ;; *) return ;; esac"
  fi
fi
if [ -f "$HOME/.ssh/rc" ]; then
  extra=$(cd && sh "$HOME/.ssh/rc" < /dev/null 2>&1)
  if [ -n "$extra" ]; then
    problem "$HOME/.ssh/rc prints text on every SSH command, which would corrupt the
  client's answers. Fix: make ~/.ssh/rc silent."
  fi
fi

# flock serialises the clients' read-change-write steps on the host; it comes
# with util-linux, the package to install for it.
missing=()
packages=()
for tool in tmux xxd zip unzip curl flock; do
  if ! command -v "$tool" > /dev/null 2>&1; then
    missing+=("$tool")
    case $tool in
      flock) packages+=(util-linux) ;;
      *) packages+=("$tool") ;;
    esac
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  problem "missing programs: ${missing[*]}.
  Fix (Debian, Ubuntu; as root): apt-get install ${packages[*]}"
fi
if ! command -v java > /dev/null 2>&1; then
  say "note: java is not installed; start.sh needs it to run a game server."
fi

if [ "$problems" -gt 0 ]; then
  say "$problems problem(s) found; the client will not work properly until they are fixed."
  exit 1
fi
say "This host is ready: $root"
exit 0
