#!/usr/bin/env bash
# Runs the whole test suite of a build folder (default: build) as on a lab machine whose
# user database names the users and groups the tests run programs as: uids 1001-1003
# become alice, bob and carol, groups 5000 and 6000 lab and optics, each only where the
# machine has no name for it yet. The names are given in a private mount namespace, over
# copies of /etc/passwd and /etc/group, and so are seen by the tests alone. Needs root.
# Arguments after the build folder go to ctest (e.g. -R ConsoleSaveLock).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
[ -d "$build" ] || { echo "no build folder \"$build\"" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "only root can give the test users names" >&2; exit 2; }

if [ "${QUIVEX_NAMED_USERS_INSIDE:-}" != 1 ]; then
  exec unshare -m --propagation private env QUIVEX_NAMED_USERS_INSIDE=1 "$0" "$build" "$@"
fi

copies=$(mktemp -d)
trap 'rm -rf "$copies"' EXIT
cp /etc/passwd "$copies/passwd"
cp /etc/group "$copies/group"

# A name not yet taken: the one wished for, else it with the number.
free_name() {  # database, name, number
  if getent "$1" "$2" >/dev/null; then echo "$2$3"; else echo "$2"; fi
}
for entry in 5000:lab 6000:optics; do
  gid=${entry%%:*}
  getent group "$gid" >/dev/null && continue
  echo "$(free_name group "${entry#*:}" "$gid"):x:$gid:" >>"$copies/group"
done
for entry in 1001:alice:5000 1002:bob:5000 1003:carol:6000; do
  IFS=: read -r uid name gid <<<"$entry"
  getent passwd "$uid" >/dev/null && continue
  echo "$(free_name passwd "$name" "$uid"):x:$uid:$gid::/nonexistent:/usr/sbin/nologin" >>"$copies/passwd"
done
mount --bind "$copies/passwd" /etc/passwd
mount --bind "$copies/group" /etc/group
for id in 1001 1002 1003; do echo "uid $id: $(getent passwd "$id" | cut -d: -f1)"; done
for id in 5000 6000; do echo "gid $id: $(getent group "$id" | cut -d: -f1)"; done

# As scripts/run-tests.sh runs the suite: one X server for the whole run.
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$(($(nproc) + 2))" "$@"
