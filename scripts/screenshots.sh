#!/usr/bin/env bash
# Installs what is missing, builds, and renders the application's windows into docs/screenshots/
# with factory settings in a settings folder of its own. The same tree renders the same pictures:
# the tool keeps its own clock and the fonts are fixed below.
#
# Where xvfb-run is installed the windows are shown on a virtual X display (Xvfb) and captured
# from its screen; otherwise, or with SCREENSHOTS_PLATFORM=offscreen, they draw themselves on the
# offscreen platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# The pictures' fonts: the DejaVu fonts of fonts-dejavu-core alone, whatever else the machine has
# installed (the factory font, Lucida Console, is not on Debian: its fallback is the fixed-width
# one here), with the system's rendering rules.
dejavu=/usr/share/fonts/truetype/dejavu
[[ -f $dejavu/DejaVuSansMono.ttf ]] || { echo "screenshots: fonts-dejavu-core is missing" >&2; exit 1; }
cat >"$home/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
  <dir>$dejavu</dir>
  <cachedir>$home/fontconfig-cache</cachedir>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
</fontconfig>
EOF
export FONTCONFIG_FILE="$home/fonts.conf"
platform=${SCREENSHOTS_PLATFORM:-}
if [[ -z $platform ]]; then
    if command -v xvfb-run >/dev/null; then platform=xvfb; else platform=offscreen; fi
fi
# The tool renders the windows; the dialogs' tests render theirs (Find, Paste Special, About and
# the two preferences pages) when PATTWICK_SCREENSHOT_DIR names the folder. One script for both
# platforms, run inside xvfb-run on Xvfb.
cat >"$home/render.sh" <<EOF
set -euo pipefail
"$build/screenshots" "$root/docs/screenshots"
for test in DialogScreenshots_test:'DialogScreenshots.*' Wnd_Preferences_test:PrefsTest.Screenshots; do
    program="$build/\${test%%:*}"
    [[ -x \$program ]] || { echo "screenshots: \$program is not built (PATTWICK_TEST_FILTER?)" >&2; exit 1; }
    PATTWICK_SCREENSHOT_DIR="$root/docs/screenshots" "\$program" --gtest_filter="\${test#*:}" --gtest_brief=1
done
EOF
case $platform in
xvfb)
    echo "Rendering on a virtual X display (Xvfb)"
    QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        bash "$home/render.sh"
    ;;
offscreen)
    echo "Rendering on the offscreen platform"
    QT_QPA_PLATFORM=offscreen bash "$home/render.sh"
    ;;
*)
    echo "SCREENSHOTS_PLATFORM must be xvfb or offscreen" >&2
    exit 2
    ;;
esac
