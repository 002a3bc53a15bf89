#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt, and those named as arguments, that are not
# installed yet. When another package manager holds the lock (the system's own updater at first
# boot), it waits for it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
missing=()
while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done < <(cat "$here/packages.txt"; printf '%s\n' "$@")
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    wait_lock=(-o DPkg::Lock::Timeout="${APT_LOCK_TIMEOUT:-900}")
    $sudo apt-get "${wait_lock[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
