#include "support/FrameScriptHost.h"
#include "uslscore/profile/USProfiler.h"

#include <string>
#include <vector>

namespace {

typedef std::vector < std::string > Entries;

//----------------------------------------------------------------//
// "depth:name calls" of every entry below the given one, in the order the
// zones were first entered (the report is not read before: nothing sorted).
void ListEntries ( const USProfileEntryBase& parent, Entries& entries ) {
	for ( const USProfileEntryBase* entry = parent.mFirstChild; entry; entry = entry->mNext ) {
		entries.push_back ( std::to_string ( entry->mDepth ) + ":" + entry->mName.GetText () + " "
			+ std::to_string ( static_cast < const USProfileEntry* >( entry )->mCalls ));
		ListEntries ( *entry, entries );
	}
}

//----------------------------------------------------------------//
// One recorded frame of a layer of props: four sprites on one deck, one of
// them moved and one tinted (the last two draw as a run), and a script
// deck's prop drawn on its own. Every zone of the
// props' update and draw is there, under its name, nested and counted.
TEST ( SceneZones, AFrameRecordsEveryZoneOfTheUpdateAndTheDraw ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	AKURunString (
		"local layer = windowLayer ()\n"
		"local deck = KGEGfxQuad2D.new ()\n"
		"deck:setTexture ( solidImage ( 1, 1, 1 ))\n"
		"deck:setRect ( -2, -2, 2, 2 )\n"
		"local function add ( x, y, propDeck )\n"
		"	local prop = KGEProp.new ()\n"
		"	prop:setDeck ( propDeck or deck )\n"
		"	prop:setLoc ( x, y )\n"
		"	layer:insertProp ( prop )\n"
		"	return prop\n"
		"end\n"
		"moved = add ( -10, 0 )\n"
		"tinted = add ( 0, 0 )\n"
		"add ( 10, 0 )\n"
		"add ( 20, 0 )\n"
		"add ( 0, 10, penDeck ( 2, 1, 0, 0 )):setPriority ( 10 )\n"
		"frames ( 2 )\n"
	);
	USProfiler& profiler = USProfiler::Get ();
	profiler.EnableProfiling ( true );
	AKURunString (
		"moved:setLoc ( -12, 0 )\n"
		"tinted:setColor ( 1, 0, 0, 1 )\n"
		"frames ( 1 )\n"
	);
	AKUUpdate ();       // ends the recorded frame and feeds the report

	Entries entries;
	USProfileReport* report = profiler.LockProfileReport ( 0 );
	if ( report ) {
		ListEntries ( *report->GetRootEntry (), entries );
	}
	profiler.UnlockProfileReport ( 0 );
	profiler.EnableProfiling ( false );

	EXPECT_EQ ( entries, ( Entries {
		"1:KGENodeMgr::OnUpdate 1",
		"2:KGEProp::OnDepNodeUpdate 2",
		"3:KGEColor::OnDepNodeUpdate 2",
		"3:KGETransform::BuildTransforms 2",
		"3:KGEProp::GetPropBounds 2",
		"3:KGEProp::UpdateBounds 2",
		"1:KGERenderMgr::Render 1",
		"2:KGELayer::Render 1",
		"3:KGELayer culling 1",
		"3:KGELayer sorting 1",
		"3:KGELayer::DrawVisibleProps 1",
		"4:KGEProp::Draw 5",
	}));
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

} // namespace
