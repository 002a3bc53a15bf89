#!/usr/bin/env bash
# Removes what `cmake --install` put in place, as its manifest lists it (default:
# build/install_manifest.txt), refreshes the desktop's caches of the prefix, and removes those caches
# and the folders the install made where nothing else of the prefix needs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
manifest=${1:-${BUILD_DIR:-$root/build}/install_manifest.txt}
if [[ ! -f "$manifest" ]]; then
    echo "uninstall: no install manifest at $manifest (it is written by cmake --install)" >&2
    exit 1
fi

mapfile -t files < "$manifest"
share=""
for f in "${files[@]}"; do
    [[ "$f" == */applications/pattwick.desktop ]] && share=${f%/applications/pattwick.desktop}
done
for f in "${files[@]}"; do
    [[ -n "$f" ]] && rm -f -- "$f"
done

if [[ -n "$share" ]]; then
    # Everything in mime/ but packages/ is compiled from packages/: with none left it all goes.
    if [[ -d "$share/mime" ]]; then
        if [[ -z "$(ls -A "$share/mime/packages" 2>/dev/null)" ]]; then
            rm -rf -- "$share/mime"
        elif command -v update-mime-database >/dev/null; then
            update-mime-database "$share/mime"
        fi
    fi
    # The menu cache is compiled from the entries; with none left it goes too.
    if [[ -d "$share/applications" ]]; then
        if [[ -z "$(find "$share/applications" -name '*.desktop' -print -quit)" ]]; then
            rm -f -- "$share/applications/mimeinfo.cache"
        elif command -v update-desktop-database >/dev/null; then
            update-desktop-database -q "$share/applications"
        fi
    fi
    if [[ -f "$share/icons/hicolor/icon-theme.cache" ]] && command -v gtk-update-icon-cache >/dev/null; then
        gtk-update-icon-cache -q -t "$share/icons/hicolor" || true
    fi
fi

# The folders the install made, from the deepest up while they are empty, short of the prefix's
# own bin, lib and share.
prefix=${share:+$(dirname -- "$share")}
for f in "${files[@]}"; do
    dir=$(dirname -- "$f")
    while [[ -d "$dir" && "$dir" != "/" && "$dir" != "$prefix" && "$dir" != "$prefix/bin" &&
             "$dir" != "$prefix/lib" && "$dir" != "$share" ]] && rmdir -- "$dir" 2>/dev/null; do
        dir=$(dirname -- "$dir")
    done
done
