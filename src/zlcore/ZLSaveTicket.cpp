#include "zlcore/ZLSaveTicket.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/zl_sys.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

namespace {

// A held ticket; a deferred save's knows its target and its save.
struct HeldTicket {
	std::string                                 mTarget;
	std::weak_ptr < ZLSaveTicket::Deferred >    mSave;
};

//================================================================//
// SaveOrder
//================================================================//
// The process's tickets: those held, and for each target the latest that
// landed there while an earlier one was held. An entry no held ticket is
// older than can supersede nothing and goes, so the table stays as small as
// the saves in flight.
struct SaveOrder {
	std::mutex                          mMutex;
	u64                                 mLastTaken = 0;
	std::map < u64, HeldTicket >        mHeld;
	std::map < std::string, u64 >       mLanded;

	//----------------------------------------------------------------//
	bool IsSuperseded ( u64 number, const std::string& target ) const {
		auto landed = this->mLanded.find ( target );
		return ( landed != this->mLanded.end ()) && ( landed->second > number );
	}

	//----------------------------------------------------------------//
	void Prune () {
		u64 oldestHeld = this->mHeld.empty () ? UINT64_MAX : this->mHeld.begin ()->first;
		for ( auto landed = this->mLanded.begin (); landed != this->mLanded.end (); ) {
			landed = landed->second < oldestHeld ? this->mLanded.erase ( landed ) : std::next ( landed );
		}
	}

	//----------------------------------------------------------------//
	// Kept while a held ticket is older: that one's save is to give way.
	void Record ( u64 number, const std::string& target ) {
		if ( !this->mHeld.empty () && ( this->mHeld.begin ()->first < number )) {
			this->mLanded [ target ] = number;
		}
	}

	//----------------------------------------------------------------//
	u64 Take ( HeldTicket held = HeldTicket ()) {
		std::lock_guard < std::mutex > lock ( this->mMutex );
		u64 number = this->mLastTaken + 1;
		this->mHeld.emplace ( number, std::move ( held ));
		this->mLastTaken = number;
		return number;
	}

	//----------------------------------------------------------------//
	// One at a time, in the order asked, each outside the lock: a save lands
	// under it, and one whose last holder lets it go here gives its ticket
	// back under it. Nothing is allocated: the end for want of memory writes
	// its saves so.
	template < typename CONCERNED >
	void WriteDeferred ( const CONCERNED& concerned ) {
		for ( u64 after = 0;; ) {
			std::shared_ptr < ZLSaveTicket::Deferred > save;
			{
				std::lock_guard < std::mutex > lock ( this->mMutex );
				for ( auto held = this->mHeld.upper_bound ( after ); !save && ( held != this->mHeld.end ()); ++held ) {
					after = held->first;
					if ( concerned ( held->second.mTarget )) {
						save = held->second.mSave.lock ();
					}
				}
			}
			if ( !save ) return;
			save->Write ();
		}
	}

	//----------------------------------------------------------------//
	void Release ( u64 number ) {
		std::lock_guard < std::mutex > lock ( this->mMutex );
		this->mHeld.erase ( number );
		this->Prune ();
	}
};

//----------------------------------------------------------------//
// Never destroyed: tickets may be given back by objects the process ends
// after its statics. Made in place, so that its making allocates nothing:
// the end for want of memory may be the first to ask for it.
SaveOrder& Order () {
	alignas ( SaveOrder ) static unsigned char storage [ sizeof ( SaveOrder )];
	static SaveOrder* order = new ( storage ) SaveOrder ();
	return *order;
}

} // namespace

//================================================================//
// ZLSaveTicket
//================================================================//

//----------------------------------------------------------------//
bool ZLSaveTicket::IsSuperseded ( const std::string& target ) const {
	SaveOrder& order = Order ();
	std::lock_guard < std::mutex > lock ( order.mMutex );
	return this->mNumber && order.IsSuperseded ( this->mNumber, target );
}

//----------------------------------------------------------------//
// The test and the rename are one step for every save of the process.
bool ZLSaveTicket::Land ( const std::string& file, const std::string& target, bool& superseded ) {

	SaveOrder& order = Order ();
	std::lock_guard < std::mutex > lock ( order.mMutex );
	superseded = this->mNumber && order.IsSuperseded ( this->mNumber, target );
	if ( superseded ) return true;
	if ( rename ( file.c_str (), target.c_str ()) != 0 ) return false;
	if ( this->mNumber ) {
		order.Record ( this->mNumber, target );
	}
	return true;
}

//----------------------------------------------------------------//
// The number is taken under the lock of the rename, so no save asked later
// can have landed first.
bool ZLSaveTicket::Replace ( const std::string& file, const std::string& target ) {

	SaveOrder& order = Order ();
	std::lock_guard < std::mutex > lock ( order.mMutex );
	if ( rename ( file.c_str (), target.c_str ()) != 0 ) return false;
	order.Record ( ++order.mLastTaken, target );
	return true;
}

//----------------------------------------------------------------//
// A folder is known by its own path, links resolved: what is in it is
// reached through a link to it too.
void ZLSaveTicket::Settle ( const char* path, bool itself ) {

	if ( !path ) return;
	std::string absolute = ZLFileSystem::Get ().GetAbsoluteFilePath ( path );
	std::string target = TargetOf ( absolute );
	std::string folder;
	if ( !zl_sys_realpath ( absolute.c_str (), folder )) {
		folder = target;
	}
	if ( folder.back () != '/' ) {
		folder += '/';
	}
	Order ().WriteDeferred ([ & ]( const std::string& held ) {
		return ( itself && ( held == target )) || ( held.compare ( 0, folder.size (), folder ) == 0 );
	});
}

//----------------------------------------------------------------//
void ZLSaveTicket::SettleAll () {
	Order ().WriteDeferred ([]( const std::string& ) { return true; });
}

//----------------------------------------------------------------//
void ZLSaveTicket::Release () {
	if ( this->mNumber ) {
		Order ().Release ( this->mNumber );
	}
	this->mNumber = 0;
}

//----------------------------------------------------------------//
ZLSaveTicket ZLSaveTicket::Take () {
	ZLSaveTicket ticket;
	ticket.mNumber = Order ().Take ();
	return ticket;
}

//----------------------------------------------------------------//
ZLSaveTicket ZLSaveTicket::TakeDeferred ( const std::string& target, const std::weak_ptr < Deferred >& save ) {
	ZLSaveTicket ticket;
	ticket.mNumber = Order ().Take ({ target, save });
	return ticket;
}

//----------------------------------------------------------------//
// A save asked before its folder is made is known by the name it lands at.
std::string ZLSaveTicket::TargetOf ( const std::string& path ) {

	ZLFileSystem& fileSystem = ZLFileSystem::Get ();
	std::string folder = fileSystem.GetPathPart ( path.c_str ());
	std::string resolved;
	while ( !zl_sys_realpath ( folder.c_str (), resolved )) {
		if ( folder.size () < 2 ) return path;
		folder = fileSystem.GetPathPart ( folder.substr ( 0, folder.size () - 1 ).c_str ());
	}
	return resolved + ( resolved.back () == '/' ? "" : "/" ) + path.substr ( folder.size ());
}

//----------------------------------------------------------------//
ZLSaveTicket::ZLSaveTicket ( ZLSaveTicket&& other ) :
	mNumber ( other.mNumber ) {
	other.mNumber = 0;
}

//----------------------------------------------------------------//
ZLSaveTicket& ZLSaveTicket::operator = ( ZLSaveTicket&& other ) {
	if ( this != &other ) {
		this->Release ();
		this->mNumber = other.mNumber;
		other.mNumber = 0;
	}
	return *this;
}

//----------------------------------------------------------------//
ZLSaveTicket::~ZLSaveTicket () {
	this->Release ();
}
