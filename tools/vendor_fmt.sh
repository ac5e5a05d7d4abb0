#!/usr/bin/env bash
# Fetches the {fmt} headers for the Windows and web builds, which use it
# header-only (FMT_HEADER_ONLY), and writes them to third_party/fmt/include/fmt/.
# They come from Debian's libfmt-dev, the same version the native build links;
# the package is checked against the sum below, and nothing is written unless
# it matches.
#
# Usage: tools/vendor_fmt.sh        (needs apt-get and dpkg-deb; run from anywhere)
set -euo pipefail

package=libfmt-dev
version=9.1.0+ds1-2
package_sha256=c8fa00dd0269e6eda9fd06668df3d720de4b5a1f647dcd3c6e0ba63f0cbf2150
headers=(args.h chrono.h color.h compile.h core.h format-inl.h format.h os.h ostream.h printf.h ranges.h std.h xchar.h)

root=$(cd "$(dirname "$0")/.." && pwd)
target=$root/third_party/fmt
work=$(mktemp -d)
chmod 755 "$work"  # apt-get downloads as its own user
trap 'rm -rf "$work"' EXIT

(cd "$work" && apt-get download -q "$package=$version" >/dev/null)
deb=$(ls "$work"/*.deb)
actual=$(sha256sum "$deb" | cut -d' ' -f1)
[[ $actual == "$package_sha256" ]] || { echo "vendor_fmt.sh: $deb has sha256 $actual, not $package_sha256" >&2; exit 1; }
dpkg-deb -x "$deb" "$work/tree"

rm -rf "$target.partial"
mkdir -p "$target.partial/include/fmt"
for header in "${headers[@]}"; do cp "$work/tree/usr/include/fmt/$header" "$target.partial/include/fmt/"; done
cp "$work/tree/usr/share/doc/libfmt-dev/copyright" "$target.partial/LICENSE"
cat >"$target.partial/VERSION" <<END
{fmt} headers from Debian's $package $version ($(basename "$deb"), sha256 $package_sha256),
used header-only (FMT_HEADER_ONLY) by the Windows and web builds.
Made by tools/vendor_fmt.sh; {fmt} is under the MIT licence (LICENSE).
END
rm -rf "$target"
mv "$target.partial" "$target"
echo "third_party/fmt: {fmt} $version"
