#include "kgecore/anim/KGEEaseType.h"
#include "uslscore/math/USEase.h"

//================================================================//
// KGEEaseType
//================================================================//

//----------------------------------------------------------------//
KGEEaseType::KGEEaseType () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
void KGEEaseType::RegisterClassTable ( KGELuaState& state ) {

	state.SetConstant ( -1, "EASE_IN", USEase::EASE_IN );
	state.SetConstant ( -1, "EASE_OUT", USEase::EASE_OUT );
	state.SetConstant ( -1, "FLAT", USEase::FLAT );
	state.SetConstant ( -1, "LINEAR", USEase::LINEAR );
	state.SetConstant ( -1, "SHARP_EASE_IN", USEase::SHARP_EASE_IN );
	state.SetConstant ( -1, "SHARP_EASE_OUT", USEase::SHARP_EASE_OUT );
	state.SetConstant ( -1, "SHARP_SMOOTH", USEase::SHARP_SMOOTH );
	state.SetConstant ( -1, "SMOOTH", USEase::SMOOTH );
	state.SetConstant ( -1, "SOFT_EASE_IN", USEase::SOFT_EASE_IN );
	state.SetConstant ( -1, "SOFT_EASE_OUT", USEase::SOFT_EASE_OUT );
	state.SetConstant ( -1, "SOFT_SMOOTH", USEase::SOFT_SMOOTH );
	state.SetConstant ( -1, "ELASTIC_IN", USEase::ELASTIC_IN );
	state.SetConstant ( -1, "ELASTIC_OUT", USEase::ELASTIC_OUT );
	state.SetConstant ( -1, "BACK_EASE_IN", USEase::BACK_EASE_IN );
	state.SetConstant ( -1, "BACK_EASE_OUT", USEase::BACK_EASE_OUT );
	state.SetConstant ( -1, "SMALL_ELASTIC_IN", USEase::SMALL_ELASTIC_IN );
}
