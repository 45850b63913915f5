#!/bin/sh
# Runs the keyring tests of the Persistence test binary against a throw-away Secret Service: a private
# D-Bus session and a gnome-keyring unlocked with a throw-away password, in a temporary home, so the
# keyring of whoever runs the tests is never touched. With "empty" the bus has no keyring at all.
# Usage: run-keychain-tests.sh <PersistenceTests> keyring|empty
set -u
binary=$1
mode=${2:-keyring}
config="$(cd "$(dirname "$0")" && pwd)/test-session-bus.conf"
if [ "$mode" = empty ]; then
    filter='KeychainStoreWithoutService.*'
else
    filter='KeychainStore.*'
fi

unavailable() {
    ORVEK_TEST_KEYRING_UNAVAILABLE="$1" "$binary" --gtest_filter="$filter"
    exit $?
}

command -v dbus-run-session >/dev/null 2>&1 || unavailable "dbus-run-session is not installed (Debian package dbus)"

home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" "$home/data" "$home/config" && chmod 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL ORVEK_TEST_KEYRING ORVEK_TEST_EMPTY_BUS

dbus-run-session --config-file="$config" -- true >/dev/null 2>&1 ||
    unavailable "no D-Bus session could be started"

if [ "$mode" = empty ]; then
    ORVEK_TEST_EMPTY_BUS=1 dbus-run-session --config-file="$config" -- "$binary" --gtest_filter="$filter"
    exit $?
fi

command -v gnome-keyring-daemon >/dev/null 2>&1 ||
    unavailable "gnome-keyring-daemon is not installed (Debian package gnome-keyring)"

dbus-run-session --config-file="$config" -- sh -c '
    # --unlock creates the login keyring with this password when there is none, and makes it the default.
    printf "%s" "throw-away-$$" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || {
        ORVEK_TEST_KEYRING_UNAVAILABLE="gnome-keyring-daemon did not start" exec "$1" --gtest_filter="$2"
    }
    # The daemon may answer before it owns its bus name or has made the default collection: wait for
    # the alias, so the first test does not meet a half-started service.
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
            org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null |
            grep -q "object path \"/org/freedesktop/secrets/collection/"; do
        tries=$((tries + 1))
        [ "$tries" -ge 200 ] && break
        sleep 0.05
    done
    # The daemon leaves with the bus when this session ends.
    ORVEK_TEST_KEYRING=1 exec "$1" --gtest_filter="$2"
' sh "$binary" "$filter"
