/*
 * Keeps a list of polygons with their own vertices, within limits on polygons and total vertices
 * fixed at construction. addPolygon checks its input and appends; the getters for a single polygon
 * look it up through Find, by the index that addPolygon gave out.
 */
#include "kgeext-fmod-designer/kit/AudioKitGeometry.h"

namespace audiokit {

//----------------------------------------------------------------//
Result Geometry::addPolygon ( float directOcclusion, float reverbOcclusion, bool doubleSided, int numVertices, const Vector* vertices, int* index ) {
	// The checks come before the first change, so a refused polygon leaves the list and the vertex
	// count as they were.
	Result result = CheckFault ( "Geometry::addPolygon" );
	if ( result != RESULT_OK ) return result;
	if ( !vertices || ( numVertices < 3 )) return RESULT_INVALID_PARAM;
	for ( int i = 0; i < numVertices; ++i ) {
		if ( !IsFinite ( &vertices [ i ])) return RESULT_INVALID_PARAM;
	}
	// The polygons share one vertex limit. With room for 10 and 8 used, a triangle needs 3 but
	// only 2 are left, so it is refused. Subtracting here avoids the overflow that adding a huge
	// numVertices could cause.
	if ((( int )m_polygons.size () >= m_maxPolygons ) || ( numVertices > m_maxVertices - m_numVertices )) return RESULT_MEMORY;

	// The vertices are copied, so the caller may free the array afterwards.
	m_polygons.push_back ({ ClampUnit ( directOcclusion ), ClampUnit ( reverbOcclusion ), doubleSided, std::vector < Vector >( vertices, vertices + numVertices )});
	m_numVertices += numVertices;
	if ( index ) *index = ( int )m_polygons.size () - 1;
	return RESULT_OK;
}

//----------------------------------------------------------------//
const Geometry::Polygon* Geometry::Find ( int index ) const {
	// Null stands for a bad index. Don't keep the pointer across addPolygon, whose push_back may
	// move the polygons.
	return (( index >= 0 ) && ( index < ( int )m_polygons.size ())) ? &m_polygons [ index ] : nullptr;
}

//----------------------------------------------------------------//
Result Geometry::getMaxPolygons ( int* maxPolygons, int* maxVertices ) {
	if ( maxPolygons ) *maxPolygons = m_maxPolygons;
	if ( maxVertices ) *maxVertices = m_maxVertices;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Geometry::getNumPolygons ( int* count ) {
	return Answer ( count, ( int )m_polygons.size ());
}

//----------------------------------------------------------------//
Result Geometry::getPolygonAttributes ( int index, float* directOcclusion, float* reverbOcclusion, bool* doubleSided ) {
	const Polygon* polygon = this->Find ( index );
	if ( !polygon ) return RESULT_INVALID_PARAM;
	if ( directOcclusion ) *directOcclusion = polygon->mDirect;
	if ( reverbOcclusion ) *reverbOcclusion = polygon->mReverb;
	if ( doubleSided ) *doubleSided = polygon->mDoubleSided;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Geometry::getPolygonNumVertices ( int index, int* count ) {
	const Polygon* polygon = this->Find ( index );
	return polygon ? Answer ( count, ( int )polygon->mVertices.size ()) : RESULT_INVALID_PARAM;
}

//----------------------------------------------------------------//
Result Geometry::getPolygonVertex ( int index, int vertex, Vector* position ) {
	const Polygon* polygon = this->Find ( index );
	if ( !polygon || ( vertex < 0 ) || ( vertex >= ( int )polygon->mVertices.size ())) return RESULT_INVALID_PARAM;
	return Answer ( position, polygon->mVertices [ vertex ]);
}

//----------------------------------------------------------------//
Result Geometry::release () {
	// The object frees itself, so it must come from new and must not be used afterwards.
	delete this;
	return RESULT_OK;
}

} // namespace audiokit
