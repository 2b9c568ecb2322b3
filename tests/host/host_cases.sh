#!/usr/bin/env bash
# Runs one start-up case of a host program in a fresh temporary folder:
# host_cases.sh <program> <case>. Every case but with_display runs with no
# display. Fails with the differences found; answers 77 (skipped) when
# with_display finds no display.
set -u
program=$1
name=$2
flavour=$(basename "$program")
readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
work=$(pwd -P)
if [ "$name" = with_display ]; then
	[ -n "${DISPLAY:-}" ] || exit 77
else
	unset DISPLAY
fi

NO_DISPLAY="No display found: scripts run without a window"
NOTHING_NAMED="No script and no -s text in the arguments: nothing to run"
failed=0

fail () {
	echo "FAIL: $*"
	failed=1
}

# run <arguments...>: standard output in out.txt, standard error in err.txt;
# a program that has not ended within a minute is stopped (exit status 124)
run () {
	timeout 60 "$program" "$@" > "$work/out.txt" 2> "$work/err.txt"
	local status=$?
	[ "$status" -eq 0 ] || fail "exit status $status"
}

# The whole standard output, one argument per line.
expect_out () {
	if [ "$#" -eq 0 ]; then : > "$work/want.txt"; else printf '%s\n' "$@" > "$work/want.txt"; fi
	cmp -s "$work/want.txt" "$work/out.txt" || fail "standard output differs:$(diff "$work/want.txt" "$work/out.txt" | head -c 2000)"
}

# The whole standard error after the no-display notice, taken as it stands (no newline added).
expect_err () {
	printf '%s\n%s' "$NO_DISPLAY" "${1-}" > "$work/want.txt"
	cmp -s "$work/want.txt" "$work/err.txt" || fail "standard error differs: $(head -c 2000 "$work/err.txt")"
}

has_line () {
	grep -qxF -- "$1" "$work/out.txt" || fail "no output line: $1"
}

lacks () {
	! grep -qF -- "$1" "$work/out.txt" || fail "unexpected output: $1"
}

marker () {
	mkdir -p "$(dirname "$1")"
	printf 'print ( "%s" )\n' "$2" > "$1"
}

case "$name" in

cwd_missing)
	run --cwd nowhere
	expect_out
	expect_err "$NOTHING_NAMED"$'\n'"--cwd: directory nowhere does not exist"
	run --cwd
	expect_err "$NOTHING_NAMED"$'\n'
	;;

empty_argument)
	run ""
	expect_out "Couldn't find script: "
	expect_err
	;;

string_option)
	run -s 'print ( "from text" )' -s
	expect_out "from text"
	expect_err
	;;

string_takes_option_value)
	marker marker.lua "marker ran"
	run -s -e marker.lua
	has_line "-- [string \"-e\"]:1: unexpected symbol near '-'"
	has_line "marker ran"
	expect_err
	;;

options_are_case_sensitive)
	mkdir sub
	run -S 'print ( 1 )' --CWD sub -E --Debug
	expect_out "Couldn't find script: print ( 1 )" "-- cannot read sub: Is a directory" "cannot read sub: Is a directory" \
		"stack traceback:"
	expect_err $'Unknown option -S is ignored\nUnknown option --CWD is ignored\nUnknown option -E is ignored\nUnknown option --Debug is ignored\n'
	run -p
	expect_err "$NOTHING_NAMED"$'\n'
	;;

cwd_splits_scripts)
	marker first.lua "old folder"
	marker sub/second.lua "new folder"
	run first.lua --cwd sub second.lua first.lua
	expect_out "old folder" "new folder" "Couldn't find script: first.lua"
	expect_err
	;;

default_archive)
	marker pack/Scripts/config.lua "config from archive"
	marker pack/Scripts/main.lua "main from archive"
	( cd pack && cmake -E tar cf ../data.pck --format=zip Scripts ) || fail "cannot make the archive"
	rm -rf pack
	run
	expect_out "config from archive" "main from archive"
	expect_err
	;;

default_archive_from_python)
	# the README's packing command deflates every file, small ones too: this
	# config.lua deflates to exactly its own size
	mkdir -p pack/Scripts
	printf 'print ( "config from archive xxxx" )\n' > pack/Scripts/config.lua
	marker pack/Scripts/main.lua "main from archive"
	( cd pack && python3 -m zipfile -c ../data.pck * ) || fail "cannot make the archive"
	python3 -c 'import sys, zipfile
entry = zipfile.ZipFile ( "data.pck" ).getinfo ( "Scripts/config.lua" )
sys.exit ( entry.compress_type != zipfile.ZIP_DEFLATED or entry.compress_size != entry.file_size )' \
		|| fail "config.lua is not deflated to its own size"
	rm -rf pack
	run
	expect_out "config from archive xxxx" "main from archive"
	expect_err
	;;

default_folder)
	marker Data/Scripts/config.lua "config from folder"
	marker Data/Scripts/main.lua "main from folder"
	run
	expect_out "config from folder" "main from folder"
	expect_err
	;;

default_folder_up)
	marker Data/Scripts/config.lua "config from two folders up"
	printf 'print ( lfs.currentdir ())\n' > Data/Scripts/main.lua
	mkdir -p game/bin
	cd game/bin || exit 1
	run
	expect_out "config from two folders up" "$work"
	expect_err
	;;

default_bad_archive)
	echo "not an archive" > data.pck
	run
	expect_out "ZLZipArchive: cannot read '$work/data.pck': no end record" \
		"Couldn't find script: Data/Scripts/config.lua" "Couldn't find script: Data/Scripts/main.lua"
	expect_err
	;;

default_pipe_archive)
	mkfifo data.pck
	run
	expect_out "ZLZipArchive: cannot read '$work/data.pck': not a regular file" \
		"Couldn't find script: Data/Scripts/config.lua" "Couldn't find script: Data/Scripts/main.lua"
	expect_err
	;;

default_special_archive)
	# a data.pck that is there but cannot be read names itself and the cause:
	# a socket as the archive reader says of a named pipe, a link that loops or
	# leads nowhere as the file layer says, where "nothing to run" would deny it
	# is there; beside Data/ such a link is passed over as before
	python3 -c "import socket; socket.socket ( socket.AF_UNIX ).bind ( 'data.pck' )" || fail "cannot make a socket"
	run
	expect_out "ZLZipArchive: cannot read '$work/data.pck': not a regular file" \
		"Couldn't find script: Data/Scripts/config.lua" "Couldn't find script: Data/Scripts/main.lua"
	expect_err
	rm data.pck
	for link in "data.pck:Too many levels of symbolic links" "nowhere:No such file or directory"; do
		ln -sfn "${link%%:*}" data.pck
		run
		expect_out "ZLFile: cannot open 'data.pck': ${link#*:}"
		expect_err
	done
	marker Data/Scripts/main.lua "main from folder"
	run
	expect_out "Couldn't find script: Data/Scripts/config.lua" "main from folder"
	expect_err
	;;

special_files)
	mkfifo pipe
	cat > files.lua <<-'EOF'
		print ( "mount pipe", KGEFileSystem.mountVirtualDirectory ( "m", "pipe" ))
		print ( "copy pipe", KGEFileSystem.copy ( "pipe", "out/pipe" ))
		print ( "copy zero", KGEFileSystem.copy ( "/dev/zero", "out/zero" ))
		print ( "written", KGEFileSystem.checkPathExists ( "out" ), KGEFileSystem.checkPathExists ( "m" ))
	EOF
	run files.lua
	expect_out "ZLZipArchive: cannot read '$work/pipe': not a regular file" $'mount pipe\tfalse' \
		"ZLFile: cannot open 'pipe': not a regular file" $'copy pipe\tfalse' \
		"ZLFile: cannot open '/dev/zero': not a regular file" $'copy zero\tfalse' $'written\tfalse\tfalse'
	expect_err
	;;

saves_over_special_files)
	# every writer refuses a named pipe, a socket or a device with one line and
	# leaves it as it is; through a link it replaces the file the link names,
	# in that file's folder, and the link stays a link
	mkfifo k_fifo
	python3 -c "import socket; socket.socket ( socket.AF_UNIX ).bind ( 'k_sock' )" || fail "cannot make a socket"
	specials="k_fifo k_sock" kinds="fifo,socket,"
	if mknod k_dev c 1 3 2> /dev/null; then
		specials="$specials k_dev" kinds="${kinds}character special file,"
	else
		echo "no device node can be made here: its row is skipped"
	fi
	mkdir saves
	echo old > saves/target
	ln -s saves/target k_link
	echo source > source.txt
	cat > saves.lua <<-EOF
		local image = KGEImage.new ()
		image:init ( 2, 2 )
		local function put ( name, text ) local file = io.open ( name, "w" ) file:write ( text ) file:close () end
		local writers = {
			{ "save", function ( name ) local buffer = KGEDataBuffer.new () buffer:setString ( "saved" ) return buffer:save ( name ) end },
			{ "png", function ( name ) return image:writePNG ( name ) end },
			{ "copy", function ( name ) return KGEFileSystem.copy ( "source.txt", name ) end },
			{ "rename", function ( name ) put ( "moving.txt", "moved" ) return KGEFileSystem.rename ( "moving.txt", name ) end },
			{ "serial", function ( name ) local serializer = KGESerializer.new () serializer:serialize ({ 1 }) return serializer:exportToFile ( name ) end },
			{ "log", function ( name ) KGELogMgr.openFile ( name ) KGELogMgr.log ( "logged" ) KGELogMgr.closeFile () end },
		}
		for _, writer in ipairs ( writers ) do
			for name in ( "$specials" ):gmatch ( "%S+" ) do print ( writer [ 1 ] .. " " .. name, writer [ 2 ]( name )) end
			local result = writer [ 2 ]( "k_link" )
			local file = io.open ( "saves/target", "rb" )
			print ( writer [ 1 ] .. " k_link", result, lfs.symlinkattributes ( "k_link", "mode" ), ( file:read ( "*a" ):sub ( 1, 6 ):gsub ( "%W", "" )))
			file:close ()
		end
	EOF
	timeout 60 "$program" saves.lua > out.txt 2> err.txt || fail "exit status $?"
	: > want.txt
	for writer in save png copy rename serial log; do
		for name in $specials; do
			echo "ZLFile: cannot write '$name': not a regular file" >> want.txt
			[ "$writer" = log ] && echo "logged" >> want.txt
			case "$writer" in log) echo "$writer $name";; *) echo "$writer $name	false";; esac >> want.txt
		done
	done
	echo "logged" >> want.txt   # the log written through the link is shown too
	grep -v ' k_link' out.txt > got.txt
	cmp -s want.txt got.txt || fail "refusals differ:$(diff want.txt got.txt | head -c 2000)"
	printf '%s\n' "save k_link	true	link	saved" "png k_link	true	link	PNG" "copy k_link	true	link	source" \
		"rename k_link	true	link	moved" "serial k_link	true	link	KGE" "log k_link	nil	link	logged" > want.txt
	cmp -s want.txt <(grep " k_link" out.txt) || fail "writes through the link differ:$(diff want.txt <(grep " k_link" out.txt) | head -c 2000)"
	[ "$(stat -c %F $specials | tr '\n' ,)" = "$kinds" ] || fail "a special file was replaced: $(stat -c '%n %F' $specials)"
	[ "$(ls saves)" = target ] || fail "left in the target's folder: $(ls saves)"
	[ "$(ls | grep -c saving)" = 0 ] || fail "left in the game's folder: $(ls)"
	expect_err
	;;

default_nothing)
	run
	expect_out
	expect_err "No data.pck, Data/ or ../../Data/ in $work/: nothing to run"$'\n'
	;;

nothing_named)
	# arguments that name no script and no "-s" text run nothing, and say so
	# (the development build still announces a named debugger)
	mkdir sub
	for arguments in "--debug name" "-e --cwd sub" "--debug -s" "-s"; do
		# shellcheck disable=SC2086
		run $arguments
		expect_out
		expect_err "$NOTHING_NAMED"$'\n'
	done
	;;

default_pipe_main)
	# a main.lua that is a named pipe is refused at once as no regular file,
	# reported as a script that does not compile, and the start goes on
	marker Data/Scripts/config.lua "config ran"
	mkfifo Data/Scripts/main.lua
	refused="cannot open Data/Scripts/main.lua: not a regular file"
	run
	expect_out "config ran" "-- $refused" "$refused" "stack traceback:"
	expect_err
	run Data/Scripts/main.lua Data/Scripts/config.lua
	expect_out "-- $refused" "$refused" "stack traceback:" "config ran"
	expect_err
	;;

default_folder_main)
	# a main.lua that is a folder is refused as dofile refuses it, as a script
	# that does not compile, and the start goes on
	marker Data/Scripts/config.lua "config ran"
	marker Data/Scripts/main.lua/inside.lua "inside ran"
	refused="cannot read Data/Scripts/main.lua: Is a directory"
	run
	expect_out "config ran" "-- $refused" "$refused" "stack traceback:"
	expect_err
	# packed, the folder opens nothing: it is said to be one all the same
	( cd Data && cmake -E tar cf ../data.pck --format=zip Scripts ) || fail "cannot make the archive"
	rm -rf Data
	refused="cannot open Data/Scripts/main.lua: Is a directory"
	run
	expect_out "config ran" "-- $refused" "$refused" "stack traceback:"
	expect_err
	;;

file_stream_special_files)
	# a stream opened on what is there but is no file says so in one line,
	# naming it, in every mode, the modes that create a missing file too; a
	# missing file stays quiet in the modes that open an existing one, as it
	# does for every loader, and nothing is changed
	mkfifo k_fifo
	python3 -c "import socket; socket.socket ( socket.AF_UNIX ).bind ( 'k_sock' )" || fail "cannot make a socket"
	mkdir k_dir
	ln -s k_loop k_loop
	ln -s nowhere k_dangling
	cat > streams.lua <<-'EOF'
		for name in ( "k_sock k_dir k_loop k_dangling k_fifo k_missing" ):gmatch ( "%S+" ) do
			local modes = { "READ", "READ_WRITE", "WRITE", "READ_WRITE_AFFIRM", "READ_WRITE_NEW" }
			for m = 1, name == "k_missing" and 3 or #modes do
				local mode = modes [ m ]
				local stream = KGEFileStream.new ()
				print ( name .. " " .. mode, stream:open ( name, KGEFileStream [ mode ]), stream:read ( 1 ), stream:getLength ())
			end
		end
	EOF
	run streams.lua
	: > want.txt
	for row in "k_sock:not a regular file" "k_dir:not a regular file" "k_loop:Too many levels of symbolic links" \
		"k_dangling:No such file or directory" "k_fifo:not a regular file" "k_missing:"; do
		modes="READ READ_WRITE WRITE"
		[ "${row%%:*}" = k_missing ] || modes="$modes READ_WRITE_AFFIRM READ_WRITE_NEW"
		for mode in $modes; do
			[ -n "${row#*:}" ] && echo "ZLFile: cannot open '${row%%:*}': ${row#*:}" >> want.txt
			printf '%s %s\tfalse\tnil\t0\n' "${row%%:*}" "$mode" >> want.txt
		done
	done
	cmp -s want.txt out.txt || fail "streams differ:$(diff want.txt out.txt | head -c 2000)"
	[ "$(stat -c %F k_fifo k_sock k_dir | tr '\n' ,)" = "fifo,socket,directory," ] || fail "a special file was changed"
	[ "$(readlink k_loop) $(readlink k_dangling)" = "k_loop nowhere" ] || fail "a link was changed"
	[ ! -e k_missing ] && [ ! -e nowhere ] || fail "a file was made: $(ls)"
	expect_err
	;;

munged_files_from_the_cache)
	# a file that is only where the path remap hook points (game/_cache/ for
	# game/munged/, the original missing) is read by a stream, a data buffer
	# and an image as io.open reads it, and nothing is made at the name given
	mkdir -p game/_cache
	printf 'cached text' > game/_cache/a.txt
	cat > munged.lua <<-'EOF'
		local image = KGEImage.new ()
		image:init ( 2, 3 )
		image:writePNG ( "game/_cache/p.png" )
		local stream = KGEFileStream.new ()
		print ( "stream", stream:open ( "game/munged/a.txt" ), stream:getLength (), stream:read ())
		local buffer = KGEDataBuffer.new ()
		print ( "buffer", buffer:load ( "game/munged/a.txt" ), buffer:getString ())
		local loaded = KGEImage.new ()
		loaded:load ( "game/munged/p.png" )
		print ( "image", loaded:getSize ())
		print ( "io.open", io.open ( "game/munged/a.txt" ):read ( "*a" ))
	EOF
	run munged.lua
	expect_out $'stream\ttrue\t11\tcached text\t11' $'buffer\ttrue\tcached text' $'image\t2\t3' $'io.open\tcached text'
	[ ! -e game/munged ] || fail "game/munged was made"
	expect_err
	;;

memory_leaks_dump)
	# this build tracks no memory: the dump says it writes nothing
	run -s 'KGESim.dumpMemoryLeaks ( "leaks.txt" ) print ( "went on" )'
	expect_out "KGESim.dumpMemoryLeaks: this build tracks no memory; 'leaks.txt' is not written" "went on"
	[ ! -e leaks.txt ] || fail "leaks.txt was written"
	expect_err
	;;

exit_during_background_load)
	# the game ends while the IO thread still reads a large file: the publishing
	# task it queues as it finishes is dropped, and nothing asserts. The game
	# ends at once, so 20 MB is still being read then; a larger file only makes
	# the ten runs outlast the test's time on a loaded machine.
	printf 'QNRigData.new ():loadAsync ( "big.rig" )\nKGESim.exit ()\n' > exit.lua
	truncate -s 20000000 big.rig
	for i in 1 2 3 4 5 6 7 8 9 10; do
		run exit.lua
		expect_out
		expect_err
	done
	;;

readme_packing)
	# the README's packing lines, as they stand there, pack a game and run it
	# from its own folder; the game folder holds no data.pck
	recipe=$(awk '/^### Packing a game/ { inside = 1; next } /^##/ { inside = 0 } inside && /^    / { print substr ( $0, 5 ) }' "$readme")
	[ -n "$recipe" ] || fail "no packing lines in $readme"
	mkdir -p build
	ln -s "$program" build/kavogame
	marker MyGame/Data/Scripts/config.lua "packed config"
	marker MyGame/Data/Scripts/main.lua "packed main"
	( bash -e -c "$recipe" ) > out.txt 2> err.txt || fail "the recipe failed: $recipe"
	expect_out "packed config" "packed main"
	expect_err
	[ ! -e MyGame/data.pck ] || fail "the recipe left data.pck in the game folder"
	;;

failing_script_goes_on)
	printf 'local function explode ()\n\terror ( "boom" )\nend\nexplode ()\n' > bad.lua
	marker good.lua "next script ran"
	run bad.lua good.lua
	if [ "$flavour" = kavogame ]; then
		# the release build's default report: the message, then the Lua stack traceback
		has_line "bad.lua:2: boom"
		has_line "stack traceback:"
		grep -q "bad.lua:4" "$work/out.txt" || fail "the traceback does not reach the calling line"
	fi
	[ "$(tail -n 1 "$work/out.txt")" = "next script ran" ] || fail "the next script did not run last"
	expect_err
	;;

compile_error)
	# a script that does not compile: its error after "-- ", then the error
	# report, whose stack traceback is empty (no Lua function ran)
	printf 'x = = 1\n' > broken.lua
	run broken.lua
	expect_out "-- broken.lua:1: unexpected symbol near '='" "broken.lua:1: unexpected symbol near '='" "stack traceback:"
	expect_err
	;;

memory_error)
	# errors LuaJIT raises without calling the handler: the memory errors of a
	# main chunk and of a -s text are each one line naming the chunk, with
	# the (empty) stack traceback; the next script runs
	printf 'print ( "before" )\nlocal s = string.rep ( "xxx", 2 ^ 30 )\nprint ( "after" )\n' > rep.lua
	marker next.lua "next script ran"
	run rep.lua -s 'string.rep ( "xxx", 2 ^ 30 )' next.lua
	expect_out "before" "rep.lua: not enough memory" "stack traceback:" \
		'[string "string.rep ( "xxx", 2 ^ 30 )"]: not enough memory' "stack traceback:" "next script ran"
	expect_err
	;;

memory_exhaustion)
	# a script that fills the address space it is given dies of it in one
	# line, and its garbage is collected before the next script runs. A
	# sanitizer's shadow memory does not fit under the limit: skipped there.
	printf 'local t = {} while true do t [ #t + 1 ] = { 1, 2, 3 } end\n' > fill.lua
	( ulimit -v 1048576; exec timeout 120 "$program" fill.lua fill.lua -s 'print ( "still running" )' \
		> "$work/out.txt" 2> "$work/err.txt" )
	status=$?
	! grep -q "Sanitizer" "$work/err.txt" || exit 77
	[ "$status" -eq 0 ] || fail "exit status $status"
	expect_out "fill.lua: not enough memory" "stack traceback:" "fill.lua: not enough memory" "stack traceback:" \
		"still running"
	# the development build's debugger, started after the scripts, may find
	# no memory left and say so
	[ "$flavour" = kavogame_dev ] || expect_err
	;;

memory_exhaustion_sanitizer)
	# the sanitizer's allocator refusing every block while the process holds
	# more than its limit: the text that fills memory is reported in one
	# line; its leak is a global chain, held, that freed no block as it grew,
	# so nothing the allocator can give back brings the process under its
	# limit again, and the game ends with its line and status 3; the next
	# text never runs. (A leak the text drops may be given back before the
	# end is decided, and the game then rightly goes on.) Only a sanitizer's
	# build has that allocator: skipped elsewhere.
	ldd "$program" | grep -q libasan || exit 77
	ASAN_OPTIONS="allocator_may_return_null=1:soft_rss_limit_mb=1024:detect_leaks=0" timeout 300 "$program" \
		-s 'while true do leak = { leak, 1, 2, 3 } end' -s 'print ( "next" )' \
		> "$work/out.txt" 2> "$work/err.txt"
	status=$?
	[ "$status" -eq 3 ] || fail "exit status $status"
	expect_out '[string "while true do leak = { leak, 1, 2, 3 } end"]: not enough memory' "stack traceback:" \
		"Memory ran out: the game ends"
	! grep -v "soft rss limit exhausted" "$work/err.txt" | grep -qvxF "$NO_DISPLAY" ||
		fail "standard error: $(head -c 2000 "$work/err.txt")"
	;;

lfs_follows_cwd)
	mkdir sub
	run --cwd sub -s 'print ( lfs.currentdir ())'
	expect_out "$work/sub"
	expect_err
	;;

missing_and_folder_scripts)
	mkdir folder
	ln -s nowhere dangling.lua
	run missing.lua folder dangling.lua -s 'print ( "still running" )'
	# a folder is there, so it is refused as dofile refuses it, with the cause
	expect_out "Couldn't find script: missing.lua" "-- cannot read folder: Is a directory" \
		"cannot read folder: Is a directory" "stack traceback:" "Couldn't find script: dangling.lua" "still running"
	expect_err
	;;

long_arguments)
	# a script name too long for the asset path redirect is reported by it,
	# as the failed assertion "0" (its source line aside), and looked for as
	# it is named
	long=$(head -c 100000 /dev/zero | tr '\0' 'x')
	run "$long" --cwd "$long" -s "print ( #'$long' )"
	expect_out "Couldn't find script: $long" "100000"
	sed -i 's/^\(File\|Line\): .*/\1: -/' "$work/err.txt"
	expect_err $'Assertion failed!\n\nFile: -\nLine: -\n\nExpression: 0\n'"--cwd: directory $long does not exist"
	;;

scripts_at_exit)
	# os.exit tears the context down from an exit handler: a finalize listener
	# still makes objects and calls their methods then
	run -s 'KGESim.setListener ( KGESim.EVENT_FINALIZE, function () local t = KGETransform.new () t:setLoc ( 1, 2 ) print ( t:getClassName ()) end )
		os.exit ( 0 )'
	expect_out "KGETransform"
	expect_err
	;;

objects_alive_at_exit)
	# an object of every class still alive when the exit handler closes the
	# context, after the statics made since the handler was registered went
	# (classes made only by the engine refuse "new" with a report)
	run -s 'alive = {}
		for name, class in pairs ( _G ) do
			if type ( name ) == "string" and ( name:match ( "^KGE" ) or name:match ( "^QN" )) and type ( class ) == "table" then
				local ok, object = pcall ( function () return class.new () end )
				if ok then alive [ name ] = object end
			end
		end
		print ( alive.KGEFrameBuffer:getClassName ())'
	has_line "KGEFrameBuffer"
	expect_err
	;;

finalizers_at_exit)
	# finalizers that fail in the program's last collections are reported as
	# the others are: garbage left for the runtime's last collection and
	# values still held when the VM closes, raw finalizers and guarded ones,
	# at a script's end, at os.exit and at KGESim.exit
	for ending in "" "os.exit ( 0 )" "KGESim.exit ()"; do
		run -s "collectgarbage ( 'stop' ) kept = {}
			for i = 1, 2 do
				local raw, guarded = newproxy ( true ), newproxy ( true )
				rawset ( getmetatable ( raw ), '__gc', function () error ( 'raw ' .. i, 0 ) end )
				getmetatable ( guarded ).__gc = function () error ( 'guarded ' .. i, 0 ) end
				kept [ i ] = i == 1 and raw or guarded
			end
			$ending"
		grep "error in a finalizer" "$work/out.txt" | sort > "$work/got.txt"
		printf 'KGELuaRuntime: error in a finalizer: %s\n' "guarded 1" "guarded 2" "raw 1" "raw 2" > "$work/want.txt"
		cmp -s "$work/want.txt" "$work/got.txt" || fail "ending \"$ending\": $(cat "$work/out.txt")"
		expect_err
	done
	;;

debug_option)
	marker marker.lua "marker ran"
	if [ "$flavour" = kavogame ]; then
		# the development build holds a named start for a front end (tests/debugger)
		run --debug name marker.lua --debug
		expect_out "marker ran"
		expect_err
		run --debug --cwd marker.lua
		expect_out "marker ran"
		expect_err
	else
		run marker.lua --debug
		expect_out "marker ran"
		expect_err
	fi
	;;

output_shows_at_once)
	# the first line is read from the pipe while the game still runs
	printf 'print ( "first line" )\nwhile not io.open ( "go" ) do end\nprint ( "last line" )\n' > wait.lua
	mkfifo pipe
	timeout 60 "$program" wait.lua > pipe 2> err.txt &
	game=$!
	exec 3< pipe
	IFS= read -r -t 20 first <&3 || first="(nothing)"
	[ "$first" = "first line" ] || fail "while the game ran its output read: $first"
	touch go
	IFS= read -r -t 20 last <&3 || last="(nothing)"
	[ "$last" = "last line" ] || fail "the game's last line read: $last"
	wait "$game" || fail "exit status $?"
	expect_err
	;;

rare_libraries_load_on_use)
	# libcurl (with its TLS and name-service chain) and libsndfile are mapped
	# only when something first uses them; the curl module works then
	run -s 'local function mapped ( name )
			for line in io.lines ( "/proc/self/maps" ) do
				if line:find ( name, 1, true ) then return "mapped" end
			end
			return "not mapped"
		end
		print ( "curl " .. mapped ( "libcurl" ), "sndfile " .. mapped ( "libsndfile" ))
		local version = curl.version ()
		print ( "curl " .. mapped ( "libcurl" ), version:match ( "^libcurl/" ) ~= nil )
		print ( "escaped " .. curl.escape ( "a b&c" ))'
	expect_out "curl not mapped	sndfile not mapped" "curl mapped	true" "escaped a%20b%26c"
	expect_err
	;;

jit_modules)
	# LuaJIT's own Lua modules answer from any folder with no Lua folder on
	# the machine: jit.v and jit.dump report a trace (jit.dump with its
	# machine code), jit.p its samples, jit.bc a function's bytecode
	cat > modules.lua <<-'EOF'
		local function hot ( n ) local s = 0 for i = 1, n do s = s + i % 7 end return s end
		local v = require ( "jit.v" )
		v.start ( "v.txt" )
		hot ( 1000 )
		v.off ()
		local dump = require ( "jit.dump" )
		jit.flush ()
		dump.on ( "tbim", "dump.txt" )
		hot ( 1000 )
		dump.off ()
		local p = require ( "jit.p" )
		p.start ( "f", "p.txt" )
		local start = os.clock ()
		while os.clock () - start < 0.2 do hot ( 1000 ) end
		p.stop ()
		local out = io.open ( "bc.txt", "w" )
		require ( "jit.bc" ).dump ( hot, out )
		out:close ()
	EOF
	run modules.lua
	expect_out
	expect_err
	grep -qsE "^\[TRACE +[0-9]+ modules.lua:1 loop\]$" v.txt || fail "jit.v: $(head -c 500 v.txt)"
	grep -qsE "^---- TRACE [0-9]+ mcode" dump.txt || fail "jit.dump: $(head -c 500 dump.txt)"
	grep -qs "^[0-9]*%  hot$" p.txt || fail "jit.p: $(head -c 500 p.txt)"
	grep -qs "^-- BYTECODE -- modules.lua:1-1$" bc.txt || fail "jit.bc: $(head -c 500 bc.txt)"
	;;

game_modules)
	# a game's own modules are named by their path from the folder that holds
	# Data/ or data.pck, loose and packed alike
	mkdir -p pack/Scripts
	printf 'return { name = "util" }\n' > pack/Scripts/util.lua
	printf 'print ( require ( "Data.Scripts.util" ).name, pcall ( require, "util" ))\n' > pack/Scripts/main.lua
	: > pack/Scripts/config.lua
	( cd pack && cmake -E tar cf ../data.pck --format=zip Scripts ) || fail "cannot make the archive"
	run
	has_line "util	false	module 'util' not found:"
	rm data.pck
	mv pack Data
	run
	has_line "util	false	module 'util' not found:"
	expect_err
	;;

is_dev)
	# only the development build says it is one
	run -s 'print ( QNKavo.isDev ())'
	if [ "$flavour" = kavogame ]; then expect_out "false"; else expect_out "true"; fi
	expect_err
	;;

with_display)
	# freeglut starts, the scripts run, and without a window the main loop is skipped
	run -s 'print ( "with a display" )'
	expect_out "with a display"
	[ ! -s "$work/err.txt" ] || fail "standard error: $(head -c 2000 "$work/err.txt")"
	;;

*)
	fail "unknown case $name"
	;;
esac

exit "$failed"
