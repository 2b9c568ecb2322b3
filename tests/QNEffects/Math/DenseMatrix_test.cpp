/*
 * Checks the dense matrix through small systems whose answers can be worked out by hand, and the
 * polynomial fit built for the same kind of data. Expected matrices are written row by row with
 * FromRows and compared by Near, with tolerance 0 where the arithmetic is exact. Factorize fills a
 * factor and its pivots, which Solve then needs with the same kind and triangle; Solve overwrites
 * the right-hand side with the solution, so x is set anew before each solve.
 */
#include "QNEffects/Src/Math/DenseMatrix.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

//----------------------------------------------------------------//
DenseMatrix FromRows ( std::initializer_list < std::initializer_list < double >> rows ) {
	// The first row sets the column count, so the list needs at least one row and no later row may
	// be longer than it.
	DenseMatrix m (( u32 )rows.size (), ( u32 )rows.begin ()->size ());
	u32 i = 0;
	for ( const auto& row : rows ) {
		u32 j = 0;
		for ( double v : row ) {
			m.At ( i, j++ ) = v;
		}
		++i;
	}
	return m;
}

//----------------------------------------------------------------//
::testing::AssertionResult Near ( const DenseMatrix& a, const DenseMatrix& b, double tol ) {
	// Shapes come first because the loops index b with a's bounds.
	if ( a.Rows () != b.Rows () || a.Columns () != b.Columns ()) {
		return ::testing::AssertionFailure () << "shapes differ";
	}
	for ( u32 i = 0; i < a.Rows (); ++i ) {
		for ( u32 j = 0; j < a.Columns (); ++j ) {
			// Written as a negated <= so that a NaN in either matrix fails; a plain > would let it
			// pass.
			if ( !( std::fabs ( a.At ( i, j ) - b.At ( i, j )) <= tol )) {
				return ::testing::AssertionFailure () << "( " << i << ", " << j << " ): " << a.At ( i, j ) << " vs " << b.At ( i, j );
			}
		}
	}
	return ::testing::AssertionSuccess ();
}

TEST ( DenseMatrix, NamedMatricesAndColumnOrder ) {
	EXPECT_TRUE ( Near ( DenseMatrix::Named ( "I", 2 ), FromRows ({{ 1, 0 }, { 0, 1 }}), 0 ));
	EXPECT_TRUE ( Near ( DenseMatrix::Named ( "identity", 2 ), FromRows ({{ 1, 0 }, { 0, 1 }}), 0 ));
	EXPECT_TRUE ( Near ( DenseMatrix::Named ( "hilbert", 3 ), FromRows ({{ 1, 1.0 / 2, 1.0 / 3 }, { 1.0 / 2, 1.0 / 3, 1.0 / 4 }, { 1.0 / 3, 1.0 / 4, 1.0 / 5 }}), 0 ));
	// The diagonal is the index's distance from the middle, | i - 1.5 | for size 4, with ones
	// beside it.
	EXPECT_TRUE ( Near ( DenseMatrix::Named ( "wilkinson", 4 ), FromRows ({{ 1.5, 1, 0, 0 }, { 1, 0.5, 1, 0 }, { 0, 1, 0.5, 1 }, { 0, 0, 1, 1.5 }}), 0 ));
	// A name that is not recognised gives the same matrix as the plain 2 x 2 constructor.
	EXPECT_TRUE ( Near ( DenseMatrix::Named ( "Id", 2 ), DenseMatrix ( 2, 2 ), 0 ));

	const DenseMatrix a = FromRows ({{ 1, 2, 3 }, { 4, 5, 6 }});
	EXPECT_TRUE ( Near ( a.Transpose (), FromRows ({{ 1, 4 }, { 2, 5 }, { 3, 6 }}), 0 ));
	EXPECT_TRUE ( Near ( DenseMatrix::Multiply ( a, 'N', a, 'T' ), FromRows ({{ 14, 32 }, { 32, 77 }}), 0 ));
	EXPECT_TRUE ( Near ( DenseMatrix::Multiply ( a, 'T', a, 'N' ), DenseMatrix::Multiply ( a.Transpose (), 'N', a, 'N' ), 0 ));

	// shapes that do not chain are reported and give zeros
	AssertCapture asserts;
	// Both factors are 3 x 2 once transposed, so the inner sizes 2 and 3 clash; the result still
	// takes 3 rows from the first and 2 columns from the second.
	EXPECT_TRUE ( Near ( DenseMatrix::Multiply ( a, 'T', a, 'T' ), DenseMatrix ( 3, 2 ), 0 ));
	EXPECT_EQ ( asserts.Expressions ().size (), 1u );
}

TEST ( DenseMatrix, LUCholeskyAndTriangleSolves ) {
	const DenseMatrix m = FromRows ({{ 2, 1, 1 }, { 4, -6, 0 }, { -2, 7, 2 }});
	const DenseMatrix b = FromRows ({{ 5 }, { -2 }, { 9 }});
	DenseMatrix factor ( 0, 0 );
	std::vector < int > pivots;
	ASSERT_EQ ( DenseMatrix::Factorize ( m, factor, pivots, DenseMatrix::kLU, 'N' ), 0 );
	// Pivots count rows from 1. The 4 in row 2 leads column 1; after that step rows 2 and 3 both
	// hold 4 in column 2, and the tie leaves row 2 in place.
	EXPECT_EQ ( pivots, ( std::vector < int > { 2, 2, 3 }));
	DenseMatrix x = b;
	DenseMatrix::Solve ( factor, pivots, DenseMatrix::kLU, 'N', x );
	EXPECT_TRUE ( Near ( x, FromRows ({{ 1 }, { 1 }, { 2 }}), 1e-12 ));

	const DenseMatrix spd = FromRows ({{ 4, 2, 2 }, { 2, 5, 3 }, { 2, 3, 6 }});
	for ( char triangle : { 'U', 'L' }) {
		ASSERT_EQ ( DenseMatrix::Factorize ( spd, factor, pivots, DenseMatrix::kCholesky, triangle ), 0 );
		x = DenseMatrix::Multiply ( spd, 'N', FromRows ({{ 1 }, { -2 }, { 3 }}), 'N' );
		DenseMatrix::Solve ( factor, pivots, DenseMatrix::kCholesky, triangle, x );
		EXPECT_TRUE ( Near ( x, FromRows ({{ 1 }, { -2 }, { 3 }}), 1e-12 )) << triangle;
	}
	// Not positive definite: the second diagonal entry becomes 1 - 2 * 2 = -3, and the result
	// names that step, counted from 1.
	EXPECT_EQ ( DenseMatrix::Factorize ( FromRows ({{ 1, 2 }, { 2, 1 }}), factor, pivots, DenseMatrix::kCholesky, 'U' ), 2 );

	const DenseMatrix upper = FromRows ({{ 2, 1 }, { 0, 4 }});
	DenseMatrix::Factorize ( upper, factor, pivots, DenseMatrix::kCopy, 'U' );
	x = FromRows ({{ 4 }, { 8 }});
	DenseMatrix::Solve ( factor, pivots, DenseMatrix::kCopy, 'U', x );
	EXPECT_TRUE ( Near ( x, FromRows ({{ 1 }, { 2 }}), 0 ));
	x = FromRows ({{ 4 }, { 8 }});
	// Reading the lower triangle ignores the 1 above the diagonal: 4 / 2 = 2 and 8 / 4 = 2, where
	// the upper solve gave ( 4 - 2 ) / 2 = 1 first.
	DenseMatrix::Solve ( factor, pivots, DenseMatrix::kCopy, 'L', x );
	EXPECT_TRUE ( Near ( x, FromRows ({{ 2 }, { 2 }}), 0 ));
}

TEST ( DenseMatrix, InverseOfHilbertAndOfASingularMatrix ) {
	const DenseMatrix h = DenseMatrix::Named ( "hil", 4 );
	DenseMatrix inverse ( 0, 0 );
	EXPECT_EQ ( h.Inverse ( inverse ), 0 );
	EXPECT_TRUE ( Near ( DenseMatrix::Multiply ( h, 'N', inverse, 'N' ), DenseMatrix::Named ( "I", 4 ), 1e-10 ));
	// The exact inverse of a Hilbert matrix holds whole numbers; the larger entry gets the wider
	// tolerance.
	EXPECT_NEAR ( inverse.At ( 0, 0 ), 16.0, 1e-8 );
	EXPECT_NEAR ( inverse.At ( 3, 3 ), 2800.0, 1e-6 );

	// a zero pivot is reported; the solves stop there instead of dividing
	const DenseMatrix singular = FromRows ({{ 1, 2 }, { 2, 4 }});
	EXPECT_NE ( singular.Inverse ( inverse ), 0 );
	for ( u32 i = 0; i < 2; ++i ) {
		for ( u32 j = 0; j < 2; ++j ) {
			EXPECT_TRUE ( std::isfinite ( inverse.At ( i, j )));
		}
	}
}

TEST ( PolyFit, LeastSquaresCoefficientsAndResidual ) {
	Array < FitSample > samples;
	for ( double x : { -1.0, 0.0, 0.5, 1.0, 2.0, 3.0 }) {
		samples.Add ({ x, 1.0 - 2.0 * x + 0.5 * x * x });
	}
	Array < double > c;
	// Coefficients come lowest power first, and samples taken from the polynomial itself leave
	// almost no residual.
	EXPECT_NEAR ( PolyFit ( samples, 2, c ), 0.0, 1e-20 );
	ASSERT_EQ ( c.Num (), 3u );
	EXPECT_NEAR ( c [ 0 ], 1.0, 1e-12 );
	EXPECT_NEAR ( c [ 1 ], -2.0, 1e-12 );
	EXPECT_NEAR ( c [ 2 ], 0.5, 1e-12 );

	Array < FitSample > line;
	line.Add ({ 0, 0 });
	line.Add ({ 1, 1 });
	line.Add ({ 2, 1 });
	EXPECT_NEAR ( PolyFit ( line, 1, c ), 1.0 / 6.0, 1e-12 );
	ASSERT_EQ ( c.Num (), 2u );
	EXPECT_NEAR ( c [ 0 ], 1.0 / 6.0, 1e-12 );
	EXPECT_NEAR ( c [ 1 ], 0.5, 1e-12 );

	// too few samples: -1, the output untouched
	EXPECT_EQ ( PolyFit ( line, 3, c ), -1.0 );
	// A cubic needs four coefficients and there are three samples; the line's two coefficients
	// must survive the refused call.
	EXPECT_EQ ( c.Num (), 2u );
	EXPECT_NEAR ( c [ 1 ], 0.5, 1e-12 );
}

} // namespace
