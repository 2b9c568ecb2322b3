-- Lua's file functions as scripts meet them: io, the file methods, os.remove,
-- os.rename, os.tmpname, loadfile, dofile and require's file searcher. Run in
-- an empty folder; prints what each call answers, so that two Lua programs
-- can be compared line by line.

local function show ( ... )
	local out = {}
	for i = 1, select ( "#", ... ) do
		local value = select ( i, ... )
		if io.type ( value ) then
			value = io.type ( value )
		elseif type ( value ) == "function" then
			value = "function"
		end
		out [ #out + 1 ] = tostring ( value )
	end
	return table.concat ( out, " | " )
end

local function try ( what, fn, ... )
	print ( what .. ": " .. show ( pcall ( fn, ... )))
end

local function writeFile ( name, text )
	local f = assert ( io.open ( name, "wb" ))
	f:write ( text )
	f:close ()
end

-- opening
try ( "open missing", io.open, "missing.txt" )
try ( "open missing folder", io.open, "nowhere/file.txt", "w" )
try ( "open bad mode", io.open, "a.txt", "rw" )
try ( "open no name", io.open )
try ( "open odd mode", io.open, "a.txt", "z" )
local folder = io.open ( "." )
try ( "read folder", folder.read, folder )
try ( "read folder all", folder.read, folder, "*a" )
try ( "close folder", folder.close, folder )

-- writing and reading back
local f = io.open ( "a.txt", "w" )
try ( "write strings", f.write, f, "one", "\n", "two\n" )
try ( "write numbers", f.write, f, 1, " ", 1.5, " ", -0.25, " ", 1e100, " ", 2 ^ 53, "\n" )
try ( "write nothing", f.write, f )
try ( "write table", f.write, f, {} )
try ( "write nil", f.write, f, nil )
try ( "flush", f.flush, f )
try ( "setvbuf full", f.setvbuf, f, "full", 1024 )
try ( "setvbuf bad", f.setvbuf, f, "sometimes" )
try ( "seek end", f.seek, f, "end" )
try ( "seek set", f.seek, f, "set", 2 )
try ( "seek bad", f.seek, f, "middle" )
try ( "read on write-only", f.read, f )
try ( "method on a number", f.write, 42, "x" )
try ( "method on a table", f.close, {} )
try ( "close", f.close, f )
try ( "close again", f.close, f )
try ( "write closed", f.write, f, "x" )
try ( "read closed", f.read, f )
try ( "lines closed", f.lines, f )
print ( "closed tostring: " .. tostring ( f ))
print ( "io.type: " .. show ( io.type ( f ), io.type ( io.stdout ), io.type ( 42 ), io.type ( {} )))

f = io.open ( "a.txt" )
try ( "read line", f.read, f )
try ( "read line kept", f.read, f, "*L" )
try ( "read numbers", f.read, f, "*n", "*n", "*n" )
try ( "read count", f.read, f, 3 )
try ( "read zero", f.read, f, 0 )
try ( "read all", f.read, f, "*a" )
try ( "read at end", f.read, f, "*l" )
try ( "read all at end", f.read, f, "*a" )
try ( "read zero at end", f.read, f, 0 )
try ( "read count at end", f.read, f, 5 )
try ( "read bad format", f.read, f, "*x" )
try ( "read bad kind", f.read, f, {} )
try ( "seek cur", f.seek, f )
try ( "seek set 0", f.seek, f, "set" )
try ( "read mixed", f.read, f, "*l", 2, "*n" )
try ( "seek negative", f.seek, f, "set", -5 )
f:seek ( "set" )
try ( "formats without star", f.read, f, "l", "L", "n" )
try ( "numeric text format", f.read, f, "1" )
try ( "write on read-only", f.write, f, "x" )
f:close ()

writeFile ( "numbers.txt", "  12  0x10 -3.5e2 .5 0x1p4 inf 1e abc" )
f = io.open ( "numbers.txt" )
try ( "read number forms", f.read, f, "*n", "*n", "*n", "*n", "*n", "*n", "*n" )
try ( "after a bad number", f.read, f, "*a" )
f:close ()

-- appending and updating
f = io.open ( "a.txt", "a" )
try ( "append", f.write, f, "three\n" )
f:close ()
f = io.open ( "a.txt", "r+" )
try ( "update", f.write, f, "ONE" )
f:seek ( "set" )
try ( "update read", f.read, f, "*a" )
f:close ()

-- lines
local lines = {}
for line in io.lines ( "a.txt" ) do lines [ #lines + 1 ] = line end
print ( "io.lines: " .. table.concat ( lines, "," ))
try ( "io.lines missing", io.lines, "missing.txt" )
f = io.open ( "a.txt" )
lines = {}
for line in f:lines () do lines [ #lines + 1 ] = line end
print ( "file:lines: " .. table.concat ( lines, "," ) .. " " .. show ( io.type ( f )))
f:close ()
local iterator = io.lines ( "a.txt" )
while iterator () do end
try ( "io.lines after its end", iterator )

-- default files
try ( "io.output name", io.output, "b.txt" )
try ( "io.write", io.write, "by default", 7, "\n" )
try ( "io.close default", io.close )
try ( "io.write to closed default", io.write, "x" )
io.output ( io.stdout )
try ( "io.input name", io.input, "b.txt" )
try ( "io.read", io.read )
try ( "io.read at end", io.read )
try ( "io.lines default", function () local n = 0 for _ in io.lines () do n = n + 1 end return n end )
try ( "io.input missing", io.input, "missing.txt" )
try ( "io.input number", io.input, 42 )
try ( "io.input table", io.input, {} )
io.input ( io.stdin )
try ( "close stdout", io.close, io.stdout )
try ( "stdout write", io.stdout.write, io.stdout, "" )
try ( "tmpfile", function ()
	local t = io.tmpfile ()
	t:write ( "temporary" )
	t:seek ( "set" )
	return t:read ( "*a" ), t:close ()
end )

-- os
writeFile ( "c.txt", "c" )
try ( "rename", os.rename, "c.txt", "d.txt" )
try ( "rename missing", os.rename, "c.txt", "e.txt" )
try ( "remove", os.remove, "d.txt" )
try ( "remove missing", os.remove, "d.txt" )
try ( "remove no name", os.remove )
try ( "tmpname", function () return type ( os.tmpname ()) end )

-- loadfile and dofile
writeFile ( "chunk.lua", "#!/usr/bin/env lua\nlocal a, b = ...\nreturn ( a or 1 ) + ( b or 2 ), x\n" )
writeFile ( "broken.lua", "return +\n" )
writeFile ( "fails.lua", "error ( 'inside' )\n" )
writeFile ( "binary.luac", string.dump ( function () return "from bytecode" end ))
try ( "loadfile", function () return loadfile ( "chunk.lua" )( 10, 20 ) end )
try ( "loadfile missing", loadfile, "missing.lua" )
try ( "loadfile broken", loadfile, "broken.lua" )
try ( "loadfile folder", loadfile, "." )
try ( "loadfile binary", function () return loadfile ( "binary.luac" )() end )
try ( "loadfile binary as text", loadfile, "binary.luac", "t" )
try ( "loadfile text as binary", loadfile, "chunk.lua", "b" )
try ( "loadfile env", function () return loadfile ( "chunk.lua", "t", { x = "from env" })() end )
try ( "dofile", dofile, "chunk.lua" )
try ( "dofile missing", dofile, "missing.lua" )
try ( "dofile broken", dofile, "broken.lua" )
try ( "dofile fails", dofile, "fails.lua" )

-- require's file searcher
package.path = "./?.lua;./lib/?/init.lua"
package.cpath = ""
writeFile ( "mod.lua", "return { name = ..., value = 42 }\n" )
os.execute ( "mkdir -p lib/pkg" )
writeFile ( "lib/pkg/init.lua", "return 'package ' .. ...\n" )
try ( "require", function () local m = require ( "mod" ) return m.name, m.value end )
try ( "require folder module", require, "pkg" )
try ( "require missing", require, "missing.module" )
try ( "require broken", require, "broken" )
package.path = 42
try ( "require bad path", require, "other" )
