#ifndef FUZZ_FUZZ_INPUT_H
#define FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Splits a fuzzer's input into the choices a harness makes (taken from the
// front) and the data it feeds the parser (the rest). Reads past the end give
// zeros, so every input is a valid script of choices.
class FuzzInput {
public:

	FuzzInput ( const uint8_t* data, size_t size ) : mData ( data ), mSize ( size ) {}

	//----------------------------------------------------------------//
	uint8_t Byte () {
		return this->mCursor < this->mSize ? this->mData [ this->mCursor++ ] : 0;
	}

	//----------------------------------------------------------------//
	uint32_t U32 () {
		uint32_t value = 0;
		for ( int i = 0; i < 4; ++i ) value = ( value << 8 ) | this->Byte ();
		return value;
	}

	//----------------------------------------------------------------//
	bool Empty () const {
		return this->mCursor >= this->mSize;
	}

	//----------------------------------------------------------------//
	// Everything not taken yet.
	std::string Rest () {
		std::string rest = this->mCursor < this->mSize
			? std::string (( const char* )this->mData + this->mCursor, this->mSize - this->mCursor ) : std::string ();
		this->mCursor = this->mSize;
		return rest;
	}

	//----------------------------------------------------------------//
	// Up to count bytes, fewer at the end.
	std::string Take ( size_t count ) {
		size_t left = this->mCursor < this->mSize ? this->mSize - this->mCursor : 0;
		if ( count > left ) count = left;
		std::string taken (( const char* )this->mData + this->mCursor, count );
		this->mCursor += count;
		return taken;
	}

private:

	const uint8_t*  mData;
	size_t          mSize;
	size_t          mCursor = 0;
};

// A differential harness's verdict: the parser and its reference disagree.
#define FUZZ_CHECK(condition) \
	do { if ( !( condition )) { fprintf ( stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__ ); abort (); }} while ( 0 )

#endif
