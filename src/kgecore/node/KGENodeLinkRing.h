#ifndef KGE_NODE_LINK_RING_H
#define KGE_NODE_LINK_RING_H

#include "kgecore/node/KGENodeLink.h"

#include <cstdint>

//================================================================//
// KGENodeLinkRing
//================================================================//
// One of a node's two lists of links, in the graph's order: newest first, and
// every removal leaves the rest reversed. The links make a ring through the
// neighbours SIDES names, read from the first link one way round. A removal
// unhooks the link and turns the way round, so it takes the same time however
// long the list is: a node that goes unhooks each of its links from the node
// at the other end, and a walk of that node's list for each made taking down
// many nodes linked to one quadratic.
//
// The word holds the first link with the way round in its lowest bit (links
// are aligned), so the two lists take a node no more room than two heads.
// An empty list is the word 0.
template < KGENodeLink* ( KGENodeLink::*SIDES )[ 2 ]>
class KGENodeLinkRing {
private:

	uintptr_t       mWord = 0;

	//----------------------------------------------------------------//
	static KGENodeLink*& Side ( KGENodeLink& link, uintptr_t way ) {
		return ( link.*SIDES )[ way ];
	}

	//----------------------------------------------------------------//
	void Set ( KGENodeLink& first, uintptr_t way ) {
		this->mWord = reinterpret_cast < uintptr_t >( &first ) | way;
	}

	//----------------------------------------------------------------//
	uintptr_t Way () const {
		return this->mWord & 1;
	}

public:

	//----------------------------------------------------------------//
	KGENodeLink* First () const {
		return reinterpret_cast < KGENodeLink* >( this->mWord & ~( uintptr_t )1 );
	}

	//----------------------------------------------------------------//
	bool IsEmpty () const {
		return this->mWord == 0;
	}

	//----------------------------------------------------------------//
	// 0 for an empty list, so that two lists are tested in one.
	uintptr_t GetWord () const {
		return this->mWord;
	}

	//----------------------------------------------------------------//
	// The link after the given one; null after the last.
	KGENodeLink* Next ( KGENodeLink& link ) const {
		KGENodeLink* next = Side ( link, this->Way ());
		return next == this->First () ? nullptr : next;
	}

	//----------------------------------------------------------------//
	void PushFront ( KGENodeLink& link ) {

		KGENodeLink* first = this->First ();
		if ( !first ) {
			Side ( link, 0 ) = &link;
			Side ( link, 1 ) = &link;
			this->Set ( link, 0 );
			return;
		}
		uintptr_t way = this->Way ();
		KGENodeLink* last = Side ( *first, way ^ 1 );
		Side ( link, way ) = first;
		Side ( link, way ^ 1 ) = last;
		Side ( *last, way ) = &link;
		Side ( *first, way ^ 1 ) = &link;
		this->Set ( link, way );
	}

	//----------------------------------------------------------------//
	// The rest, reversed, starts at the last link and runs the other way.
	void Remove ( KGENodeLink& link ) {

		uintptr_t way = this->Way ();
		KGENodeLink* next = Side ( link, way );
		if ( next == &link ) {
			this->mWord = 0;
			return;
		}
		KGENodeLink* prev = Side ( link, way ^ 1 );
		Side ( *prev, way ) = next;
		Side ( *next, way ^ 1 ) = prev;

		KGENodeLink* first = this->First () == &link ? next : this->First ();
		this->Set ( *Side ( *first, way ^ 1 ), way ^ 1 );
	}
};

#endif
