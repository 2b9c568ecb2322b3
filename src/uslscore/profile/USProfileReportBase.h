#ifndef US_PROFILE_REPORT_BASE_H
#define US_PROFILE_REPORT_BASE_H

#include "uslscore/util/USHashedString.h"

//================================================================//
// USProfileEntryBase
//================================================================//
// One call path of zone names in a report's tree.
class USProfileEntryBase {
public:

	USProfileEntryBase*     mNext = nullptr;        // next sibling
	USHashedString          mName;
	u16                     mDepth = 0;
	USProfileEntryBase*     mParent = nullptr;
	USProfileEntryBase*     mFirstChild = nullptr;
	USProfileEntryBase*     mLastChild = nullptr;
	u32                     mNumChildren = 0;

	void                    AppendChild     ( USProfileEntryBase& child );
	void                    RepointChildren ();

	virtual                 ~USProfileEntryBase () = default;
	virtual void            Reset           ();
	// True when other must come before this entry.
	virtual bool            Compare         ( const USProfileEntryBase& other ) const = 0;
	// Copies everything but the sibling link.
	virtual void            CopyFrom        ( const USProfileEntryBase& other );
	virtual void            Swap            ( USProfileEntryBase& other ) = 0;
};

//================================================================//
// USProfileReportBase
//================================================================//
// Turns nested zone enters and leaves, delivered once per update, into a
// persistent tree with one entry per call path. Released entries are kept in
// a bounded pool; what is counted per entry is left to the derived report.
class USProfileReportBase {
public:

	enum {
		VISIT_CONTINUE,
		VISIT_STOP,         // skips the remaining siblings of the visited entry
		VISIT_REMOVE,       // removes the visited entry with its subtree
	};

	typedef u32 ( *VisitCallback )( USProfileEntryBase& entry, void* userData );
	typedef u32 ( *TraversalVisitor )( USProfileEntryBase& entry, USProfileReportBase& report );

protected:

	USHashedString          mName;
	USProfileEntryBase*     mRootEntry = nullptr;
	USProfileEntryBase*     mMetaRootEntry = nullptr;
	USProfileEntryBase*     mCurrentEntry = nullptr;

	TraversalVisitor        mTraversalVisitor = nullptr;
	VisitCallback           mVisitCallback = nullptr;
	void*                   mVisitUserData = nullptr;

	USProfileEntryBase*     mEntryPool = nullptr;
	u32                     mEntryPoolLimit;
	u32                     mEntryPoolSize = 0;

	USProfileEntryBase*     AllocEntry          ( USProfileEntryBase* parent, const USHashedString& name );
	void                    ReleaseEntry        ( USProfileEntryBase* entry );
	void                    ReleaseSubtree      ( USProfileEntryBase& entry );
	void                    TraverseEntries     ( USProfileEntryBase& start, TraversalVisitor visitor, bool childrenFirst );

	virtual void            OnBeginUpdate       () = 0;
	virtual void            OnEnterEntry        ( USProfileEntryBase& entry ) = 0;
	virtual void            OnLeaveEntry        ( USProfileEntryBase& entry, u64 startMicroseconds, u32 durationMicroseconds ) = 0;
	virtual void            OnEndUpdate         () = 0;
	virtual USProfileEntryBase* CreateEntry     ( USProfileEntryBase* parent, const USHashedString& name ) = 0;

public:

	void                    BeginUpdate         ();
	void                    EndUpdate           ();
	void                    EnterEntry          ( const USHashedString& name );
	u32                     GetEntryPoolSize    () const { return this->mEntryPoolSize; }
	USHashedString          GetName             () const { return this->mName; }
	USProfileEntryBase*     GetRootEntry        () const { return this->mRootEntry; }
	void                    LeaveEntry          ( const USHashedString& name, u64 startMicroseconds, u32 durationMicroseconds );
	// Orders the children by their Compare, first-wanted first; equal ones
	// keep their order. Swapped entries move their contents, not their places.
	static void             SortChildren        ( USProfileEntryBase& parent );

	// Visits every entry below the root, parents before children.
	virtual u32             VisitEntries        ( VisitCallback callback, void* userData );

	                        USProfileReportBase ( const USHashedString& name, u32 entryPoolLimit );
	                        USProfileReportBase ( const USProfileReportBase& ) = delete;
	USProfileReportBase&    operator =          ( const USProfileReportBase& ) = delete;
	virtual                 ~USProfileReportBase ();
};

#endif
