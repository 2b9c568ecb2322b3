#include "zlcore/zl_mem.h"
#include "zlcore/ZLAllocationFailure.h"
#include "zlcore/zl_tlsf.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

struct ZLTlsfPool {
	tlsf_t          mTlsf;
	char*           mMemory;
	size_t          mSize;
	ZLTlsfPool*     mNext;      // every live pool, so a block finds its own
	std::mutex      mLock;      // worker threads allocate too (every new comes here)
};

namespace {

// Constant-initialised, so allocations made before static constructors run see them.
std::atomic < ZLTlsfPool* > sInstalled { nullptr };
std::atomic < ZLTlsfPool* > sPools { nullptr };
std::mutex sPoolsMutex;

ZLTlsfPool* PoolOf ( void* ptr ) {
	char* bytes = static_cast < char* >( ptr );
	for ( ZLTlsfPool* pool = sPools.load ( std::memory_order_acquire ); pool; pool = pool->mNext ) {
		if ( bytes >= pool->mMemory && bytes < pool->mMemory + pool->mSize ) return pool;
	}
	return nullptr;
}

void* PoolMalloc ( ZLTlsfPool* pool, size_t size ) {
	std::lock_guard < std::mutex > lock ( pool->mLock );
	return tlsf_malloc ( pool->mTlsf, size );
}

} // namespace

//================================================================//
// allocation
//================================================================//

void* zl_malloc ( size_t size ) {
	if ( ZLAllocationFailure::Fails ()) return nullptr;
	ZLTlsfPool* pool = sInstalled.load ( std::memory_order_acquire );
	return pool ? PoolMalloc ( pool, size ) : malloc ( size );
}

void* zl_calloc ( size_t count, size_t size ) {
	if ( ZLAllocationFailure::Fails ()) return nullptr;
	ZLTlsfPool* pool = sInstalled.load ( std::memory_order_acquire );
	if ( !pool ) return calloc ( count, size );
	if ( size && count > SIZE_MAX / size ) return nullptr;
	void* ptr = PoolMalloc ( pool, count * size );
	if ( ptr ) memset ( ptr, 0, count * size );
	return ptr;
}

// A block keeps to the allocator that gave it: a C heap block stays on the C
// heap even while a pool is installed, since its old size is not known here.
void* zl_realloc ( void* ptr, size_t size ) {
	if ( !ptr ) return zl_malloc ( size );
	if ( ZLAllocationFailure::Fails ()) return nullptr;
	ZLTlsfPool* pool = PoolOf ( ptr );
	if ( !pool ) return realloc ( ptr, size );
	std::lock_guard < std::mutex > lock ( pool->mLock );
	return tlsf_realloc ( pool->mTlsf, ptr, size );
}

void zl_free ( void* ptr ) {
	if ( !ptr ) return;
	ZLTlsfPool* pool = PoolOf ( ptr );
	if ( pool ) {
		std::lock_guard < std::mutex > lock ( pool->mLock );
		tlsf_free ( pool->mTlsf, ptr );
	}
	else {
		free ( ptr );
	}
}

//================================================================//
// pool
//================================================================//

// Record and memory come from the C runtime, never from an installed pool.
ZLTlsfPool* zl_tlsf_create_pool ( size_t bytes ) {
	if ( bytes < tlsf_pool_size_min () || bytes > tlsf_pool_size_max ()) {
		tlsf_create ( nullptr, bytes ); // refuses the size before touching memory, and says so
		return nullptr;
	}
	void* record = malloc ( sizeof ( ZLTlsfPool ));
	char* memory = static_cast < char* >( malloc ( bytes ));
	tlsf_t tlsf = record && memory ? tlsf_create ( memory, bytes ) : nullptr;
	if ( !tlsf ) {
		free ( memory );
		free ( record );
		return nullptr;
	}
	ZLTlsfPool* pool = new ( record ) ZLTlsfPool ();
	pool->mTlsf = tlsf;
	pool->mMemory = memory;
	pool->mSize = bytes;

	std::lock_guard < std::mutex > lock ( sPoolsMutex );
	pool->mNext = sPools.load ( std::memory_order_relaxed );
	sPools.store ( pool, std::memory_order_release );
	return pool;
}

void zl_tlsf_destroy_pool ( ZLTlsfPool* pool ) {
	if ( !pool ) return;
	ZLTlsfPool* installed = pool;
	sInstalled.compare_exchange_strong ( installed, nullptr );
	{
		std::lock_guard < std::mutex > lock ( sPoolsMutex );
		ZLTlsfPool* head = sPools.load ( std::memory_order_relaxed );
		if ( head == pool ) {
			sPools.store ( pool->mNext, std::memory_order_release );
		}
		else {
			for ( ZLTlsfPool* cursor = head; cursor; cursor = cursor->mNext ) {
				if ( cursor->mNext == pool ) {
					cursor->mNext = pool->mNext;
					break;
				}
			}
		}
	}
	tlsf_destroy ( pool->mTlsf );
	free ( pool->mMemory );
	pool->~ZLTlsfPool ();
	free ( pool );
}

ZLTlsfPool* zl_tlsf_get_pool () {
	return sInstalled.load ();
}

void zl_tlsf_set_pool ( ZLTlsfPool* pool ) {
	sInstalled.store ( pool, std::memory_order_release );
}

void* zl_tlsf_get_handle ( ZLTlsfPool* pool ) {
	return pool ? pool->mTlsf : nullptr;
}

//================================================================//
// global operator new and delete
//================================================================//

// A thread sanitizer build keeps the sanitizer's own operators, which are
// where it learns of each object's birth and death.
#if !defined ( KGE_TSAN )

namespace {

// As the standard's operator new does: while no block is found the
// new-handler is called, which may make room or throw; without one,
// std::bad_alloc is thrown.
template < typename ALLOC >
void* AllocOrThrow ( ALLOC alloc ) {
	for ( ;; ) {
		void* ptr = alloc ();
		if ( ptr ) return ptr;
		std::new_handler handler = std::get_new_handler ();
		if ( !handler ) throw std::bad_alloc ();
		handler ();
	}
}

// The nothrow forms call the new-handler too, and answer null where the
// others throw.
template < typename ALLOC >
void* AllocOrNull ( ALLOC alloc ) {
	try {
		return AllocOrThrow ( alloc );
	}
	catch ( const std::bad_alloc& ) {
		return nullptr;
	}
}

void* Alloc ( size_t size ) {
	return zl_malloc ( size ? size : 1 );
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

} // namespace

void* operator new ( size_t size ) { return AllocOrThrow ([ size ] { return Alloc ( size ); }); }
void* operator new[] ( size_t size ) { return AllocOrThrow ([ size ] { return Alloc ( size ); }); }
void* operator new ( size_t size, const std::nothrow_t& ) noexcept { return AllocOrNull ([ size ] { return Alloc ( size ); }); }
void* operator new[] ( size_t size, const std::nothrow_t& ) noexcept { return AllocOrNull ([ size ] { return Alloc ( size ); }); }

void operator delete ( void* ptr ) noexcept { zl_free ( ptr ); }
void operator delete[] ( void* ptr ) noexcept { zl_free ( ptr ); }
void operator delete ( void* ptr, size_t ) noexcept { zl_free ( ptr ); }
void operator delete[] ( void* ptr, size_t ) noexcept { zl_free ( ptr ); }
void operator delete ( void* ptr, const std::nothrow_t& ) noexcept { zl_free ( ptr ); }
void operator delete[] ( void* ptr, const std::nothrow_t& ) noexcept { zl_free ( ptr ); }

void* operator new ( size_t size, std::align_val_t align ) { return AllocOrThrow ([ = ] { return AllocAligned ( size, align ); }); }
void* operator new[] ( size_t size, std::align_val_t align ) { return AllocOrThrow ([ = ] { return AllocAligned ( size, align ); }); }
void* operator new ( size_t size, std::align_val_t align, const std::nothrow_t& ) noexcept { return AllocOrNull ([ = ] { return AllocAligned ( size, align ); }); }
void* operator new[] ( size_t size, std::align_val_t align, const std::nothrow_t& ) noexcept { return AllocOrNull ([ = ] { return AllocAligned ( size, align ); }); }

void operator delete ( void* ptr, std::align_val_t ) noexcept { FreeAligned ( ptr ); }
void operator delete[] ( void* ptr, std::align_val_t ) noexcept { FreeAligned ( ptr ); }
void operator delete ( void* ptr, size_t, std::align_val_t ) noexcept { FreeAligned ( ptr ); }
void operator delete[] ( void* ptr, size_t, std::align_val_t ) noexcept { FreeAligned ( ptr ); }
void operator delete ( void* ptr, std::align_val_t, const std::nothrow_t& ) noexcept { FreeAligned ( ptr ); }
void operator delete[] ( void* ptr, std::align_val_t, const std::nothrow_t& ) noexcept { FreeAligned ( ptr ); }

#endif
