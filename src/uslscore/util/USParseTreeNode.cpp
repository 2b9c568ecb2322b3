/*
 * Gives access to a parse tree's children and values, and prints a subtree by recursion.
 */
#include "uslscore/util/USParseTreeNode.h"

#include <cstdio>
#include <cstdlib>

//================================================================//
// USParseTreeNode
//================================================================//

//----------------------------------------------------------------//
USParseTreeNode* USParseTreeNode::GetChild ( u32 index ) const {
	// An index past the last child gives null; the pointer stays owned by this node.
	return index < this->mChildren.size () ? this->mChildren [ index ].get () : nullptr;
}

//----------------------------------------------------------------//
// 0 when the value does not begin with a number.
double USParseTreeNode::GetValueAsNumber () const {
	// Text after the number is ignored, so "12px" gives 12.
	return strtod ( this->mValue.c_str (), nullptr );
}

//----------------------------------------------------------------//
void USParseTreeNode::Print ( u32 indent, u32 step ) const {

	printf ( "%*s", ( int )indent, "" );
	if ( this->IsTerminal ()) {
		printf ( "%s:%s\n", this->mName.c_str (), this->mValue.c_str ());
		return;
	}
	printf ( "%s <%d>\n", this->mName.c_str (), this->mID );
	// Children print in order, one step deeper: with indent 0 and step 2, grandchildren start at
	// column 4.
	for ( const std::unique_ptr < USParseTreeNode >& child : this->mChildren ) {
		child->Print ( indent + step, step );
	}
}
