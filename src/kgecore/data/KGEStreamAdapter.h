#ifndef KGE_STREAM_ADAPTER_H
#define KGE_STREAM_ADAPTER_H

#include "kgecore/data/KGEStream.h"

//================================================================//
// KGEStreamAdapter
//================================================================//
// Base of the readers and writers: a codec of its own, opened over the
// stream another script stream has open. It keeps that stream's object alive
// while open, and that object closes the adapter before it closes or
// reopens itself, so the codec never reaches a stream that is gone. Deleting
// the codec finishes its output (a writer's last group or deflate tail).
class KGEStreamAdapter :
	public KGEStream {
private:

	USStream*                       mCodec = nullptr;       // owned
	KGELuaSharedPtr < KGEStream >   mOther;

protected:

	//----------------------------------------------------------------//
	// Takes the codec over, opened or not; false when the other stream has
	// nothing open. The codec's own open result doesn't change the answer: a
	// codec that could not start moves nothing. A subclass may give the codec
	// a stream of its own to work on in place of the other stream's.
	template < typename CODEC >
	bool Adopt ( KGEStream& other, CODEC* codec, USStream* codecStream = nullptr ) {
		this->Close ();
		this->mCodec = codec;
		if ( !other.IsOpen ()) return false;
		this->mOther.Set ( *this, &other );
		other.AddDependent ( *this );
		codec->Open ( codecStream ? codecStream : other.GetUSStream ());
		this->SetStream ( codec );
		return true;
	}

	USStream*       GetCodec                () const { return this->mCodec; }
	// At close, after the codec has finished, while the other stream is still
	// open: the moment to pass on what the codec wrote elsewhere.
	virtual void    OnCodecFinished         ( USStream& other ) { ( void )other; }

public:

	//----------------------------------------------------------------//
	void            Close                   () override;

	                KGEStreamAdapter        ();
	                ~KGEStreamAdapter       () override;
};

#endif
