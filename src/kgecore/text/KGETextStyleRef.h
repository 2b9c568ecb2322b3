#ifndef KGE_TEXT_STYLE_REF_H
#define KGE_TEXT_STYLE_REF_H

#include "kgecore/text/KGETextStyle.h"

//================================================================//
// KGETextStyleRef
//================================================================//
// A style a text box uses, with its state as of the box's last layout.
class KGETextStyleRef {
public:

	KGETextStyle*       mStyle = nullptr;
	KGETextStyleState   mSnapshot;

	//----------------------------------------------------------------//
	bool NeedsLayout () const {
		return this->mStyle && this->mStyle->NeedsLayout ( this->mSnapshot );
	}

	void UpdateSnapshot () {
		if ( this->mStyle ) {
			this->mSnapshot = *this->mStyle;
		}
	}
};

#endif
