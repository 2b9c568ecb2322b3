/*
 * Links caller-owned nodes into a list without allocating anything. Each node points back to its
 * list, and PushBack and Remove keep that pointer, the neighbour links, the ends and the count in
 * step. PopFront, Clear and both destructors go through Remove, so unlinking happens in one place.
 */
#ifndef US_LINKED_LIST_H
#define US_LINKED_LIST_H

#include "zlcore/zl_types.h"

template < typename TYPE > class USLinkedList;

//================================================================//
// USLinkedListNode
//================================================================//
// Embedded in whatever it lists; it leaves its list when it is destroyed.
template < typename TYPE >
class USLinkedListNode {
private:

	friend class USLinkedList < TYPE >;

	TYPE                        mItem;
	USLinkedListNode*           mPrev = nullptr;
	USLinkedListNode*           mNext = nullptr;
	USLinkedList < TYPE >*      mList = nullptr;

public:

	TYPE&                       Item        () { return this->mItem; }
	USLinkedList < TYPE >*      GetList     () const { return this->mList; }
	USLinkedListNode*           Next        () const { return this->mNext; }
	USLinkedListNode*           Prev        () const { return this->mPrev; }

	explicit USLinkedListNode ( const TYPE& item ) : mItem ( item ) {}
	// A copy would carry links that the neighbours don't return, so nodes stay where they were
	// made.
	USLinkedListNode ( const USLinkedListNode& ) = delete;
	USLinkedListNode& operator = ( const USLinkedListNode& ) = delete;

	~USLinkedListNode () {
		if ( this->mList ) {
			this->mList->Remove ( *this );
		}
	}
};

//================================================================//
// USLinkedList
//================================================================//
// An intrusive doubly linked list. It owns nothing: Clear only detaches.
template < typename TYPE >
class USLinkedList {
public:

	typedef USLinkedListNode < TYPE > Node;

private:

	Node*       mHead = nullptr;
	Node*       mTail = nullptr;
	u32         mCount = 0;

public:

	//----------------------------------------------------------------//
	void Clear () {
		// Remove moves mHead on to the next node, which is what ends this loop.
		while ( this->mHead ) {
			this->Remove ( *this->mHead );
		}
	}

	//----------------------------------------------------------------//
	u32     Count       () const { return this->mCount; }
	Node*   Head        () const { return this->mHead; }
	bool    IsEmpty     () const { return this->mCount == 0; }

	//----------------------------------------------------------------//
	Node* PopFront () {
		// Null when the list is empty; otherwise the node is detached but still alive, and belongs
		// to the caller as before.
		Node* node = this->mHead;
		if ( node ) {
			this->Remove ( *node );
		}
		return node;
	}

	//----------------------------------------------------------------//
	void PushBack ( Node& node ) {
		// A node is in one list at most. Pushing one that is already in this list moves it to the
		// back.
		if ( node.mList ) {
			node.mList->Remove ( node );
		}
		node.mList = this;
		node.mPrev = this->mTail;
		node.mNext = nullptr;
		if ( this->mTail ) {
			this->mTail->mNext = &node;
		}
		else {
			this->mHead = &node;
		}
		this->mTail = &node;
		++this->mCount;
	}

	//----------------------------------------------------------------//
	void Remove ( Node& node ) {
		// A node of another list, or of none, is left untouched, so removing a node twice changes
		// the count once.
		if ( node.mList != this ) return;
		( node.mPrev ? node.mPrev->mNext : this->mHead ) = node.mNext;
		( node.mNext ? node.mNext->mPrev : this->mTail ) = node.mPrev;
		// The links are gone after this, so a loop that removes nodes must read Next before it
		// calls Remove.
		node.mPrev = nullptr;
		node.mNext = nullptr;
		node.mList = nullptr;
		--this->mCount;
	}

	//----------------------------------------------------------------//
	USLinkedList () = default;
	USLinkedList ( const USLinkedList& ) = delete;
	USLinkedList& operator = ( const USLinkedList& ) = delete;

	~USLinkedList () {
		// Nodes that outlive the list get a null mList here, so their destructors don't reach for
		// a list that is gone.
		this->Clear ();
	}
};

#endif
