// Must not compile: a scriptable prop class overriding Draw without saying
// whether it draws its deck item (the test build checks the compiler's
// refusal).
#include "kgecore/scene/KGEProp.h"

class PropDrawRuleBreach : public KGEProp {
public:
	KGE_LUA_FACTORY_CLASS ( PropDrawRuleBreach )
	void Draw ( s32 ) override {}
};
