#ifndef KGE_VERTEX_FORMAT_MGR_H
#define KGE_VERTEX_FORMAT_MGR_H

#include "kgecore/gfx/KGEVertexFormat.h"

#include <vector>

//================================================================//
// KGEVertexFormatMgr
//================================================================//
// The context's preset vertex formats, which the device's batcher draws
// with, and the float-only formats made on request. Callers borrow formats:
// they live as long as the manager.
class KGEVertexFormatMgr :
	public virtual KGEObject {
public:

	enum {
		XYZWC,          // position (4 floats), colour
		XYZWUVC,        // position, UV, colour: the quad writers' layout
		XYZWUVCUV,      // as XYZWUVC with a second UV
		XYUV,           // 2-D position and UV
		TOTAL_PRESETS,
	};

private:

	KGEVertexFormat                     mPresets [ TOTAL_PRESETS ];
	std::vector < KGEVertexFormat* >    mMade;      // each holds the manager's retain

public:

	//----------------------------------------------------------------//
	// The first listed format (presets first) that is exactly these float
	// attributes, made when none is: pairs of (use, components).
	KGEVertexFormat*    FindOrCreate        ( u8 totalPairs, const u8* pairs );
	KGEVertexFormat&    GetPreset           ( u32 presetID );
	const char*         TypeName            () const override { return "KGEVertexFormatMgr"; }

	static KGEVertexFormatMgr*  Find        () { return KGEGlobals::Find < KGEVertexFormatMgr >(); }

	                    KGEVertexFormatMgr  ();
	                    ~KGEVertexFormatMgr () override;
};

#endif
