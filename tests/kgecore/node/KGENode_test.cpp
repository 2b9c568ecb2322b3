#include "kgecore/sim/SimFixture.h"
#include "uslscore/math/USAffine3D.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// A node the test holds with one retain.
struct Held {
	TestNode* mNode;
	Held () : mNode ( new TestNode ()) { mNode->Retain (); }
	~Held () { mNode->Release (); }
	TestNode* operator -> () const { return mNode; }
	TestNode& operator * () const { return *mNode; }
	operator TestNode* () const { return mNode; }
};

const u32 X = TestNode::Attr ( TestNode::ATTR_X );
const u32 Y = TestNode::Attr ( TestNode::ATTR_Y );
const u32 READ_ONLY = TestNode::Attr ( TestNode::ATTR_READ_ONLY );

class KGENodeTest : public SimFixture {
protected:

	std::vector < KGENode* > Listed () const {
		std::vector < KGENode* > nodes;
		for ( KGENode* node = mNodeMgr->GetHead (); node; node = node->GetNextListed ()) {
			nodes.push_back ( node );
		}
		return nodes;
	}

	static std::vector < KGENodeLink* > PullLinks ( KGENode& node ) {
		std::vector < KGENodeLink* > links;
		const KGENode::PullLinks& pullLinks = node.GetPullLinks ();
		for ( KGENodeLink* link = pullLinks.First (); link; link = pullLinks.Next ( *link )) links.push_back ( link );
		return links;
	}

	static std::vector < TestNode* > Updated () { return TestNode::Order (); }
};

//----------------------------------------------------------------//
// Scheduling the destination places its idle source ahead of it, without
// an update of its own; the destination pulls the source's value.
TEST_F ( KGENodeTest, SourcesStandAheadAndAreNotUpdated ) {
	Held source, dest;
	source->mX = 4.0f;
	dest->SetAttrLink ( X, source, X );
	dest->ScheduleUpdate ();

	EXPECT_EQ ( Listed (), ( std::vector < KGENode* >{ source, dest }));
	EXPECT_EQ ( source->GetState (), KGENode::STATE_ACTIVE );
	EXPECT_EQ ( dest->GetState (), KGENode::STATE_SCHEDULED );

	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( Updated (), ( std::vector < TestNode* >{ dest }));
	EXPECT_EQ ( dest->mX, 4.0f );
	EXPECT_TRUE ( Listed ().empty ());
	EXPECT_EQ ( source->GetState (), KGENode::STATE_IDLE );
	EXPECT_EQ ( dest->GetState (), KGENode::STATE_IDLE );
}

//----------------------------------------------------------------//
// Scheduling a source schedules its dependents down a chain, in order.
TEST_F ( KGENodeTest, DependentsFollowTheirSourcesAlongAChain ) {
	Held a, b, c;
	c->SetAttrLink ( X, b, X );
	b->SetAttrLink ( X, a, X );
	a->mX = 9.0f;
	a->ScheduleUpdate ();

	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( Updated (), ( std::vector < TestNode* >{ a, b, c }));
	EXPECT_EQ ( c->mX, 9.0f );
}

//----------------------------------------------------------------//
// A link made while the destination stands ahead of its source moves the
// destination behind it.
TEST_F ( KGENodeTest, LinkingMovesADestinationBehindItsSource ) {
	Held dest, source;
	dest->ScheduleUpdate ();
	source->ScheduleUpdate ();
	source->mX = 2.0f;

	dest->SetAttrLink ( X, source, X );
	EXPECT_EQ ( Listed (), ( std::vector < KGENode* >{ source, dest }));

	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( Updated (), ( std::vector < TestNode* >{ source, dest }));
	EXPECT_EQ ( dest->mX, 2.0f );
}

//----------------------------------------------------------------//
// A scheduled source that still stands behind is updated first by the pull.
TEST_F ( KGENodeTest, APullUpdatesAScheduledSourceFirst ) {
	Held dest, source;
	dest->ScheduleUpdate ();
	source->ScheduleUpdate ();
	dest->SetNodeLink ( *source );      // moves dest behind source
	dest->ScheduleUpdate ();
	mNodeMgr->MoveAfter ( *dest, *source );   // put the source back behind, as a late reorder would leave it

	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( Updated (), ( std::vector < TestNode* >{ source, dest }));
	EXPECT_EQ ( source->mUpdates, 1u );
}

//----------------------------------------------------------------//
// An idle node scheduled during the pass is updated in it; a node
// scheduled again after its update is not, and ends idle.
TEST_F ( KGENodeTest, SchedulesDuringAPass ) {

	struct Scheduler : public TestNode {
		KGENode* mTarget = nullptr;
		void OnDepNodeUpdate () override {
			TestNode::OnDepNodeUpdate ();
			this->mTarget->ScheduleUpdate ();
		}
	};

	Held late;
	Scheduler* first = new Scheduler ();
	first->Retain ();
	first->mTarget = late;
	first->ScheduleUpdate ();
	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( late->mUpdates, 1u ) << "appended and updated in the same pass";

	TestNode::Order ().clear ();
	late->ScheduleUpdate ();
	first->mTarget = first;     // schedules itself again after its update
	first->ScheduleUpdate ();
	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( first->mUpdates, 2u );
	EXPECT_EQ ( first->GetState (), KGENode::STATE_IDLE ) << "the request is dropped";
	EXPECT_TRUE ( Listed ().empty ());
	first->Release ();
}

//----------------------------------------------------------------//
TEST_F ( KGENodeTest, ScheduleUpdateOfAScheduledNodeChangesNothing ) {
	Held source, dest;
	dest->SetAttrLink ( X, source, X );
	source->ScheduleUpdate ();
	ASSERT_EQ ( Listed ().size (), 2u );

	source->ScheduleUpdate ();
	EXPECT_EQ ( Listed ().size (), 2u );
	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( dest->mUpdates, 1u );
}

//----------------------------------------------------------------//
TEST_F ( KGENodeTest, ForceUpdateLeavesTheNodeListedButDone ) {
	Held node;
	node->ForceUpdate ();
	EXPECT_EQ ( node->mUpdates, 1u );
	EXPECT_EQ ( node->GetState (), KGENode::STATE_ACTIVE );
	EXPECT_EQ ( Listed ().size (), 1u );

	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( node->mUpdates, 1u );
	EXPECT_EQ ( node->GetState (), KGENode::STATE_IDLE );
}

//----------------------------------------------------------------//
// The list holds a retain: a node nothing else holds lives until the pass
// that empties the list has updated it.
TEST_F ( KGENodeTest, TheListKeepsAScheduledNodeAlive ) {
	s32 before = mRuntime->GetObjectCount ();
	TestNode* node = new TestNode ();
	node->Retain ();
	node->ScheduleUpdate ();
	node->Release ();
	EXPECT_EQ ( node->GetRefCount (), 1u );

	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( TestNode::Order ().size (), 1u );
	EXPECT_EQ ( mRuntime->GetObjectCount (), before ) << "freed by the release that ends the pass";
}

//----------------------------------------------------------------//
TEST_F ( KGENodeTest, ASecondLinkOnAnAttributeReplacesTheFirst ) {
	Held dest, first, second;
	dest->SetAttrLink ( X, first, X );
	dest->SetAttrLink ( X, second, Y );

	auto links = PullLinks ( *dest );
	ASSERT_EQ ( links.size (), 1u );
	EXPECT_EQ ( links [ 0 ]->mSourceNode, second.mNode );
	EXPECT_FALSE ( first->HasPushLinks ());
	EXPECT_EQ ( second->GetPushLinks ().First (), links [ 0 ]);
	EXPECT_EQ ( links [ 0 ]->mSourceAttrID, Y | ATTR_FLAG_READ | ATTR_FLAG_WRITE );
	EXPECT_TRUE ( links [ 0 ]->mIsActive );
}

//----------------------------------------------------------------//
// Without a source that owns the source id the attribute's links go.
TEST_F ( KGENodeTest, LinkingToNothingClearsTheAttribute ) {
	Held dest, source;
	KGENode bare;
	const struct { KGENode* mSource; u32 mSourceID; } cases [] = {
		{ nullptr, X },
		{ source, KGENode::NULL_ATTR },
		{ source, TestNode::Attr ( TestNode::TOTAL_ATTR )},
		{ &bare, X },
	};
	for ( const auto& c : cases ) {
		dest->SetAttrLink ( X, source, X );
		ASSERT_EQ ( PullLinks ( *dest ).size (), 1u );
		dest->SetAttrLink ( X, c.mSource, c.mSourceID );
		EXPECT_TRUE ( PullLinks ( *dest ).empty ());
		EXPECT_FALSE ( source->HasPushLinks ());
	}
	mNodeMgr->OnUpdate ();
}

//----------------------------------------------------------------//
// A read-only destination can't be written: the link carries nothing.
TEST_F ( KGENodeTest, ALinkIntoAReadOnlyAttributeIsInactive ) {
	Held dest, source;
	source->mX = 3.0f;
	dest->SetAttrLink ( READ_ONLY, source, X );
	ASSERT_EQ ( PullLinks ( *dest ).size (), 1u );
	EXPECT_FALSE ( PullLinks ( *dest )[ 0 ]->mIsActive );

	dest->ScheduleUpdate ();
	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( dest->mReadOnly, 7.0f );
}

//----------------------------------------------------------------//
TEST_F ( KGENodeTest, ClearingANodeLinkSchedulesNothingClearingAnAttributeDoes ) {
	Held dest, source;
	dest->SetNodeLink ( *source );
	dest->SetAttrLink ( X, source, X );

	dest->ClearNodeLink ( *source );
	EXPECT_EQ ( dest->GetState (), KGENode::STATE_IDLE );
	EXPECT_EQ ( PullLinks ( *dest ).size (), 1u );

	dest->ClearAttrLink ( X | ATTR_FLAG_READ );     // flag bits don't matter
	EXPECT_EQ ( dest->GetState (), KGENode::STATE_SCHEDULED );
	EXPECT_TRUE ( PullLinks ( *dest ).empty ());
}

//----------------------------------------------------------------//
// A node never waits on itself; an attribute may pull from another of its own.
TEST_F ( KGENodeTest, LinksToItself ) {
	Held node;
	node->SetNodeLink ( *node );
	EXPECT_TRUE ( PullLinks ( *node ).empty ());

	node->mY = 5.0f;
	node->SetAttrLink ( X, node, Y );
	node->ScheduleUpdate ();
	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( node->mX, 5.0f );
	EXPECT_EQ ( node->mUpdates, 1u );
}

//----------------------------------------------------------------//
// Nodes that pull from each other update once each, without recursion.
TEST_F ( KGENodeTest, ACycleOfLinksUpdatesEachNodeOnce ) {
	Held a, b;
	a->SetAttrLink ( X, b, X );
	b->SetAttrLink ( X, a, X );
	a->ScheduleUpdate ();
	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( a->mUpdates, 1u );
	EXPECT_EQ ( b->mUpdates, 1u );
}

//----------------------------------------------------------------//
// A destroyed source takes its links along; dependents keep their values.
TEST_F ( KGENodeTest, DestroyingASourceRemovesItsLinks ) {
	Held dest;
	s32 before = mRuntime->GetObjectCount ();
	TestNode* source = new TestNode ();
	source->Retain ();
	source->mX = 6.0f;
	dest->SetAttrLink ( X, source, X );
	dest->SetNodeLink ( *source );
	dest->ForceUpdate ();
	mNodeMgr->OnUpdate ();

	source->Release ();
	EXPECT_EQ ( mRuntime->GetObjectCount (), before );
	EXPECT_TRUE ( PullLinks ( *dest ).empty ());
	EXPECT_EQ ( dest->mX, 6.0f );
	EXPECT_EQ ( dest->GetState (), KGENode::STATE_IDLE );

	dest->ScheduleUpdate ();
	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( dest->mX, 6.0f );
}

//----------------------------------------------------------------//
TEST_F ( KGENodeTest, RemovingALinkReversesTheOthers ) {
	Held dest, a, b, c;
	dest->SetNodeLink ( *a );
	dest->SetNodeLink ( *b );
	dest->SetNodeLink ( *c );
	auto before = PullLinks ( *dest );
	ASSERT_EQ ( before [ 0 ]->mSourceNode, c.mNode ) << "newest first";

	dest->ClearNodeLink ( *b );
	auto after = PullLinks ( *dest );
	ASSERT_EQ ( after.size (), 2u );
	EXPECT_EQ ( after [ 0 ]->mSourceNode, a.mNode );
	EXPECT_EQ ( after [ 1 ]->mSourceNode, c.mNode );
}

//----------------------------------------------------------------//
// The links of a graph written out beside its nodes: each node's lists as
// the graph's rule leaves them, newest first and the rest reversed by every
// removal. A link is named by its two nodes and its destination attribute.
struct LinkModel {

	typedef std::tuple < size_t, size_t, u32 > Link;  // source, destination, attribute
	typedef std::vector < Link > List;

	std::vector < List > mPull;
	std::vector < List > mPush;

	explicit LinkModel ( size_t count ) : mPull ( count ), mPush ( count ) {}

	void Add ( const Link& link ) {
		mPush [ std::get < 0 >( link )].insert ( mPush [ std::get < 0 >( link )].begin (), link );
		mPull [ std::get < 1 >( link )].insert ( mPull [ std::get < 1 >( link )].begin (), link );
	}

	static void Erase ( List& list, const Link& link ) {
		list.erase ( std::find ( list.begin (), list.end (), link ));
		std::reverse ( list.begin (), list.end ());
	}

	// What a node's destructor does: each of its links, first pull then
	// push, leaves both ends.
	void Destroy ( size_t node ) {
		while ( !mPull [ node ].empty ()) {
			Link link = mPull [ node ][ 0 ];
			Erase ( mPush [ std::get < 0 >( link )], link );
			Erase ( mPull [ node ], link );
		}
		while ( !mPush [ node ].empty ()) {
			Link link = mPush [ node ][ 0 ];
			Erase ( mPull [ std::get < 1 >( link )], link );
			Erase ( mPush [ node ], link );
		}
	}

	// A node's list of links as the model names them; a link to a node not
	// in the index (one that went) throws.
	template < typename LINKS >
	static List Read ( const LINKS& links, const std::map < KGENode*, size_t >& index ) {
		List list;
		for ( KGENodeLink* link = links.First (); link; link = links.Next ( *link )) {
			list.emplace_back ( index.at ( link->mSourceNode ), index.at ( link->mDestNode ), KGENode::StripFlags ( link->mDestAttrID ));
		}
		return list;
	}
};

//----------------------------------------------------------------//
// A node that goes unhooks each of its links from the node at the other end
// and leaves that node's lists as removing the link there leaves them, for
// graphs around one node (0) taken down in several orders: the nodes left
// hold just their links to each other, in the rule's order, nothing points
// at a node or link that went (the sanitizer's build sees a stray read),
// and the last node has no links.
TEST_F ( KGENodeTest, NodesThatGoLeaveTheirNeighboursAsRemovingEachLinkWould ) {

	const size_t COUNT = 200;
	typedef LinkModel::Link Link;
	const u32 NODE = KGENode::NULL_ATTR;

	// the links node i (from 1 on) makes
	const struct {
		const char* mName;
		std::vector < Link > ( *mLinks )( size_t i, u32 x, u32 y );
	} shapes [] = {
		{ "many pull from one", []( size_t i, u32 x, u32 ) { return std::vector < Link >{{ 0, i, x }}; }},
		{ "one pulls from many", []( size_t i, u32, u32 ) { return std::vector < Link >{{ i, 0, KGENode::NULL_ATTR }}; }},
		{ "a chain", []( size_t i, u32 x, u32 ) { return std::vector < Link >{{ i - 1, i, x }}; }},
		{ "parents and attribute links mixed", []( size_t i, u32 x, u32 y ) {
			std::vector < Link > links {{ 0, i, x }, { 0, i, KGENode::NULL_ATTR }, { i - 1, i, y }};
			if ( i % 3 == 0 ) links.emplace_back ( i, 0, KGENode::NULL_ATTR );
			return links;
		}},
	};

	std::vector < size_t > forward ( COUNT );
	for ( size_t i = 0; i < COUNT; ++i ) forward [ i ] = i;
	std::vector < size_t > backward ( forward.rbegin (), forward.rend ());
	std::vector < size_t > alternate;
	for ( size_t i = 1; i < COUNT; i += 2 ) alternate.push_back ( i );
	for ( size_t i = 0; i < COUNT; i += 2 ) alternate.push_back ( i );
	std::vector < size_t > rootLast ( forward.begin () + 1, forward.end ());
	rootLast.push_back ( 0 );
	const struct { const char* mName; const std::vector < size_t >& mOrder; } orders [] = {
		{ "first made first", forward },
		{ "last made first", backward },
		{ "every other, then the rest", alternate },
		{ "node 0 last", rootLast },
	};

	for ( const auto& shape : shapes ) {
		for ( const auto& order : orders ) {
			SCOPED_TRACE ( std::string ( shape.mName ) + ", " + order.mName );
			s32 before = mRuntime->GetObjectCount ();

			std::vector < TestNode* > nodes;
			std::map < KGENode*, size_t > index;
			for ( size_t i = 0; i < COUNT; ++i ) {
				nodes.push_back ( new TestNode ());
				nodes.back ()->Retain ();
				index [ nodes.back ()] = i;
			}
			LinkModel model ( COUNT );
			for ( size_t i = 1; i < COUNT; ++i ) {
				for ( const Link& link : shape.mLinks ( i, X, Y )) {
					TestNode* source = nodes [ std::get < 0 >( link )];
					TestNode* dest = nodes [ std::get < 1 >( link )];
					if ( std::get < 2 >( link ) == NODE ) {
						dest->SetNodeLink ( *source );
					}
					else {
						dest->SetAttrLink ( std::get < 2 >( link ), source, std::get < 2 >( link ));
					}
					model.Add ( link );
				}
			}

			for ( size_t gone = 0; gone < COUNT; ++gone ) {
				size_t node = order.mOrder [ gone ];
				index.erase ( nodes [ node ]);
				nodes [ node ]->Release ();
				model.Destroy ( node );
				if (( gone != COUNT / 2 ) && ( gone != COUNT - 2 )) continue;

				for ( const auto& entry : index ) {
					size_t i = entry.second;
					ASSERT_EQ ( LinkModel::Read ( nodes [ i ]->GetPullLinks (), index ), model.mPull [ i ]) << "pull links of " << i;
					ASSERT_EQ ( LinkModel::Read ( nodes [ i ]->GetPushLinks (), index ), model.mPush [ i ]) << "push links of " << i;
				}
			}
			EXPECT_EQ ( mRuntime->GetObjectCount (), before );
		}
	}
}

//----------------------------------------------------------------//
TEST_F ( KGENodeTest, LinkedTransformsAndColoursFallBackWithoutALink ) {
	Held node;
	USAffine3D fallback;
	EXPECT_EQ ( node->GetLinkedTransform ( X, &fallback ), &fallback );
	EXPECT_FALSE ( node->CheckAttrExists ( KGENode::NULL_ATTR ));
	EXPECT_EQ ( node->GetAttrFlags ( READ_ONLY ), ATTR_FLAG_READ );
}

//================================================================//
// Lua
//================================================================//

//----------------------------------------------------------------//
TEST_F ( KGENodeTest, LuaSetAndGetAttributes ) {
	Script (
		"local n = TestNode.new ()\n"
		"n:setAttr ( TestNode.ATTR_X, 2.5 )\n"
		"assert ( n:getAttr ( TestNode.ATTR_X ) == 2.5 )\n"
		"assert ( n:getAttr ( TestNode.ATTR_VEC ) == 0, 'a vector reads as 0' )\n"
		"assert ( select ( '#', n:getAttr ( TestNode.ATTR_MISSING )) == 0 )\n"
		"assert ( select ( '#', n:setAttr ( TestNode.ATTR_MISSING, 1 )) == 0 )\n"
		"assert ( select ( '#', KGENode.new ():getAttr ( TestNode.ATTR_X )) == 0 )\n" );
	EXPECT_EQ ( LuaReports::Errors ().size (), 3u ) << "one 'No such attribute' report per unknown attribute";
}

//----------------------------------------------------------------//
// setAttr removes the link first, so the next pull can't undo it.
TEST_F ( KGENodeTest, LuaLinksCarryValuesAndReportTheirSource ) {
	Script (
		"source = TestNode.new ()\n"
		"dest = TestNode.new ()\n"
		"source:setAttr ( TestNode.ATTR_Y, 3 )\n"
		"dest:setAttrLink ( TestNode.ATTR_X, source, TestNode.ATTR_Y )\n"
		"local s, id = dest:getAttrLink ( TestNode.ATTR_X )\n"
		"assert ( s == source and id > 2 ^ 31, 'the source id keeps its flags' )\n"
		"dest:setNodeLink ( source )\n"
		"assert ( select ( '#', dest:getAttrLink ( 0x3fffffff )) == 1 )\n" );

	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( Text ( "dest:getAttr ( TestNode.ATTR_X )" ), "3" );

	Script ( "dest:setAttr ( TestNode.ATTR_X, 8 )\n" );
	mNodeMgr->OnUpdate ();
	EXPECT_EQ ( Text ( "dest:getAttr ( TestNode.ATTR_X )" ), "8" );
	EXPECT_EQ ( Text ( "( dest:getAttrLink ( TestNode.ATTR_X ))" ), "nil" );
}

//----------------------------------------------------------------//
TEST_F ( KGENodeTest, LuaLinkFromAnUnknownSourceAttributeChangesNothing ) {
	Script (
		"source = TestNode.new ()\n"
		"dest = TestNode.new ()\n"
		"dest:setAttrLink ( TestNode.ATTR_X, source, TestNode.ATTR_X )\n"
		"dest:setAttrLink ( TestNode.ATTR_X, source, TestNode.ATTR_MISSING )\n"
		"assert ( dest:getAttrLink ( TestNode.ATTR_X ) == source )\n"
		"dest:setAttrLink ( TestNode.ATTR_X, 5 )\n"
		"assert ( dest:getAttrLink ( TestNode.ATTR_X ) == source )\n" );
	EXPECT_EQ ( LuaReports::Errors ().size (), 2u ) << "the unknown attribute and the type mismatch";
}

//----------------------------------------------------------------//
// A node that native code still holds is not freed under its holder.
TEST_F ( KGENodeTest, LuaDeleteOfAScheduledNodeIsRefused ) {
	s32 before = mRuntime->GetObjectCount ();
	Script (
		"n = TestNode.new ()\n"
		"n:scheduleUpdate ()\n"
		"kge.deleteLuaData ( n )\n"
		"assert ( n:getClassName () == 'TestNode' )\n" );
	mNodeMgr->OnUpdate ();
	Script ( "kge.deleteLuaData ( n )\n" );
	EXPECT_EQ ( mRuntime->GetObjectCount (), before ) << "deleted once the list let go";
}

//----------------------------------------------------------------//
// Closing the VM frees the nodes a script kept in a global, each linked to
// a node native code holds, both ways and down a chain, in whatever order
// its finalizers run: the held node is left without links and the others
// are gone. The script's loop runs compiled.
TEST_F ( KGENodeTest, LuaClosingTheVMLeavesAHeldNodeWithoutLinks ) {
	Held root;
	s32 before = mRuntime->GetObjectCount ();
	mState.PushObject ( root.mNode );
	lua_setglobal ( mState, "root" );
	Script (
		"nodes = {}\n"
		"local previous = root\n"
		"for i = 1, 2000 do\n"
		"	local t = TestNode.new ()\n"
		"	t:setAttrLink ( TestNode.ATTR_X, root, TestNode.ATTR_X )\n"
		"	t:setNodeLink ( root )\n"
		"	root:setNodeLink ( t )\n"
		"	t:setAttrLink ( TestNode.ATTR_Y, previous, TestNode.ATTR_Y )\n"
		"	previous = t\n"
		"	nodes [ i ] = t\n"
		"end\n" );
	mNodeMgr->OnUpdate ();
	ASSERT_EQ ( mRuntime->GetObjectCount (), before + 2000 );

	mRuntime->Close ();
	EXPECT_FALSE ( root->HasPullLinks ());
	EXPECT_FALSE ( root->HasPushLinks ());
	EXPECT_EQ ( mRuntime->GetObjectCount (), before );
}

} // namespace
