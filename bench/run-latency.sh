#!/usr/bin/env bash
# Runs the latency benchmarks once at 0 ms and at 25 ms each way, holding the
# shared test host's lock for the whole run (start-up resets ~/Servers):
#   KORVATH_TESTHOST_ENV=/tmp/th/env bench/run-latency.sh build/bench [--large]
# --large adds the 100 MB transfers.
set -euo pipefail
bin=${1:?usage: run-latency.sh BUILD_FOLDER [--large]}/bench
large=${2:-}
: "${KORVATH_TESTHOST_ENV:?set KORVATH_TESTHOST_ENV to the test host env file}"

run() {
  echo "== $*"
  "$bin/$1" "${@:2}"
  echo
}

exec 9>/tmp/korvath-hosttest.lock
flock 9
for delay in 0 25; do
  run bench_runner --delay "$delay"
  run bench_startup --delay "$delay" --servers 10 --rounds 3
  if [ "$delay" = 0 ]; then
    run bench_startup --delay "$delay" --servers 200 --rounds 3
  else
    run bench_startup --delay "$delay" --servers 200 --rounds 1
  fi
  sizes=(--size 10)
  if [ "$large" = --large ]; then sizes+=(--size 100); fi
  run bench_cli --delay "$delay" "${sizes[@]}"
  run bench_editor --delay "$delay"
  if [ "$large" = --large ]; then run bench_world --delay "$delay"; fi
done
