#ifndef US_PARSE_TREE_NODE_H
#define US_PARSE_TREE_NODE_H

#include "zlcore/zl_types.h"

#include <memory>
#include <string>
#include <vector>

//================================================================//
// USParseTreeNode
//================================================================//
// A node of a parse tree: an inner node is a rule application (id: the rule,
// name: its head), a leaf a terminal token (id: the symbol, value: its
// text). A node owns its children. The parser keeps trees within
// USParser::MAX_TREE_DEPTH, so walking one recursively is safe.
class USParseTreeNode {
public:

	s32                                                 mID = 0;
	s32                                                 mLine = 0;
	u32                                                 mDepth = 1;     // levels of the subtree, this one included
	std::string                                         mName;
	std::string                                         mValue;
	std::vector < std::unique_ptr < USParseTreeNode >> mChildren;

	//----------------------------------------------------------------//
	USParseTreeNode*    GetChild            ( u32 index ) const;
	u32                 GetChildCount       () const { return ( u32 )this->mChildren.size (); }
	std::string         GetName             () const { return this->mName; }
	std::string         GetValue            () const { return this->mValue; }
	double              GetValueAsNumber    () const;
	bool                IsNonterminal       () const { return !this->mChildren.empty (); }
	bool                IsTerminal          () const { return this->mChildren.empty (); }
	void                Print               ( u32 indent, u32 step ) const;
};

#endif
