#ifndef KGE_EASE_DRIVER_LINK_H
#define KGE_EASE_DRIVER_LINK_H

#include "kgecore/node/KGENode.h"
#include "uslscore/math/USEase.h"

//================================================================//
// KGEEaseDriverLink
//================================================================//
// One attribute an ease driver moves. A plain link adds a fixed change; a
// link with a source follows the source attribute as a moving goal. Nodes
// are held weakly: a link whose target died is skipped. A target attribute
// kept as a plain field is written through its record, the rest through the
// target's ApplyAttr.
struct KGEEaseDriverLink {

	KGEWeakPtr < KGENode >  mSource;
	KGEWeakPtr < KGENode >  mTarget;
	KGEFloatAttr            mTargetField;           // the target's, while it lives; invalid: through ApplyAttr
	u32                     mSourceAttrID = KGENode::NULL_ATTR;
	u32                     mTargetAttrID = KGENode::NULL_ATTR;
	float                   mStartValue = 0.0f;     // plain links: 0
	float                   mEndValue = 0.0f;       // plain links: the change; else the goal last seen
	u32                     mEaseType = USEase::SMOOTH;
};

#endif
