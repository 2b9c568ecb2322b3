#ifndef TESTS_FAILING_ALLOC_H
#define TESTS_FAILING_ALLOC_H

#include <lua.hpp>

#include <cstddef>

//================================================================//
// FailingAlloc
//================================================================//
// Stands in for a VM's allocator: fails the n-th allocation the VM asks for,
// then passes through again; or every one that grows a block while growth
// is refused; or each growth a rule picks. Frees always reach the VM's own
// allocator, and so do shrinks, unless they are refused too (as an allocator
// past its limit that moves every block refuses them: a sanitizer's).
struct FailingAlloc {
	typedef bool ( *Rule )( size_t oldSize, size_t newSize );

	lua_Alloc       mAlloc = nullptr;
	void*           mUserdata = nullptr;
	int             mCountdown = 0;
	bool            mRefuseGrowth = false;
	bool            mShrinksToo = false;
	Rule            mRefuses = nullptr;
	lua_State*      mInstalledIn = nullptr;

	static void* Alloc ( void* userdata, void* block, size_t oldSize, size_t newSize ) {
		FailingAlloc* self = static_cast < FailingAlloc* >( userdata );
		bool asked = newSize > oldSize || ( self->mShrinksToo && newSize != 0 );
		if ( asked && self->Refuses ( oldSize, newSize )) return nullptr;
		return self->mAlloc ( self->mUserdata, block, oldSize, newSize );
	}

	// Asked of growths only, and of shrinks when they are refused too.
	bool Refuses ( size_t oldSize, size_t newSize ) {
		return this->mRefuseGrowth || ( this->mRefuses && this->mRefuses ( oldSize, newSize )) || --this->mCountdown == 0;
	}

	// Takes the VM's allocator's place until Uninstall, at the latest until
	// it goes, so a test that fails half-way leaves no stale allocator.
	void Install ( lua_State* L ) {
		this->mAlloc = lua_getallocf ( L, &this->mUserdata );
		lua_setallocf ( L, Alloc, this );
		this->mInstalledIn = L;
	}

	void Uninstall ( lua_State* L ) {
		lua_setallocf ( L, this->mAlloc, this->mUserdata );
		this->mInstalledIn = nullptr;
	}

	~FailingAlloc () {
		if ( this->mInstalledIn ) {
			this->Uninstall ( this->mInstalledIn );
		}
	}

	// Refuses growth in the VM's allocator's place, or hands the VM its own
	// allocator back.
	void RefuseGrowth ( lua_State* L, bool refuse ) {
		this->mRefuseGrowth = refuse;
		if ( refuse && !this->mInstalledIn ) {
			this->Install ( L );
		}
		else if ( !refuse && this->mInstalledIn ) {
			this->Uninstall ( this->mInstalledIn );
		}
	}

	// Gives scripts refuseGrowth ( on ), which is RefuseGrowth.
	void RegisterRefuseGrowth ( lua_State* L ) {
		lua_pushlightuserdata ( L, this );
		lua_pushcclosure ( L, []( lua_State* state ) {
			FailingAlloc* self = static_cast < FailingAlloc* >( lua_touserdata ( state, lua_upvalueindex ( 1 )));
			self->RefuseGrowth ( state, lua_toboolean ( state, 1 ) != 0 );
			return 0;
		}, 1 );
		lua_setglobal ( L, "refuseGrowth" );
	}
};

#endif
