/*
 * Hands out vertex layouts so that equal requests share one format object. The constructor fills
 * presets, which are fetched by id or matched against a list of (use, components) pairs. A list
 * that matches nothing gets a new all-float format, which the manager holds until it is destroyed.
 */
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "kgecore/core/KGELogMgr.h"

//================================================================//
// KGEVertexFormatMgr
//================================================================//

//----------------------------------------------------------------//
KGEVertexFormat* KGEVertexFormatMgr::FindOrCreate ( u8 totalPairs, const u8* pairs ) {

	for ( KGEVertexFormat& preset : this->mPresets ) {
		// Only unnormalized float attributes match, so of the presets declared below just XYUV can
		// be found here, by the pairs (ARRAY_VERTEX, 2), (ARRAY_TEX_COORD, 2).
		if ( preset.IsCompatible ( totalPairs, pairs )) return &preset;
	}
	for ( KGEVertexFormat* made : this->mMade ) {
		if ( made->IsCompatible ( totalPairs, pairs )) return made;
	}

	KGEVertexFormat* format = new KGEVertexFormat ();
	for ( u32 i = 0; i < totalPairs; ++i ) {
		// A pair holds the use before the components, the reverse of the argument order; its place
		// in the list becomes the GL attribute index.
		format->DeclareAttribute ( i, GL_FLOAT, pairs [ i * 2 + 1 ], pairs [ i * 2 ], false );
	}
	// The manager's own reference, given back in the destructor; none is added for the caller.
	format->Retain ();
	this->mMade.push_back ( format );
	return format;
}

//----------------------------------------------------------------//
// An unknown id is a programming error; it gets the batcher's usual layout.
KGEVertexFormat& KGEVertexFormatMgr::GetPreset ( u32 presetID ) {

	if ( presetID >= TOTAL_PRESETS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEVertexFormatMgr: no vertex format preset %u", presetID );
		presetID = XYZWUVC;
	}
	return this->mPresets [ presetID ];
}

//----------------------------------------------------------------//
KGEVertexFormatMgr::KGEVertexFormatMgr () {

	const u32 COORD = KGEVertexFormat::ARRAY_VERTEX;
	const u32 COLOR = KGEVertexFormat::ARRAY_COLOR;
	const u32 UV = KGEVertexFormat::ARRAY_TEX_COORD;

	KGEVertexFormat& xyzwc = this->mPresets [ XYZWC ];
	xyzwc.DeclareAttribute ( 0, GL_FLOAT, 4, COORD, false );
	xyzwc.DeclareAttribute ( 1, GL_UNSIGNED_BYTE, 4, COLOR, true );

	KGEVertexFormat& xyzwuvc = this->mPresets [ XYZWUVC ];
	xyzwuvc.DeclareAttribute ( 0, GL_FLOAT, 4, COORD, false );
	xyzwuvc.DeclareAttribute ( 1, GL_FLOAT, 2, UV, false );
	xyzwuvc.DeclareAttribute ( 2, GL_UNSIGNED_BYTE, 4, COLOR, true );

	KGEVertexFormat& xyzwuvcuv = this->mPresets [ XYZWUVCUV ];
	xyzwuvcuv.DeclareAttribute ( 0, GL_FLOAT, 4, COORD, false );
	xyzwuvcuv.DeclareAttribute ( 1, GL_FLOAT, 2, UV, false );
	xyzwuvcuv.DeclareAttribute ( 2, GL_UNSIGNED_BYTE, 4, COLOR, true );
	// The second UV takes over the use entry, so ARRAY_TEX_COORD now leads to position 3; the
	// vertex grows to 16 + 8 + 4 + 8 = 36 bytes.
	xyzwuvcuv.DeclareAttribute ( 3, GL_FLOAT, 2, UV, false );

	KGEVertexFormat& xyuv = this->mPresets [ XYUV ];
	xyuv.DeclareAttribute ( 0, GL_FLOAT, 2, COORD, false );
	xyuv.DeclareAttribute ( 1, GL_FLOAT, 2, UV, false );
}

//----------------------------------------------------------------//
KGEVertexFormatMgr::~KGEVertexFormatMgr () {
	for ( KGEVertexFormat* format : this->mMade ) {
		format->Release ();
	}
}
