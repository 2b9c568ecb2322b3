#include "kgecore/gfx/KGERenderState.h"
#include "support/GfxDeviceFixture.h"
#include "support/MeshFixture.h"

#include <algorithm>
#include <cstring>

namespace {

typedef GLRecorder::Calls Calls;

//================================================================//
// KGEVertexBufferTest
//================================================================//
// Vertex and index buffers over the GL recorder (a 4.5 context).
class KGEVertexBufferTest : public MeshFixture < GfxDeviceFixture > {
protected:

	void SetUp () override {
		MeshFixture < GfxDeviceFixture >::SetUp ();
		this->OpenContext ( 64, 64 );
		this->RegisterLogFunctions ();
	}

	// The bytes written so far, as hex pairs.
	std::string Written ( const char* name ) {
		KGEVertexBuffer* buffer = Global < KGEVertexBuffer >( name );
		std::string hex;
		char pair [ 4 ];
		for ( u32 i = 0; i < buffer->GetStream ().GetLength (); ++i ) {
			snprintf ( pair, sizeof ( pair ), "%02x", buffer->GetBytes () [ i ]);
			hex += pair;
		}
		return hex;
	}

	// Calls whose text starts so.
	size_t Begun ( const std::string& prefix ) const {
		const Calls& all = mGL->All ();
		return std::count_if ( all.begin (), all.end (), [ &prefix ]( const std::string& call ) { return call.compare ( 0, prefix.size (), prefix ) == 0; });
	}

	bool Issued ( const std::string& call ) const {
		const Calls& all = mGL->All ();
		return std::find ( all.begin (), all.end (), call ) != all.end ();
	}
};

//----------------------------------------------------------------//
// Bad input: indices 0 and beyond the count change nothing.
TEST_F ( KGEVertexBufferTest, IndicesAreStoredFromZero ) {

	Script ( "indices = Indices { 1, 2, 3 } indices:setIndex ( 4, 1 ) indices:setIndex ( 0, 1 ) indices:setIndex ( 2, 9 )" );
	KGEIndexBuffer* indices = Global < KGEIndexBuffer >( "indices" );
	ASSERT_EQ ( indices->GetIndexCount (), 3u );
	EXPECT_EQ ( indices->GetIndices () [ 0 ], 0u );
	EXPECT_EQ ( indices->GetIndices () [ 1 ], 8u );
	EXPECT_EQ ( indices->GetIndices () [ 2 ], 2u );
	EXPECT_EQ ( indices->GetState (), KGEGfxResource::STATE_PRECREATE );
	EXPECT_TRUE ( LuaReports::Lines ().empty ());

	// natively, as the game's meshes reserve theirs: zeros, to be uploaded
	ASSERT_TRUE ( indices->Bind ());
	EXPECT_TRUE ( indices->ReserveIndices ( 2 ));
	ASSERT_EQ ( indices->GetIndexCount (), 2u );
	EXPECT_EQ ( indices->GetIndices () [ 1 ], 0u );
	EXPECT_EQ ( indices->GetState (), KGEGfxResource::STATE_PRECREATE );
}

//----------------------------------------------------------------//
// Each value is cut to its width, little-endian; a value that does not fit
// the reserved bytes is cut to what fits; what is not a number writes 0.
TEST_F ( KGEVertexBufferTest, WritesAppendLittleEndianAndStopAtTheReservedSize ) {

	struct Case {
		const char*     mWrites;
		const char*     mBytes;
	};
	const Case cases [] = {
		{ "b:writeColor32 ( 1, 0, 0 )", "ff0000ff" },
		{ "b:writeColor32 ()", "ffffffff" },
		{ "b:writeInt8 ( 257, -1, 'x' )", "01ff00" },
		{ "b:writeInt16 ( 0x12345 )", "4523" },
		{ "b:writeInt32 ( 1, 0x01020304 )", "0100000004030201" },
		{ "b:writeFloat ( 1, {} )", "0000803f00000000" },
		{ "b:writeInt32 ( 1, 2, 3 )", "0100000002000000" },
		{ "b:writeInt16 ( 1, 2, 3, 4, 5 )", "0100020003000400" },
		{ "b:writeInt32 ( 1 ) b:reset () b:writeInt8 ( 7 )", "07" },
	};
	for ( const Case& c : cases ) {
		Script ( std::string ( "b = KGEVertexBuffer.new () b:reserve ( 8 ) " ) + c.mWrites );
		EXPECT_EQ ( Written ( "b" ), c.mBytes ) << c.mWrites;
	}
	EXPECT_TRUE ( LuaReports::Lines ().empty ());
}

//----------------------------------------------------------------//
// Only whole vertices count; reset keeps the bytes and rewrites from 0.
TEST_F ( KGEVertexBufferTest, VerticesAreCountedInWholeVertices ) {

	Script (
		"f = KGEVertexFormat.new ()\n"
		"f:declareCoord ( 1, KGEVertexFormat.GL_FLOAT, 4 )\n"
		"f:declareColor ( 2, KGEVertexFormat.GL_UNSIGNED_BYTE )\n"
		"b = KGEVertexBuffer.new () b:setFormat ( f ) b:reserveVerts ( 4 )\n"
		"b:writeFloat ( 1, 2, 3, 4, 5, 6 ) b:writeColor32 ( 1, 0, 0 )\n"
	);
	KGEVertexBuffer* buffer = Global < KGEVertexBuffer >( "b" );
	EXPECT_EQ ( buffer->GetStream ().GetLength (), 28u );
	EXPECT_EQ ( buffer->GetVertexCount (), 1u );
	EXPECT_TRUE ( buffer->IsDrawable ());
	EXPECT_TRUE ( buffer->IsStreamValid ());

	Script ( "b:reset ()" );
	EXPECT_EQ ( buffer->GetVertexCount (), 0u );
	EXPECT_FALSE ( buffer->IsDrawable ());
	EXPECT_FALSE ( buffer->IsStreamValid ());
	float first = 0.0f;
	memcpy ( &first, buffer->GetBytes (), 4 );
	EXPECT_EQ ( first, 1.0f ) << "the bytes stay";
}

//----------------------------------------------------------------//
// The first bind makes the buffer of the bytes written and records the
// layout in an array object; later binds only leave that object pending.
TEST_F ( KGEVertexBufferTest, TheFirstBindMakesTheBufferAndTheArrayObject ) {

	Script ( "b = Vertices { 0, 0, 0, 0xff0000ff, 1, 0, 0, 0xff0000ff }" );
	KGEVertexBuffer* buffer = Global < KGEVertexBuffer >( "b" );
	ASSERT_TRUE ( buffer->Bind ());
	EXPECT_EQ ( mGL->Count ( "GenBuffers" ), 1u );
	EXPECT_EQ ( mGL->Count ( "GenVertexArrays" ), 1u );
	EXPECT_EQ ( Begun ( "BufferData(34962,32," ), 1u );
	EXPECT_TRUE ( Issued ( "VertexAttribPointer(0,3,5126,0,16,0)" ));
	EXPECT_TRUE ( Issued ( "VertexAttribPointer(2,4,5121,1,16,0xc)" ));
	EXPECT_TRUE ( Issued ( "BindBuffer(34963,0)" )) << "the array object captures no index buffer";
	EXPECT_EQ ( buffer->GetState (), KGEGfxResource::STATE_READY );

	mGL->Clear ();
	ASSERT_TRUE ( buffer->Bind ());
	KGERenderState::ApplyPending ();
	EXPECT_EQ ( mGL->Count ( "GenBuffers" ) + mGL->Count ( "VertexAttribPointer" ), 0u );
	EXPECT_EQ ( mGL->Count ( "BindVertexArray" ), 1u );
}

//----------------------------------------------------------------//
// Vertices written into the batch in the layout a buffer's array object was
// recorded with are drawn through vertex array 0, not through that object.
TEST_F ( KGEVertexBufferTest, TheBatchInTheSameLayoutLeavesTheArrayObject ) {

	Script ( "b = Vertices { 0, 0, 0, 0 }" );
	KGEVertexBuffer* buffer = Global < KGEVertexBuffer >( "b" );
	ASSERT_TRUE ( buffer->Bind ());
	KGERenderState::ApplyPending ();

	mGL->Clear ();
	mDevice->SetVertexFormatOnBatch ( buffer->GetFormat ());
	KGERenderState::ApplyPending ();
	EXPECT_EQ ( mGL->Issued ().front (), "BindVertexArray(0)" );
	EXPECT_GT ( mGL->Count ( "VertexAttribPointer" ), 0u ) << "and the batch's attributes go to it";
}

//----------------------------------------------------------------//
// The batch's layout bound again on the batch sends no attribute while no vertex
// array was touched; after a buffer's array object was bound, the batch's
// attributes go to vertex array 0 again.
TEST_F ( KGEVertexBufferTest, TheBatchLayoutIsBoundAgainAfterAnArrayObject ) {

	Script ( "b = Vertices { 0, 0, 0, 0 }" );
	KGEVertexBuffer* buffer = Global < KGEVertexBuffer >( "b" );
	mDevice->SetVertexFormatOnBatch ( buffer->GetFormat ());
	KGERenderState::ApplyPending ();

	mGL->Clear ();
	mDevice->SetVertexFormatOnBatch ( buffer->GetFormat ());
	KGERenderState::ApplyPending ();
	EXPECT_EQ ( mGL->Count ( "VertexAttribPointer" ) + mGL->Count ( "BindVertexArray" ), 0u );

	ASSERT_TRUE ( buffer->Bind ());
	KGERenderState::ApplyPending ();
	mGL->Clear ();
	mDevice->SetVertexFormatOnBatch ( buffer->GetFormat ());
	KGERenderState::ApplyPending ();
	ASSERT_FALSE ( mGL->Issued ().empty ());
	EXPECT_EQ ( mGL->Issued ().front (), "BindVertexArray(0)" );
	EXPECT_GT ( mGL->Count ( "VertexAttribPointer" ), 0u );
}

//----------------------------------------------------------------//
// Bad input: a write after the first bind is refused with the script's
// error logged, so the draws never count more vertices than the GL buffer
// holds.
TEST_F ( KGEVertexBufferTest, WritesAfterTheFirstBindAreRefused ) {

	Script ( "b = Vertices { 0, 0, 0, 0xff0000ff }" );
	KGEVertexBuffer* buffer = Global < KGEVertexBuffer >( "b" );
	ASSERT_TRUE ( buffer->Bind ());
	const char* writes [] = { "b:writeFloat ( 1 )", "b:writeInt8 ( 1 )", "b:writeInt16 ( 1 )", "b:writeInt32 ( 1 )", "b:writeColor32 ()" };
	for ( const char* write : writes ) {
		LuaReports::Errors ().clear ();
		Script ( write );
		EXPECT_TRUE ( Logged ( "written before the buffer is first bound" )) << write;
	}
	EXPECT_EQ ( buffer->GetStream ().GetLength (), 16u );
}

//----------------------------------------------------------------//
// Bad input: release drops the format, so reserveVerts does nothing, and
// the buffer stays cleared until the resources are reloaded.
TEST_F ( KGEVertexBufferTest, ReleaseDropsTheFormatAndTheData ) {

	Script ( "b = Vertices { 0, 0, 0, 0xff0000ff } b:release () b:reserveVerts ( 4 )" );
	KGEVertexBuffer* buffer = Global < KGEVertexBuffer >( "b" );
	EXPECT_EQ ( buffer->GetFormat (), nullptr );
	EXPECT_EQ ( buffer->GetStream ().GetLength (), 0u );
	EXPECT_EQ ( buffer->GetState (), KGEGfxResource::STATE_CLEARED );

	Script ( "b:setFormat ( format ) b:reserveVerts ( 1 ) b:writeFloat ( 0, 0, 0 ) b:writeInt32 ( 0 )" );
	EXPECT_FALSE ( buffer->Bind ());
	mDevice->ReloadAllResources ();
	EXPECT_TRUE ( buffer->Bind ());
}

//----------------------------------------------------------------//
TEST_F ( KGEVertexBufferTest, BlessBoundsTheWrittenVertices ) {

	Script ( "b = Vertices { -1, 2, 0, 0, 3, -4, 0, 0 } e = KGEVertexBuffer.new () e:reserve ( 16 ) e:writeFloat ( 5, 5, 5, 5 ) e:bless ()" );
	USBox box = Global < KGEVertexBuffer >( "b" )->GetBounds ();
	EXPECT_NEAR ( box.mMin.mX, -1.0f, 1e-5 );
	EXPECT_NEAR ( box.mMax.mX, 3.0f, 1e-5 );
	EXPECT_NEAR ( box.mMin.mY, -4.0f, 1e-5 );
	EXPECT_NEAR ( box.mMax.mY, 2.0f, 1e-5 );

	box = Global < KGEVertexBuffer >( "e" )->GetBounds ();
	EXPECT_EQ ( box.mMin.mX, 0.0f ) << "no format: the bounds stay empty";
	EXPECT_EQ ( box.mMax.mX, 0.0f );
}

//----------------------------------------------------------------//
// Bad input: bounds through indices skip the indices beyond the vertices.
TEST_F ( KGEVertexBufferTest, IndexedBoundsSkipIndicesBeyondTheVertices ) {

	Script ( "b = Vertices { -1, 2, 0, 0, 3, -4, 0, 0 }" );
	KGEVertexBuffer* buffer = Global < KGEVertexBuffer >( "b" );
	const u16 indices [] = { 1, 9 };
	USBox box = buffer->ComputeIndexedBounds ( indices, 2 );
	EXPECT_NEAR ( box.mMin.mX, 3.0f, 1e-5 );
	EXPECT_NEAR ( box.mMax.mY, -4.0f, 1e-5 );
	EXPECT_TRUE ( Logged ( "left out of the bounds" ));
}

//----------------------------------------------------------------//
// A new format under a made GL buffer makes buffer and array object again
// in the new layout at the next bind.
TEST_F ( KGEVertexBufferTest, ANewFormatRebuildsTheGLObjects ) {

	Script ( "b = Vertices { 0, 0, 0, 0 } f = KGEVertexFormat.new () f:declareCoord ( 1, KGEVertexFormat.GL_FLOAT, 4 )" );
	KGEVertexBuffer* buffer = Global < KGEVertexBuffer >( "b" );
	ASSERT_TRUE ( buffer->Bind ());
	Script ( "b:setFormat ( f )" );
	EXPECT_EQ ( mGL->Count ( "DeleteBuffers" ), 1u );
	EXPECT_EQ ( mGL->Count ( "DeleteVertexArrays" ), 1u );
	mGL->Clear ();
	ASSERT_TRUE ( buffer->Bind ());
	EXPECT_TRUE ( Issued ( "VertexAttribPointer(0,4,5126,0,16,0)" ));
}

//----------------------------------------------------------------//
// Index buffers upload 16-bit indices once; the GL buffer goes at once
// when released.
TEST_F ( KGEVertexBufferTest, IndexBuffersUploadOnceAndDeleteAtOnce ) {

	Script ( "i = Indices { 1, 2, 3 }" );
	KGEIndexBuffer* indices = Global < KGEIndexBuffer >( "i" );
	ASSERT_TRUE ( indices->Bind ());
	ASSERT_TRUE ( indices->Bind ());
	EXPECT_EQ ( mGL->Count ( "GenBuffers" ), 1u );
	EXPECT_EQ ( mGL->Count ( "BufferData" ), 1u );
	EXPECT_EQ ( Begun ( "BufferData(34963,6," ), 1u );

	Script ( "i:release ()" );
	EXPECT_EQ ( mGL->Count ( "DeleteBuffers" ), 1u );
	EXPECT_EQ ( indices->GetIndexCount (), 0u );
	EXPECT_FALSE ( indices->Bind ());
}

//----------------------------------------------------------------//
// Bad input: reservations beyond the limits are refused with a log.
TEST_F ( KGEVertexBufferTest, HugeReservationsAreRefused ) {

	Script ( "i = KGEIndexBuffer.new () i:reserve ( 0x10000000 ) b = KGEVertexBuffer.new () b:setFormat ( format ) b:reserveVerts ( 0x40000000 ) b:reserve ( 0x20000000 )" );
	EXPECT_EQ ( Global < KGEIndexBuffer >( "i" )->GetIndexCount (), 0u );
	EXPECT_EQ ( LuaReports::Lines ().size (), 3u );
}

//----------------------------------------------------------------//
// Neither class offers the resource functions getAge and softRelease.
TEST_F ( KGEVertexBufferTest, TheLuaFaceLeavesOutTheResourceFunctions ) {

	EXPECT_EQ ( Text ( "KGEVertexBuffer.new ().getAge" ), "nil" );
	EXPECT_EQ ( Text ( "KGEIndexBuffer.new ().softRelease" ), "nil" );
	EXPECT_EQ ( Text ( "KGEIndexBuffer.getClassName ()" ), "KGEIndexBuffer" );
}

//----------------------------------------------------------------//
// Without vertex array objects (a 2.1 context lacking the extension) every
// bind points the attributes into the buffer again.
TEST_F ( KGEVertexBufferTest, WithoutArrayObjectsEveryBindSendsTheLayout ) {

	mGL->mVersion = "2.1 Mesa";
	mGL->mHasFramebufferExtension = false;
	mDevice->ReadContextCaps ();
	EXPECT_FALSE ( mDevice->GetCaps ().IsVertexArraySupported ());

	Script ( "b = Vertices { 0, 0, 0, 0 }" );
	KGEVertexBuffer* buffer = Global < KGEVertexBuffer >( "b" );
	for ( int i = 0; i < 2; ++i ) {
		mGL->Clear ();
		ASSERT_TRUE ( buffer->Bind ());
		KGERenderState::ApplyPending ();
		EXPECT_TRUE ( Issued ( "VertexAttribPointer(0,3,5126,0,16,0)" )) << i;
	}
	EXPECT_EQ ( mGL->Count ( "GenVertexArrays" ), 0u );
}

} // namespace
