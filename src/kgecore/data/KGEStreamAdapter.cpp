#include "kgecore/data/KGEStreamAdapter.h"
#include "uslscore/stream/USStream.h"

//================================================================//
// KGEStreamAdapter
//================================================================//

//----------------------------------------------------------------//
// The codec goes first, while the stream it finishes into still exists.
void KGEStreamAdapter::Close () {

	this->CloseDependents ();
	delete this->mCodec;
	this->mCodec = nullptr;
	this->SetStream ( nullptr );

	KGEStream* other = this->mOther.Get ();
	if ( other ) {
		if ( other->GetUSStream ()) this->OnCodecFinished ( *other->GetUSStream ());
		other->RemoveDependent ( *this );
		this->mOther.Set ( *this, nullptr );
	}
}

//----------------------------------------------------------------//
KGEStreamAdapter::KGEStreamAdapter () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEStream )
	RTTI_END
}

//----------------------------------------------------------------//
// Subclasses close in their own destructors; by now nothing is left open.
KGEStreamAdapter::~KGEStreamAdapter () {
	KGE_ASSERT ( !this->mCodec );
}
