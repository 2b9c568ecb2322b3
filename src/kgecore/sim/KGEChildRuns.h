#ifndef KGE_CHILD_RUNS_H
#define KGE_CHILD_RUNS_H

#include "zlcore/zl_types.h"

class KGEAction;

//================================================================//
// KGEChildRuns
//================================================================//
// Children of one action that a loop of their own steps in the action's
// child walk, in the walk's place: each joined child has a record, and a run
// is a stretch of records whose children follow each other in the child
// list. Children join (KGEAction::OfferToRuns) after an update of the walk. The walk hands a run its first child and goes on after the last
// child the run stepped, so every child's effects keep their order among its
// siblings'. A child that the run can't step as the walk would (it ends its
// span, its target died) ends the run, and the walk updates it itself.
// Joined children stay in the tree: they leave their run, never the list,
// when anything about them changes that the run doesn't follow.
class KGEChildRuns {
public:

	static constexpr u32 NO_SLOT = 0xffffffff;

	//----------------------------------------------------------------//
	// The record of the slot is dropped; listed tells whether its child
	// stays in the list.
	virtual void        Leave           ( u32 slot, bool listed ) = 0;
	// Steps the run from the child's record on with the parent's scaled
	// step (0 in a pass that runs no update of the child's): answers the
	// last child stepped, or null when the first wants the walk's update.
	virtual KGEAction*  StepRun         ( KGEAction& first, float step ) = 0;
	// Drops the records left behind, outside the parent's walk.
	virtual void        Tidy            () = 0;

	virtual             ~KGEChildRuns   () {}
};

#endif
