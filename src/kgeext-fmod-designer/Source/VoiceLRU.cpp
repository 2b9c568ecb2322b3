/*
 * Keeps opened voice line sounds for reuse and accounts for them by an estimate based on duration,
 * not by measured memory. Acquire serves a hit or opens the line from its bank, while Trim and
 * Acquire both call EvictOne to bring the total down. Eviction measures age against the time last
 * stored by either of them. Init sets the limits and must run while the cache is empty.
 */
#include "kgeext-fmod-designer/Source/VoiceLRU.h"
#include "kgeext-fmod-designer/Source/EventManager.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"

#include "kgecore/core/KGELogMgr.h"
#include "uslscore/system/USClock.h"

using namespace audiokit;

//----------------------------------------------------------------//
Sound* VoiceLRU::Acquire ( s32 lineCode, u32 now, const EventProperties& properties ) {

	m_iNow = now;
	auto cached = m_aEntries.find ( lineCode );
	if ( cached != m_aEntries.end ()) {
		// A hit renews the age but ignores the properties: the sound keeps the mode it was first
		// opened with.
		cached->second.m_iLastUse = now;
		return cached->second.m_pSound;
	}

	u32 size = this->SizeOf ( lineCode );
	if ( size == 0 ) return nullptr;
	if ( m_iCurrentSize > m_iSoftSizeLimit - size ) this->EvictOne ();
	// Summed in 64 bits so that a large total cannot wrap below the limit; reaching the limit
	// exactly is allowed.
	if (( u64 )m_iCurrentSize + size > m_iHardSizeLimit ) return nullptr;

	const VoiceLineEntry* line = m_owner.GetVoiceLine ( lineCode );
	System* system = m_owner.LowLevel ();
	if ( !line || !system || ( line->m_bank >= m_owner.GetVoiceBanks ().size ())) return nullptr;

	// Limits the load to this one line of the bank. The array is a local, so it has to outlive the
	// createSound call.
	int inclusion [ 1 ] = { line->m_line };
	CreateSoundInfo info;
	info.mNumSubSounds = 1;
	info.mInclusionList = inclusion;
	info.mInclusionListNum = 1;
	info.mEncryptionKey = m_owner.VoiceBankKey ();
	info.mSuggestedSoundType = SOUND_TYPE_FSB;
	// Head-relative matters only for a 3D event.
	u32 mode = !properties.m_b3D ? 0x08010249 : ( properties.m_bHeadRelative ? 0x08050251 : 0x08090251 );

	Sound* sound = nullptr;
	if ( system->createSound ( m_owner.GetVoiceBanks ()[ line->m_bank ].c_str (), mode, &info, &sound ) != RESULT_OK ) return nullptr;
	// Recorded only after a successful open, so a failure leaves the entries and the total
	// unchanged.
	m_aEntries [ lineCode ] = { sound, size, now };
	m_iCurrentSize += size;
	return sound;
}

//----------------------------------------------------------------//
void VoiceLRU::Clear () {
	// Does not ask whether a line still plays, as EvictOne does, so playback must have ended
	// first.
	for ( auto& entry : m_aEntries ) entry.second.m_pSound->release ();
	m_aEntries.clear ();
	m_iCurrentSize = 0;
}

//----------------------------------------------------------------//
// Only lines past their duration plus a second may go, and none that a live
// record still plays (a paused line outlasts its duration): the kit would be
// left on a released sound.
bool VoiceLRU::EvictOne () {

	auto oldest = m_aEntries.end ();
	for ( auto it = m_aEntries.begin (); it != m_aEntries.end (); ++it ) {
		const VoiceLineEntry* line = m_owner.GetVoiceLine ( it->first );
		// A 2 second line counts as playing until more than 3000 ms after its last use. The
		// unsigned subtraction stays right when the millisecond clock wraps between the two times.
		bool playing = line && (( u64 )( m_iNow - it->second.m_iLastUse ) <= ( u64 )(( line->m_fDuration + 1.0f ) * 1000.0f ));
		if ( playing || m_owner.IsVoiceSoundPlaying ( it->second.m_pSound )) continue;
		if (( oldest == m_aEntries.end ()) || ( it->second.m_iLastUse < oldest->second.m_iLastUse )) oldest = it;
	}
	if ( oldest == m_aEntries.end ()) return false;
	// If the release fails, the entry stays and its bytes remain counted.
	if ( oldest->second.m_pSound->release () != RESULT_OK ) return false;
	// Reads the key through the iterator, so it has to come before the erase.
	m_iCurrentSize -= this->SizeOf ( oldest->first );
	m_aEntries.erase ( oldest );
	return true;
}

//----------------------------------------------------------------//
const Sound* VoiceLRU::Find ( s32 lineCode ) const {
	// Does not renew the last use, so looking a line up will not keep it from eviction.
	auto it = m_aEntries.find ( lineCode );
	return it == m_aEntries.end () ? nullptr : it->second.m_pSound;
}

//----------------------------------------------------------------//
void VoiceLRU::Init ( u32 hardMB, u32 softMB ) {
	KGE_ASSERT ( m_iCurrentSize == 0 );
	// Megabytes to bytes: 8 becomes 8388608. Values must stay below 4096 to fit 32 bits.
	m_iHardSizeLimit = hardMB << 20;
	m_iSoftSizeLimit = softMB << 20;
	m_iCurrentSize = 0;
	KGE_ASSERT ( m_iSoftSizeLimit <= m_iHardSizeLimit );
}

//----------------------------------------------------------------//
u32 VoiceLRU::NowMs () {
	// The step through 64 bits makes the value wrap, after about 49.7 days, where a direct
	// conversion of too large a double would be undefined.
	return ( u32 )( u64 )( USClock::GetSeconds () * 1000.0 );
}

//----------------------------------------------------------------//
u32 VoiceLRU::SizeOf ( s32 lineCode ) const {
	const VoiceLineEntry* line = m_owner.GetVoiceLine ( lineCode );
	double bytes = line ? ( double )line->m_fDuration * kBYTES_PER_SECOND : 0.0;
	// A 10 second line gives 153600. Zero means unknown, empty or too large for 32 bits, and
	// Acquire refuses such a line.
	return (( bytes > 0.0 ) && ( bytes < 4294967296.0 )) ? ( u32 )bytes : 0;
}

//----------------------------------------------------------------//
void VoiceLRU::Trim () {
	// Refreshed first because EvictOne judges ages by it. One call drops at most one line, so a
	// large excess takes several calls.
	m_iNow = NowMs ();
	if ( m_iCurrentSize > m_iSoftSizeLimit ) this->EvictOne ();
}
