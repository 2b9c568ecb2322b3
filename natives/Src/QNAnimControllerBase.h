#ifndef QN_ANIM_CONTROLLER_BASE_H
#define QN_ANIM_CONTROLLER_BASE_H

#include "uslscore/util/USLinkedList.h"

class QNKavo;

//================================================================//
// QNAnimControllerBase
//================================================================//
// An animation controller as the game singleton updates it: its place in
// the singleton's list and the frame's work in two parts, the pose on a
// pool worker and what must follow on the main thread. The animation
// controller derives from it, joining the list when built
// (QNKavo::AddAnimController) and leaving it when destroyed.
class QNAnimControllerBase {
private:

	friend class QNKavo;

	USLinkedListNode < QNAnimControllerBase* > mKavoLink { this };
	QNKavo*         mKavo = nullptr;    // while listed

public:

	//----------------------------------------------------------------//
	// On a pool worker, alongside every other controller: touches nothing
	// another controller's update touches.
	virtual void    Update                      ( float step, bool force ) = 0;
	// On the main thread after every controller's update, in list order.
	virtual void    ScheduleLinkedJointUpdates  () = 0;
	virtual void    ApplyTrackerTransform       () = 0;

	bool            IsListed                    () const { return this->mKavo != nullptr; }

	                        QNAnimControllerBase    () = default;
	                        QNAnimControllerBase    ( const QNAnimControllerBase& ) = delete;
	QNAnimControllerBase&   operator =              ( const QNAnimControllerBase& ) = delete;
	virtual                 ~QNAnimControllerBase   () = default;
};

#endif
