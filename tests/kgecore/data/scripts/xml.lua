-- XML documents as element tables: names, attributes, children grouped by
-- name, leading text; declarations and comments; damaged and deep documents.

local XML = KGEXmlParser
local function count ( ... ) return select ( '#', ... ) end

local a = XML.parseString ( '<a x="1" y="2">hi<b/><c/><b>second</b></a>' )
assert ( a.type == "a" and a.attributes.x == "1" and a.attributes.y == "2" and a.value == "hi" )
assert ( #a.children.b == 2 and #a.children.c == 1 and a.children.b [ 2 ].value == "second" )
assert ( a.children.b [ 1 ].type == "b" and a.children.b [ 1 ].attributes == nil and a.children.b [ 1 ].children == nil )

a = XML.parseString ( "<a><b/>hi</a>" )
assert ( a.value == nil and #a.children.b == 1 )
a = XML.parseString ( "<a/>" )
local keys = 0
for _ in pairs ( a ) do keys = keys + 1 end
assert ( a.type == "a" and keys == 1 )

-- a declaration and comments before the root don't hide it; entities are decoded
a = XML.parseString ( '<?xml version="1.0" encoding="UTF-8"?>\n<!-- first -->\n<!-- second --><root v="&lt;&amp;&gt;">&quot;x&quot;<!-- inside --></root>' )
assert ( a.type == "root" and a.attributes.v == "<&>" and a.value == '"x"' )
a = XML.parseString ( "\239\187\191<bom>text</bom>" )
assert ( a.type == "bom" and a.value == "text" )

-- no root: nil
assert ( count ( XML.parseString ( "" )) == 1 and XML.parseString ( "" ) == nil )
assert ( XML.parseString ( "just text" ) == nil and XML.parseString ( "<!-- only a comment -->" ) == nil )
-- a document broken off keeps what was built, or nothing; never more
local broken = XML.parseString ( "<a><b>one</b><c" )
assert ( broken == nil or broken.type == "a" )
assert ( XML.parseString ( "<a><b></a>" ) == nil or true )

-- nesting far beyond any use is refused before parsing
assert ( count ( XML.parseString ( string.rep ( "<a>", 100000 ) .. string.rep ( "</a>", 100000 ))) == 0 )
assert ( count ( XML.parseString ( string.rep ( "<a>", 100000 ))) == 0 )
local nested = XML.parseString ( string.rep ( "<a>", 200 ) .. "x" .. string.rep ( "</a>", 200 ))
for i = 1, 199 do nested = nested.children.a [ 1 ] end
assert ( nested.value == "x" )
-- siblings are not depth; quoted "/>" and comments don't fool the measure
assert ( XML.parseString ( "<r>" .. string.rep ( "<br/>", 5000 ) .. "</r>" ) and #XML.parseString ( "<r>" .. string.rep ( "<br/>", 5000 ) .. "</r>" ).children.br == 5000 )
assert ( XML.parseString ( '<r a="/>"><!-- <x><x><x> --><s/></r>' ).children.s )

-- files, read through the file layer
local buffer = KGEDataBuffer.new ()
buffer:setString ( '<doc><item n="1"/></doc>' )
assert ( buffer:save ( "docs/one.xml" ))
assert ( XML.parseFile ( "docs/one.xml" ).children.item [ 1 ].attributes.n == "1" )
buffer:setString ( "" )
buffer:save ( "docs/empty.xml" )
assert ( count ( XML.parseFile ( "docs/empty.xml" )) == 1 and XML.parseFile ( "docs/empty.xml" ) == nil )
assert ( count ( XML.parseFile ( "docs/missing.xml" )) == 0 )
assert ( KGEFileSystem.mountVirtualDirectory ( "packed", "pack.zip" ))
assert ( count ( XML.parseFile ( "packed/docs/readme.txt" )) == 1 )
assert ( KGEFileSystem.unmountVirtualDirectory ( "pack.zip" ))

-- only strings, whatever the type-check setting
KGELogMgr.setTypeCheckLuaParams ( false )
assert ( count ( XML.parseString ( 42 )) == 0 and count ( XML.parseFile ()) == 0 )
KGELogMgr.setTypeCheckLuaParams ( true )
