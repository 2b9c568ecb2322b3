#include "kgecore/profile/KGEProfileReportBox.h"
#include "kgecore/profile/KGEGpuProfileReportBox.h"
#include "kgecore/particles/KGEParticleSystem.h"
#include "kgecore/scene/KGELayer.h"

#include <gtest/gtest.h>

namespace {

// draws its own thing and says so
class OwnDrawProp : public KGEProp {
public:
	void Draw ( s32 ) override {}
	bool DrawsDeckItem () const override { return false; }
};

// draws its own thing and forgets to say so
class SilentDrawProp : public KGEProp {
public:
	void Draw ( s32 ) override {}
};

// a layer's Draw and answer, both inherited
class PlainLayerKind : public KGELayer {};

// a subclass overriding the layer's Draw again, with the answer inherited
class RedrawnLayer : public KGELayer {
public:
	void Draw ( s32 ) override {}
};

// only the answer: still drawing its deck item through KGEProp's Draw
class AnswerOnlyProp : public KGEProp {
public:
	bool DrawsDeckItem () const override { return true; }
};

} // namespace

//----------------------------------------------------------------//
TEST ( KGEPropDrawRule, HoldsForTheEngineClassesAndCatchesASilentOverride ) {
	static_assert ( KGEPropDrawRuleHolds < KGEProp >());
	static_assert ( KGEPropDrawRuleHolds < KGELayer >());
	static_assert ( KGEPropDrawRuleHolds < KGEParticleSystem >());
	static_assert ( KGEPropDrawRuleHolds < KGEProfileReportBox >());
	static_assert ( KGEPropDrawRuleHolds < KGEGpuProfileReportBox >());
	static_assert ( KGEPropDrawRuleHolds < OwnDrawProp >());
	static_assert ( KGEPropDrawRuleHolds < PlainLayerKind >());
	static_assert ( KGEPropDrawRuleHolds < AnswerOnlyProp >());
	static_assert ( !KGEPropDrawRuleHolds < SilentDrawProp >());
	static_assert ( !KGEPropDrawRuleHolds < RedrawnLayer >());
	SUCCEED ();
}
