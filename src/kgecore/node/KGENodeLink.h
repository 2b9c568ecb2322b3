#ifndef KGE_NODE_LINK_H
#define KGE_NODE_LINK_H

#include "kgecore/node/KGEAttrValue.h"

class KGENode;

//================================================================//
// KGENodeLink
//================================================================//
// One link of the dependency graph, shared by the two nodes it joins: it sits
// in the source's push list and in the destination's pull list. Whichever
// side removes it frees it. Both ids are the null attribute for a node link,
// which only orders the updates.
struct KGENodeLink {

	static constexpr u32 NULL_ATTR = 0x3fffffff;

	KGENode*        mSourceNode = nullptr;
	KGENode*        mDestNode = nullptr;
	// The link's neighbours in each list, one each way round its ring
	// (KGENodeLinkRing).
	KGENodeLink*    mInSource [ 2 ] = {};      // the source's push list
	KGENodeLink*    mInDest [ 2 ] = {};        // the destination's pull list
	u32             mSourceAttrID = NULL_ATTR;
	u32             mDestAttrID = NULL_ATTR;
	bool            mIsActive = false;

	//----------------------------------------------------------------//
	bool IsNodeLink () const {
		return this->mDestAttrID == NULL_ATTR;
	}

	//----------------------------------------------------------------//
	// A link transfers a value when its source can be read and its
	// destination written; a node link is active but carries nothing.
	void UpdateActive () {
		this->mIsActive = ( this->mSourceAttrID & ATTR_FLAG_READ ) && ( this->mDestAttrID & ATTR_FLAG_WRITE ) && ( this->mSourceAttrID != NULL_ATTR );
	}
};

#endif
