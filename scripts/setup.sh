#!/usr/bin/env bash
# Installs everything Kestal needs to build, run and test on Debian 12. Idempotent; run as root.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh must run as root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev googletest
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libwebkit2gtk-4.0-37 wx3.2-i18n libgtk-3-dev
  libboost-json1.81-dev libboost-log1.81-dev libboost-locale1.81-dev
  librrd-dev rrdtool rrdcached
  libsqlite3-dev sqlite3
  libxml2-utils
  libsnmp-dev snmp snmpd snmpsim
  libcurl4-openssl-dev python3-aiosmtpd python3
  xvfb xauth imagemagick libx11-dev fonts-dejavu-core dbus-daemon trayer openbox dunst xdotool
  clang libclang-rt-14-dev
  locales
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The window takes the Russian locale where it exists (dates, the toolkit's dialogs), and the CSV
# export's tests run under it (values in the user's locale).
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi
