/*
 * Builds a tree of profile entries that lives on from update to update, with one child per
 * distinct name under a parent. BeginUpdate puts mCurrentEntry at the root, EnterEntry moves it
 * down to a found or new child, LeaveEntry moves it back up, and EndUpdate expects it at the root
 * again. Derived classes create the entries and do their counting in the hooks. Released entries
 * go to a pool, which AllocEntry draws on before it creates more.
 */
#include "uslscore/profile/USProfileReportBase.h"

#include "zlcore/ZLAssert.h"

namespace {

const USHashedString sRootName ( "_root" );
const USHashedString sMetaRootName ( "_meta_root" );

} // namespace

//================================================================//
// USProfileEntryBase
//================================================================//

//----------------------------------------------------------------//
void USProfileEntryBase::AppendChild ( USProfileEntryBase& child ) {

	child.mNext = nullptr;
	if ( this->mLastChild ) {
		this->mLastChild->mNext = &child;
	}
	else {
		this->mFirstChild = &child;
	}
	this->mLastChild = &child;

	KGE_ASSERT ( mFirstChild != 0 );
	KGE_ASSERT ( mLastChild->mNext == 0 );
	++this->mNumChildren;
}

//----------------------------------------------------------------//
void USProfileEntryBase::CopyFrom ( const USProfileEntryBase& other ) {

	// mNext is left alone so that this entry keeps its place among its siblings. Both entries name
	// the same child list afterwards, and those children point to the other entry until
	// RepointChildren runs.
	this->mName = other.mName;
	this->mDepth = other.mDepth;
	this->mParent = other.mParent;
	this->mFirstChild = other.mFirstChild;
	this->mLastChild = other.mLastChild;
	this->mNumChildren = other.mNumChildren;
}

//----------------------------------------------------------------//
// After contents moved between entries, their children must name them.
void USProfileEntryBase::RepointChildren () {

	for ( USProfileEntryBase* child = this->mFirstChild; child; child = child->mNext ) {
		child->mParent = this;
	}
}

//----------------------------------------------------------------//
void USProfileEntryBase::Reset () {

	this->mNext = nullptr;
	this->mName = g_emptyHashedString;
	this->mDepth = 0;
	this->mParent = nullptr;
	this->mFirstChild = nullptr;
	this->mLastChild = nullptr;
	this->mNumChildren = 0;
}

//================================================================//
// USProfileReportBase
//================================================================//

//----------------------------------------------------------------//
USProfileEntryBase* USProfileReportBase::AllocEntry ( USProfileEntryBase* parent, const USHashedString& name ) {

	USProfileEntryBase* entry = this->mEntryPool;
	if ( entry ) {
		KGE_ASSERT ( mEntryPoolSize > 0 );
		if ( this->mEntryPoolSize > 0 ) {
			--this->mEntryPoolSize;
		}
		// The pool is a stack linked through mNext, so the link has to be read before Reset clears
		// it.
		this->mEntryPool = entry->mNext;
		entry->Reset ();
	}
	else {
		entry = this->CreateEntry ( parent, name );
	}

	// Set for reused and created entries alike, since Reset has cleared the name and parent. Under
	// a parent of depth 2 the entry gets depth 3.
	entry->mName = name;
	entry->mDepth = parent ? ( u16 )( parent->mDepth + 1 ) : 0;
	entry->mParent = parent;
	if ( parent ) {
		parent->AppendChild ( *entry );
	}
	return entry;
}

//----------------------------------------------------------------//
void USProfileReportBase::BeginUpdate () {

	if ( !this->mRootEntry ) {
		this->mRootEntry = this->AllocEntry ( nullptr, sRootName );
		this->mMetaRootEntry = this->AllocEntry ( nullptr, sMetaRootName );
		// The root was allocated without a parent, so its depth stays 0 and the top zones get
		// depth 1; it is hung under the meta root by hand.
		this->mRootEntry->mParent = this->mMetaRootEntry;
		this->mMetaRootEntry->AppendChild ( *this->mRootEntry );
	}
	this->OnBeginUpdate ();
	this->mCurrentEntry = this->mRootEntry;
}

//----------------------------------------------------------------//
void USProfileReportBase::EndUpdate () {

	KGE_ASSERT ( mCurrentEntry == mRootEntry );
	this->mCurrentEntry = nullptr;
	this->OnEndUpdate ();
}

//----------------------------------------------------------------//
void USProfileReportBase::EnterEntry ( const USHashedString& name ) {

	if ( !this->mCurrentEntry ) return;

	// Siblings are searched by name: entering A twice under one parent gives one entry and two
	// OnEnterEntry calls, while A under another parent is an entry of its own.
	USProfileEntryBase* entry = this->mCurrentEntry->mFirstChild;
	while ( entry && ( entry->mName != name )) {
		entry = entry->mNext;
	}
	if ( !entry ) {
		entry = this->AllocEntry ( this->mCurrentEntry, name );
	}
	this->OnEnterEntry ( *entry );
	this->mCurrentEntry = entry;
}

//----------------------------------------------------------------//
// A leave at the root has no zone to close: it is reported and ignored.
void USProfileReportBase::LeaveEntry ( const USHashedString& name, u64 startMicroseconds, u32 durationMicroseconds ) {

	if ( !this->mCurrentEntry ) return;

	KGE_ASSERT ( mCurrentEntry->mName == name );
	if ( this->mCurrentEntry == this->mRootEntry ) return;

	this->OnLeaveEntry ( *this->mCurrentEntry, startMicroseconds, durationMicroseconds );
	this->mCurrentEntry = this->mCurrentEntry->mParent;
}

//----------------------------------------------------------------//
void USProfileReportBase::ReleaseEntry ( USProfileEntryBase* entry ) {

	// The caller must be done with the entry's links: its children are not released here, and
	// mNext becomes the pool link. With a pool limit of 0 every entry is deleted.
	if ( this->mEntryPoolSize < this->mEntryPoolLimit ) {
		entry->mParent = nullptr;
		entry->mFirstChild = nullptr;
		entry->mLastChild = nullptr;
		entry->mNumChildren = 0;
		entry->mNext = this->mEntryPool;
		this->mEntryPool = entry;
		++this->mEntryPoolSize;
	}
	else {
		delete entry;
	}
}

//----------------------------------------------------------------//
// Releases every entry below the given one, children first.
void USProfileReportBase::ReleaseSubtree ( USProfileEntryBase& entry ) {

	USProfileEntryBase* child = entry.mFirstChild;
	while ( child ) {
		// Read first, because ReleaseEntry overwrites mNext or deletes the child.
		USProfileEntryBase* next = child->mNext;
		this->ReleaseSubtree ( *child );
		this->ReleaseEntry ( child );
		child = next;
	}
	entry.mFirstChild = nullptr;
	entry.mLastChild = nullptr;
	entry.mNumChildren = 0;
}

//----------------------------------------------------------------//
// Bubble sort over the entries' own comparison: lists are short and mostly
// in order already from the last update.
void USProfileReportBase::SortChildren ( USProfileEntryBase& parent ) {

	USProfileEntryBase* first = parent.mFirstChild;
	if ( !first || !first->mNext ) return;

	// Two children are relinked as nodes, so neither Swap nor repointing is needed.
	if ( parent.mNumChildren == 2 ) {
		USProfileEntryBase* second = first->mNext;
		if ( first->Compare ( *second )) {
			parent.mFirstChild = second;
			parent.mLastChild = first;
			second->mNext = first;
			first->mNext = nullptr;
		}
		return;
	}

	bool swapped = true;
	// Passes repeat until one makes no swap. With keys wanted in rising order, 3 1 2 becomes 1 2 3
	// in the first pass, and the second ends the loop. Compare must be false for equal entries, or
	// they would swap forever.
	while ( swapped ) {
		swapped = false;
		for ( USProfileEntryBase* entry = parent.mFirstChild; entry && entry->mNext; entry = entry->mNext ) {
			USProfileEntryBase* next = entry->mNext;
			if ( entry->Compare ( *next )) {
				entry->Swap ( *next );
				// The child lists move with the contents; a child left pointing to its old entry
				// would send LeaveEntry up to the wrong parent.
				entry->RepointChildren ();
				next->RepointChildren ();
				swapped = true;
			}
		}
	}
}

//----------------------------------------------------------------//
void USProfileReportBase::TraverseEntries ( USProfileEntryBase& start, TraversalVisitor visitor, bool childrenFirst ) {

	USProfileEntryBase* prevEntry = nullptr;
	USProfileEntryBase* entry = start.mFirstChild;

	while ( entry ) {

		// Taken before the visit, since a removed entry's mNext is gone by the time the loop moves
		// on.
		USProfileEntryBase* next = entry->mNext;

		if ( childrenFirst ) {
			this->TraverseEntries ( *entry, visitor, childrenFirst );
		}

		u32 answer = visitor ( *entry, *this );

		// Ends only this list: callers up the recursion go on with their own siblings. In
		// parents-first order the stopping entry's children are skipped too.
		if ( answer == VISIT_STOP ) return;

		if ( answer == VISIT_REMOVE ) {
			if ( prevEntry ) {
				KGE_ASSERT ( prevEntry->mNext == entry );
				prevEntry->mNext = next;
			}
			else {
				start.mFirstChild = next;
			}
			// When the last child goes, its predecessor becomes the last. For an only child that
			// is null, which matches the emptied mFirstChild.
			if ( start.mLastChild == entry ) {
				start.mLastChild = prevEntry;
			}
			--start.mNumChildren;
			this->ReleaseSubtree ( *entry );
			this->ReleaseEntry ( entry );
		}
		else {
			if ( !childrenFirst ) {
				this->TraverseEntries ( *entry, visitor, childrenFirst );
			}
			prevEntry = entry;
		}
		entry = next;
	}
}

//----------------------------------------------------------------//
u32 USProfileReportBase::VisitEntries ( VisitCallback callback, void* userData ) {

	if ( !this->mRootEntry ) return 0;

	// TraversalVisitor is a plain function pointer with no room for user data, so the callback and
	// its data travel through members of the report.
	struct Visitor {
		static u32 Visit ( USProfileEntryBase& entry, USProfileReportBase& report ) {
			return report.mVisitCallback ( entry, report.mVisitUserData );
		}
	};

	this->mVisitCallback = callback;
	this->mVisitUserData = userData;
	this->TraverseEntries ( *this->mRootEntry, Visitor::Visit, false );
	this->mVisitCallback = nullptr;
	this->mVisitUserData = nullptr;
	return 0;
}

//----------------------------------------------------------------//
USProfileReportBase::USProfileReportBase ( const USHashedString& name, u32 entryPoolLimit ) :
	mName ( name ),
	mEntryPoolLimit ( entryPoolLimit ) {
}

//----------------------------------------------------------------//
USProfileReportBase::~USProfileReportBase () {

	if ( this->mRootEntry ) {
		// This fills the pool up to its limit, so the pool is emptied only afterwards. The root
		// itself is not released here and is deleted below.
		this->ReleaseSubtree ( *this->mRootEntry );
	}
	while ( this->mEntryPool ) {
		USProfileEntryBase* next = this->mEntryPool->mNext;
		delete this->mEntryPool;
		this->mEntryPool = next;
	}
	this->mEntryPoolSize = 0;
	delete this->mMetaRootEntry;
	delete this->mRootEntry;
}
