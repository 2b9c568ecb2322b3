#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/data/KGEXmlParser.h"
#include "support/TempFolderScriptFixture.h"

#include <gtest/gtest.h>

namespace {

// The parser's reports, read by scripts through logged ( text ).
class KGEXmlParserScript : public TempFolderScriptFixture {
protected:
	void SetUp () override {
		TempFolderScriptFixture::SetUp ();
		if ( HasFatalFailure ()) return;
		RegisterClass < KGEDataBuffer >();
		RegisterClass < KGEXmlParser >();
		KGEGlobals::GetOrCreate < KGEXmlParser >();
		RegisterLogFunctions ();
	}
};

//----------------------------------------------------------------//
// The reader stops at a DOCTYPE's internal subset, so the document has no
// root: the nil comes with the reason, and the file's name when it has one.
TEST_F ( KGEXmlParserScript, AnInternalDoctypeSubsetSaysWhyItGivesNil ) {
	Script ( R"(
		local subset = '<?xml version="1.0"?>\n<!DOCTYPE note [\n  <!ENTITY who "me">\n]>\n<note>&who;</note>'
		clearLog ()
		assert ( KGEXmlParser.parseString ( subset ) == nil )
		assert ( logged ( "the document has a DOCTYPE with an internal subset" ))

		local buffer = KGEDataBuffer.new ()
		buffer:setString ( subset )
		assert ( buffer:save ( "note.xml" ))
		clearLog ()
		assert ( KGEXmlParser.parseFile ( "note.xml" ) == nil )
		assert ( logged ( "note.xml has a DOCTYPE with an internal subset" ))

		-- a DOCTYPE without one parses, and nothing is said
		clearLog ()
		local note = KGEXmlParser.parseString ( '<!DOCTYPE note SYSTEM "note.dtd">\n<note>hi</note>' )
		assert ( note and note.value == "hi" )
		assert ( not logged ( "internal subset" ))
	)" );
}

} // namespace
