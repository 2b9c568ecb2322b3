#ifndef AUDIO_KIT_GEOMETRY_H
#define AUDIO_KIT_GEOMETRY_H

#include "kgeext-fmod-designer/kit/AudioKitObject.h"

#include <vector>

namespace audiokit {

//================================================================//
// Geometry
//================================================================//
// Occluding polygons, made by System::createGeometry with room for a fixed
// number of polygons and vertices; the caller releases it.
class Geometry :
	public KitObject {
private:

	struct Polygon {
		float                   mDirect;
		float                   mReverb;
		bool                    mDoubleSided;
		std::vector < Vector >  mVertices;
	};

	int                         m_maxPolygons;
	int                         m_maxVertices;
	int                         m_numVertices = 0;
	std::vector < Polygon >     m_polygons;

	const Polygon*  Find            ( int index ) const;

public:

	//----------------------------------------------------------------//
	// At least three finite vertices; RESULT_MEMORY beyond the room asked for.
	Result      addPolygon              ( float directOcclusion, float reverbOcclusion, bool doubleSided, int numVertices, const Vector* vertices, int* index );
	Result      getMaxPolygons          ( int* maxPolygons, int* maxVertices );
	Result      getNumPolygons          ( int* count );
	Result      getPolygonAttributes    ( int index, float* directOcclusion, float* reverbOcclusion, bool* doubleSided );
	Result      getPolygonNumVertices   ( int index, int* count );
	Result      getPolygonVertex        ( int index, int vertex, Vector* position );
	Result      release                 ();

	            Geometry                ( int maxPolygons, int maxVertices ) : m_maxPolygons ( maxPolygons ), m_maxVertices ( maxVertices ) {}
};

} // namespace audiokit

#endif
