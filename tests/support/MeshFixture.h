#ifndef TESTS_MESH_FIXTURE_H
#define TESTS_MESH_FIXTURE_H

#include "kgecore/gfx/KGEIndexBuffer.h"
#include "kgecore/gfx/KGEVertexBuffer.h"
#include "kgecore/gfx/KGEVertexFormat.h"
#include "kgecore/node/KGENodeMgr.h"

#include <string>

// Helpers of the vertex buffer and mesh tests: the buffer classes
// published, a node manager for the transforms (UpdateNodes runs it), and
// scripts that build the usual buffers:
//  - `format`: position x, y, z (3 floats) and an RGBA colour (4 bytes),
//    16 bytes a vertex, attributes 0 and 2 as the mesh shaders read them.
//  - Vertices ( "name", { x, y, z, colour ... }): a buffer of those vertices.
template < typename BASE >
class MeshFixture : public BASE {
protected:

	void SetUp () override {
		BASE::SetUp ();
		if ( this->IsSkipped ()) return;
		KGEGlobals::GetOrCreate < KGENodeMgr >();
		this->template RegisterClass < KGEIndexBuffer >();
		this->template RegisterClass < KGEVertexBuffer >();
		this->template RegisterClass < KGEVertexFormat >();
		this->Script (
			"format = KGEVertexFormat.new ()\n"
			"format:declareCoord ( 1, KGEVertexFormat.GL_FLOAT, 3 )\n"
			"format:declareColor ( 3, KGEVertexFormat.GL_UNSIGNED_BYTE )\n"
			"function Vertices ( vertices )\n"
			"	local buffer = KGEVertexBuffer.new ()\n"
			"	buffer:setFormat ( format )\n"
			"	buffer:reserveVerts ( #vertices / 4 )\n"
			"	for i = 1, #vertices, 4 do\n"
			"		buffer:writeFloat ( vertices [ i ], vertices [ i + 1 ], vertices [ i + 2 ])\n"
			"		buffer:writeInt32 ( vertices [ i + 3 ])\n"
			"	end\n"
			"	buffer:bless ()\n"
			"	return buffer\n"
			"end\n"
			"function Indices ( indices )\n"
			"	local buffer = KGEIndexBuffer.new ()\n"
			"	buffer:reserve ( #indices )\n"
			"	for i, index in ipairs ( indices ) do buffer:setIndex ( i, index ) end\n"
			"	return buffer\n"
			"end\n"
		);
	}

	static void UpdateNodes () {
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
	}
};

#endif
