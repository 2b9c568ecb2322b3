#!/usr/bin/env bash
# as_test_user.sh <program> [arguments...]: runs a test program as an
# ordinary user. Run as root, that is the test user nobody:nogroup with no
# other groups, through setpriv (util-linux); run as anyone else, the program
# runs as that user. Skipped (77) where setpriv is missing.
set -u
if [ "$(id -u)" != 0 ]; then
	exec "$@"
fi
as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
if ! command -v setpriv > /dev/null; then
	echo "SKIP: no setpriv here to run the test as the test user"
	exit 77
fi
# Where the test user cannot reach the program (a checkout in root's own
# folder), root runs it without the capabilities that pass over permission
# bits, bound by them as any owner is.
if ! "${as_user[@]}" test -x "$1"; then
	as_user=(setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search,-fowner,-linux_immutable)
fi
cd /tmp || exit 1
exec "${as_user[@]}" "$@"
