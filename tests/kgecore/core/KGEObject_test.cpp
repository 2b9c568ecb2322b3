#include "kgecore/core/KGEWeakPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Tracked : public virtual KGEObject {
	static int sAlive;
	std::vector < u32 >* mReleases = nullptr;

	Tracked () { ++sAlive; RTTI_BEGIN RTTI_EXTEND ( KGEObject ) RTTI_END }
	~Tracked () override { --sAlive; }

	void OnRelease ( u32 count ) override {
		if ( this->mReleases ) this->mReleases->push_back ( count );
		KGEObject::OnRelease ( count );
	}
};

int Tracked::sAlive = 0;

TEST ( KGEObject, RetainThenReleaseDeletes ) {
	Tracked* object = new Tracked ();
	object->Retain ();
	EXPECT_EQ ( object->GetRefCount (), 1u );
	object->Release ();
	EXPECT_EQ ( Tracked::sAlive, 0 );
}

TEST ( KGEObject, ReleaseWithoutHandleDoesNothing ) {
	Tracked object;
	object.Release ();
	EXPECT_EQ ( object.GetRefCount (), 0u );
	EXPECT_EQ ( Tracked::sAlive, 1 );
}

TEST ( KGEObject, ReleaseAtZeroReportsZeroAgain ) {
	std::vector < u32 > releases;
	Tracked* object = new Tracked ();
	object->mReleases = &releases;
	KGEWeakPtr < Tracked > weak;
	weak.Set ( object );
	object->AffirmHandle ()->Release ( true );     // no strong retain to drop
	EXPECT_EQ ( releases, std::vector < u32 > ({ 0 }));
	EXPECT_EQ ( Tracked::sAlive, 0 );               // the default OnRelease(0) deletes
	EXPECT_EQ ( weak.Get (), nullptr );             // and the weak count was not taken
}

// Outlives its last release, as a scriptable object whose Lua face still holds it.
struct Kept : Tracked {
	void OnRelease ( u32 count ) override {
		if ( this->mReleases ) this->mReleases->push_back ( count );
	}
};

TEST ( KGEObject, HandleCountsRetainsAndWeakPointersAcrossZero ) {
	std::vector < u32 > releases;
	Kept object;
	object.mReleases = &releases;
	object.Retain ();
	object.Retain ();
	KGEObjectHandle* handle = object.AffirmHandle ();
	EXPECT_EQ ( handle->GetHandleCount (), 2u );    // made while retained: counts those retains
	{
		KGEWeakPtr < Kept > weak;
		weak.Set ( &object );
		EXPECT_EQ ( handle->GetHandleCount (), 3u );
		object.Release ();
		object.Release ();
		EXPECT_EQ ( handle->GetHandleCount (), 1u );    // the weak pointer keeps the handle
		EXPECT_EQ ( weak.Get (), &object );
		object.Release ();                              // at 0 through the handle: reports 0 again
		EXPECT_EQ ( handle->GetHandleCount (), 1u );
	}                                                   // the last weak pointer frees the handle (ASan checks)
	object.Release ();                                  // no handle left: nothing
	EXPECT_EQ ( releases, std::vector < u32 > ({ 1, 0, 0 }));
	EXPECT_EQ ( object.GetRefCount (), 0u );
}

TEST ( KGEObject, UncountedHandleGoesWithItsObject ) {
	Tracked* object = new Tracked ();
	object->AffirmHandle ();
	delete object;                                  // ASan reports the handle if it leaks
	EXPECT_EQ ( Tracked::sAlive, 0 );
}

TEST ( KGEWeakPtr, SeesTheObjectDie ) {
	Tracked* object = new Tracked ();
	object->Retain ();
	KGEWeakPtr < Tracked > weak;
	weak.Set ( object );
	EXPECT_EQ ( weak.Get (), object );
	EXPECT_EQ ( object->GetRefCount (), 1u );       // a weak pointer is no retain

	KGEObjectHandle* handle = object->AffirmHandle ();
	object->Release ();
	EXPECT_EQ ( Tracked::sAlive, 0 );
	EXPECT_FALSE ( handle->IsAlive ());             // the weak count keeps the handle
	EXPECT_EQ ( handle->GetHandleCount (), 1u );
	EXPECT_EQ ( weak.Get (), nullptr );             // frees the handle (ASan checks)
	EXPECT_EQ ( weak.Get (), nullptr );
}

TEST ( KGEWeakPtr, ObjectDeletedDirectlyLeavesHandleForPointer ) {
	KGEWeakPtr < Tracked > weak;
	{
		Tracked object;
		weak.Set ( &object );
		weak.Set ( &object );   // same object: counted once
		EXPECT_EQ ( object.AffirmHandle ()->GetHandleCount (), 1u );
	}
	EXPECT_EQ ( weak.Get (), nullptr );
}

TEST ( KGEWeakPtr, ClearForgetsWithoutTouchingTheObject ) {
	std::vector < u32 > releases;
	Tracked* object = new Tracked ();
	object->mReleases = &releases;
	object->Retain ();
	{
		KGEWeakPtr < Tracked > weak;
		weak.Set ( object );
		KGEWeakPtr < Tracked > copy ( weak );
		EXPECT_EQ ( copy.Get (), object );
	}
	EXPECT_TRUE ( releases.empty ());
	object->Release ();
	EXPECT_EQ ( releases, std::vector < u32 > ({ 0 }));
}

} // namespace
