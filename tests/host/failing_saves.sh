#!/usr/bin/env bash
# failing_saves.sh <program> <script>: the writers of failing_saves.lua over
# old files on a full and on a read-only file system, each a small tmpfs
# mounted for the run (skipped, exit 77, where mounting is refused). Every
# failing writer answers false with one line naming the file and the cause;
# the old files stay whole and nothing is left beside them. Writers in place
# (a stream, the log file) say why in one line too.
set -u
program=$1
script=$2
work=$(mktemp -d)
cd "$work" || exit 1
mkdir full ro
cleanup () {
	cd /
	umount "$work/full" "$work/ro" 2> /dev/null
	rm -rf "$work"
}
trap cleanup EXIT
if ! mount -t tmpfs -o size=256k tmpfs full 2> /dev/null || ! mount -t tmpfs -o size=256k tmpfs ro 2> /dev/null; then
	echo "SKIP: no tmpfs can be mounted here (it takes root)"
	exit 77
fi
failed=0
fail () {
	echo "FAIL: $*"
	failed=1
}

files="save.bin image.png copy.bin rename.txt serial.lua export.lua grid.lua"
for disk in full ro; do
	for file in $files; do echo "old $file" > "$disk/$file"; done
	echo moved > "$disk/moving.txt"
done
head -c 65536 /dev/urandom > source.bin
head -c 1M /dev/zero > full/filler 2> /dev/null
mount -o remount,ro "$work/ro" || { echo "FAIL: cannot make the tmpfs read-only"; exit 1; }

timeout 60 "$program" "$script" > out.txt 2> err.txt || fail "exit status $?"

cat > want.txt <<-EOF
	ZLFile: cannot open 'ro/stream.bin': Read-only file system
	stream ro	false
	ZLFile: cannot write 'full/stream.bin': No space left on device
	stream full	true
	ZLFile: cannot write 'ro/log.txt': Read-only file system
	log line 1
	ZLFile: cannot write 'full/log.txt': No space left on device
	log line 2
	log line 3
EOF
for disk in full ro; do
	[ "$disk" = full ] && cause="No space left on device" || cause="Read-only file system"
	for writer in save:save.bin png:image.png copy:copy.bin rename:rename.txt serializeToFile:serial.lua exportToFile:export.lua grid:grid.lua; do
		name=${writer%%:*} file=${writer#*:}
		if [ "$name" = rename ]; then
			# a rename needs no room: on the full disk it lands whole
			if [ "$disk" = full ]; then echo "rename full	true"; continue; fi
			echo "USFileOps: cannot rename 'ro/moving.txt' to 'ro/rename.txt': $cause"
		else
			echo "ZLFile: cannot write '$disk/$file': $cause"
		fi
		echo "$name $disk	false"
	done >> want.txt
done
cmp -s want.txt out.txt || fail "the writers' lines differ:$(diff want.txt out.txt | head -c 3000)"
printf 'No display found: scripts run without a window\n' > want.txt
cmp -s want.txt err.txt || fail "standard error: $(head -c 2000 err.txt)"

for disk in full ro; do
	for file in $files; do
		[ "$disk/$file" = full/rename.txt ] && old=moved || old="old $file"
		printf '%s\n' "$old" | cmp -s - "$disk/$file" || fail "$disk/$file is no longer whole: $(stat -c %s "$disk/$file") bytes"
	done
	left=$(ls -A "$disk" | grep -vxE "$(echo $files | tr ' ' '|')|moving.txt|filler|log.txt")
	[ -z "$left" ] || fail "left in $disk: $left"
done
exit $failed
