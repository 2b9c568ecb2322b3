# Sourced by the memory cases. at_rest FIELD: that field of /proc/self/status
# of the game in $program, in KiB, once it has drawn ten frames in a window.
at_rest () {
	timeout 240 "$program" -s "KGESim.openWindow ( 'at rest', 64, 48 )
		KGECoroutine.new ():run ( function ()
			for _ = 1, 10 do coroutine.yield () end
			print ( io.open ( '/proc/self/status' ):read ( '*a' ):match ( '$1:%s*(%d+)' ))
			KGESim.exit ()
		end )" 2>&1 | head -n 1
}
