#!/bin/sh
# Regenerates the pictures in docs/screenshots from the real program.
#   tools/screenshot/make_screenshots.sh [build directory, default build]
# PNG files are written beside the SVG files when rsvg-convert or ImageMagick is installed.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out="$root/docs/screenshots"

cmake --build "$build" --target screenshot
tool="$build/tools/screenshot"
mkdir -p "$out"

png=""
if command -v rsvg-convert >/dev/null 2>&1 || convert -version >/dev/null 2>&1; then
    png="--png"
fi

# The first key of each list leaves the opening screen.
"$tool" --keys "x" --out "$out/main_menu.svg" $png
"$tool" --keys "x A" --out "$out/general_information.svg" $png
"$tool" --keys "x J Y Tennant Tab Marlowe Tab 12 Space Harbour Space Lane Tab Portland" --out "$out/application_page_1.svg" $png
if ls "$root/examples" | grep -qi '^quorlist\.[0-9]'; then
    "$tool" --keys "x F" --dir "$root/examples" --out "$out/nodelist_browser.svg" $png
else
    echo "make_screenshots: no QUORLIST file in examples; the nodelist browser picture is left out" >&2
fi
echo "Pictures written to $out"
