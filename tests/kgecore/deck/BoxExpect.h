#ifndef TESTS_BOX_EXPECT_H
#define TESTS_BOX_EXPECT_H

#include "uslscore/math/USBox.h"

#include <gtest/gtest.h>

// The x and y extents of a box, its expression evaluated once.
#define EXPECT_BOX_XY(actual, x0, y0, x1, y1) { \
	const USBox boxXY = ( actual ); \
	EXPECT_FLOAT_EQ ( boxXY.mMin.mX, x0 ); \
	EXPECT_FLOAT_EQ ( boxXY.mMin.mY, y0 ); \
	EXPECT_FLOAT_EQ ( boxXY.mMax.mX, x1 ); \
	EXPECT_FLOAT_EQ ( boxXY.mMax.mY, y1 ); \
}

#endif
