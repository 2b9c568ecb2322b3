#!/usr/bin/env bash
# as_test_user.sh <program> [arguments...]: runs a test program as an
# ordinary user. Run as root, that is the test user nobody:nogroup with no
# other groups, through setpriv (util-linux); run as anyone else, the program
# runs as that user. Skipped (77) where setpriv is missing or the test user
# cannot reach the program.
set -u
if [ "$(id -u)" != 0 ]; then
	exec "$@"
fi
as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
if ! command -v setpriv > /dev/null; then
	echo "SKIP: no setpriv here to run the test as the test user"
	exit 77
fi
if ! "${as_user[@]}" test -x "$1"; then
	echo "SKIP: the test user cannot reach $1"
	exit 77
fi
cd /tmp || exit 1
exec "${as_user[@]}" "$@"
