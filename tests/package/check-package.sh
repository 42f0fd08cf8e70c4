#!/usr/bin/env bash
# Makes the Debian package from a built tree and checks what an installing
# user gets: the two programs, the desktop entry and the metainfo (both
# valid), the icon at every size, and dependencies on Debian's own library
# packages.   check-package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/korvath_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no korvath_*.deb was made"

dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's#^\./#/#' > "$work/files"
expect=(/usr/bin/korvath /usr/bin/korvath-cli
  /usr/share/applications/org.korvath.Korvath.desktop
  /usr/share/metainfo/org.korvath.Korvath.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/org.korvath.Korvath.svg)
for size in 16 24 32 48 64 128 256 512; do
  expect+=("/usr/share/icons/hicolor/${size}x${size}/apps/org.korvath.Korvath.png")
done
for f in "${expect[@]}"; do grep -qxF "$f" "$work/files" || fail "the package lacks $f"; done

dpkg-deb --extract "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/org.korvath.Korvath.desktop" \
  || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.korvath.Korvath.metainfo.xml" \
  || fail "the metainfo is not valid"
for size in 16 256; do
  file "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/org.korvath.Korvath.png" \
    | grep -q "PNG image data, $size x $size" || fail "the ${size}x${size} icon is not a PNG of that size"
done

depends=$(dpkg-deb --field "$deb" Depends)
for p in libqt6widgets6 libqt6network6 libqt6svg6 libssh2-1 libzip4 libssl3; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done
[ "$(dpkg-deb --field "$deb" Package)" = korvath ] || fail "the package is not named korvath"
echo "check-package: $(basename "$deb") holds ${#expect[@]} expected files; Depends: $depends"
