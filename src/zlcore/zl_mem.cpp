#include "zlcore/zl_mem.h"

#include <cstdint>
#include <cstdlib>
#include <new>

//================================================================//
// allocation
//================================================================//

void* zl_malloc ( size_t size ) {
	return malloc ( size );
}

void* zl_calloc ( size_t count, size_t size ) {
	return calloc ( count, size );
}

void* zl_realloc ( void* ptr, size_t size ) {
	return realloc ( ptr, size );
}

void zl_free ( void* ptr ) {
	free ( ptr );
}

//================================================================//
// global operator new and delete
//================================================================//

namespace {

void* AllocOrThrow ( size_t size ) {
	void* ptr = zl_malloc ( size ? size : 1 );
	if ( !ptr ) throw std::bad_alloc ();
	return ptr;
}

// Over-aligned blocks keep the start of the underlying allocation in the word
// just below the aligned address.
void* AllocAligned ( size_t size, std::align_val_t align ) {
	size_t alignment = static_cast < size_t >( align );
	if ( alignment < sizeof ( void* )) alignment = sizeof ( void* );
	if ( size > SIZE_MAX - alignment - sizeof ( void* )) return nullptr;
	void* raw = zl_malloc ( size + alignment + sizeof ( void* ));
	if ( !raw ) return nullptr;
	uintptr_t base = reinterpret_cast < uintptr_t >( raw ) + sizeof ( void* );
	uintptr_t aligned = ( base + alignment - 1 ) & ~( uintptr_t )( alignment - 1 );
	reinterpret_cast < void** >( aligned )[ -1 ] = raw;
	return reinterpret_cast < void* >( aligned );
}

void FreeAligned ( void* ptr ) {
	if ( ptr ) zl_free ( reinterpret_cast < void** >( ptr )[ -1 ]);
}

void* AllocAlignedOrThrow ( size_t size, std::align_val_t align ) {
	void* ptr = AllocAligned ( size, align );
	if ( !ptr ) throw std::bad_alloc ();
	return ptr;
}

} // namespace

void* operator new ( size_t size ) { return AllocOrThrow ( size ); }
void* operator new[] ( size_t size ) { return AllocOrThrow ( size ); }
void* operator new ( size_t size, const std::nothrow_t& ) noexcept { return zl_malloc ( size ? size : 1 ); }
void* operator new[] ( size_t size, const std::nothrow_t& ) noexcept { return zl_malloc ( size ? size : 1 ); }

void operator delete ( void* ptr ) noexcept { zl_free ( ptr ); }
void operator delete[] ( void* ptr ) noexcept { zl_free ( ptr ); }
void operator delete ( void* ptr, size_t ) noexcept { zl_free ( ptr ); }
void operator delete[] ( void* ptr, size_t ) noexcept { zl_free ( ptr ); }
void operator delete ( void* ptr, const std::nothrow_t& ) noexcept { zl_free ( ptr ); }
void operator delete[] ( void* ptr, const std::nothrow_t& ) noexcept { zl_free ( ptr ); }

void* operator new ( size_t size, std::align_val_t align ) { return AllocAlignedOrThrow ( size, align ); }
void* operator new[] ( size_t size, std::align_val_t align ) { return AllocAlignedOrThrow ( size, align ); }
void* operator new ( size_t size, std::align_val_t align, const std::nothrow_t& ) noexcept { return AllocAligned ( size, align ); }
void* operator new[] ( size_t size, std::align_val_t align, const std::nothrow_t& ) noexcept { return AllocAligned ( size, align ); }

void operator delete ( void* ptr, std::align_val_t ) noexcept { FreeAligned ( ptr ); }
void operator delete[] ( void* ptr, std::align_val_t ) noexcept { FreeAligned ( ptr ); }
void operator delete ( void* ptr, size_t, std::align_val_t ) noexcept { FreeAligned ( ptr ); }
void operator delete[] ( void* ptr, size_t, std::align_val_t ) noexcept { FreeAligned ( ptr ); }
void operator delete ( void* ptr, std::align_val_t, const std::nothrow_t& ) noexcept { FreeAligned ( ptr ); }
void operator delete[] ( void* ptr, std::align_val_t, const std::nothrow_t& ) noexcept { FreeAligned ( ptr ); }
