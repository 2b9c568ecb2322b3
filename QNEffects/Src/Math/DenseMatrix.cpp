/*
 * Factors small dense matrices, solves systems with the factors and fits polynomials on top of
 * that. Factorize copies its input and reduces the copy in place; Solve then needs the same kind,
 * triangle and pivots that made the factor, and overwrites the right-hand side by substitution.
 * Inverse is that pair applied to the identity, and PolyFit uses it on the normal equations.
 * Singular input is reported through return codes, while the solves stop at a zero diagonal.
 */
#include "QNEffects/Src/Math/DenseMatrix.h"
#include "QNEffects/Inc/Math/MathGeneral.h"

#include <cmath>
#include <cstring>

//================================================================//
// DenseMatrix
//================================================================//

//----------------------------------------------------------------//
DenseMatrix::DenseMatrix ( u32 uRows, u32 uColumns, double dFill ) :
	m_uRows ( uRows ),
	m_uColumns ( uColumns ),
	m_aElements (( size_t )uRows * uColumns, dFill ) {
}

//----------------------------------------------------------------//
int DenseMatrix::Factorize ( const DenseMatrix& m, DenseMatrix& factor, std::vector < int >& pivots, int iKind, char cTriangle ) {
	factor = m;
	// The kind picks the work: LU fills pivots, Cholesky leaves them untouched, and other kinds
	// keep the plain copy and report 0.
	if ( iKind == kLU ) return factor.FactorizeLU ( pivots );
	if ( iKind == kCholesky ) return factor.FactorizeCholesky ( cTriangle );
	return 0;
}

//----------------------------------------------------------------//
// The other triangle is left as it was.
int DenseMatrix::FactorizeCholesky ( char cTriangle ) {

	bool bUpper = cTriangle == 'U';
	u32 n = this->m_uRows;
	for ( u32 j = 0; j < n; ++j ) {
		// The diagonal element is the root of what remains after subtracting the squares already
		// found for this column. For rows 4 2 and 2 5 the factor is 2, then 2 / 2 = 1, then sqrt (
		// 5 - 1 ) = 2.
		double dDiagonal = this->At ( j, j );
		for ( u32 k = 0; k < j; ++k ) {
			double v = bUpper ? this->At ( k, j ) : this->At ( j, k );
			dDiagonal -= v * v;
		}
		// Written as a negated test so that a NaN fails too. Columns before j are already
		// overwritten when this returns.
		if ( !( dDiagonal > 0.0 )) return ( int )j + 1;
		dDiagonal = std::sqrt ( dDiagonal );
		this->At ( j, j ) = dDiagonal;
		for ( u32 i = j + 1; i < n; ++i ) {
			double dSum = bUpper ? this->At ( j, i ) : this->At ( i, j );
			for ( u32 k = 0; k < j; ++k ) {
				dSum -= bUpper ? this->At ( k, j ) * this->At ( k, i ) : this->At ( j, k ) * this->At ( i, k );
			}
			( bUpper ? this->At ( j, i ) : this->At ( i, j )) = dSum / dDiagonal;
		}
	}
	return 0;
}

//----------------------------------------------------------------//
int DenseMatrix::FactorizeLU ( std::vector < int >& pivots ) {

	u32 n = this->m_uRows < this->m_uColumns ? this->m_uRows : this->m_uColumns;
	pivots.assign ( n, 0 );
	int iSingular = 0;
	for ( u32 j = 0; j < n; ++j ) {
		u32 uPivot = j;
		for ( u32 i = j + 1; i < this->m_uRows; ++i ) {
			// The strict comparison keeps the topmost row among equal magnitudes.
			if ( Abs ( this->At ( i, j )) > Abs ( this->At ( uPivot, j ))) {
				uPivot = i;
			}
		}
		pivots [ j ] = ( int )uPivot + 1;
		if ( this->At ( uPivot, j ) == 0.0 ) {
			// The largest magnitude is zero, so the elements below are zero too and there is
			// nothing to eliminate. The first such column is the one reported.
			iSingular = iSingular ? iSingular : ( int )j + 1;
			continue;
		}
		if ( uPivot != j ) {
			// Whole rows move, including the multipliers of L stored to the left, so that Solve
			// can apply the exchanges to b before it starts substituting.
			for ( u32 k = 0; k < this->m_uColumns; ++k ) {
				Swap ( this->At ( j, k ), this->At ( uPivot, k ));
			}
		}
		for ( u32 i = j + 1; i < this->m_uRows; ++i ) {
			double dFactor = this->At ( i, j ) / this->At ( j, j );
			// The multiplier takes the place of the element it eliminates. For rows 1 2 and 3 4
			// the second row is the pivot, the multiplier is 1 / 3 and the last element becomes 2
			// - 4 / 3 = 2 / 3.
			this->At ( i, j ) = dFactor;
			for ( u32 k = j + 1; k < this->m_uColumns; ++k ) {
				this->At ( i, k ) -= dFactor * this->At ( j, k );
			}
		}
	}
	return iSingular;
}

//----------------------------------------------------------------//
int DenseMatrix::Inverse ( DenseMatrix& out ) const {
	DenseMatrix factor ( 0, 0 );
	std::vector < int > pivots;
	int iResult = Factorize ( *this, factor, pivots, kLU, 'N' );
	// The matrix was copied into factor before this assignment. Solving against the identity turns
	// its columns into those of the inverse.
	out = Named ( "I", this->m_uRows );
	Solve ( factor, pivots, kLU, 'N', out );
	return iResult;
}

//----------------------------------------------------------------//
DenseMatrix DenseMatrix::Multiply ( const DenseMatrix& a, char cTransA, const DenseMatrix& b, char cTransB ) {

	bool bTransA = cTransA != 'N';
	bool bTransB = cTransB != 'N';
	u32 uRows = bTransA ? a.m_uColumns : a.m_uRows;
	u32 uInner = bTransA ? a.m_uRows : a.m_uColumns;
	u32 uColumns = bTransB ? b.m_uRows : b.m_uColumns;
	KGE_ASSERT ( uInner == ( bTransB ? b.m_uColumns : b.m_uRows ));

	DenseMatrix product ( uRows, uColumns );
	// Mismatched inner sizes give a product of zeros in the outer size.
	if ( uInner != ( bTransB ? b.m_uColumns : b.m_uRows )) return product;
	for ( u32 i = 0; i < uRows; ++i ) {
		for ( u32 j = 0; j < uColumns; ++j ) {
			double dSum = 0.0;
			for ( u32 k = 0; k < uInner; ++k ) {
				dSum += ( bTransA ? a.At ( k, i ) : a.At ( i, k )) * ( bTransB ? b.At ( j, k ) : b.At ( k, j ));
			}
			product.At ( i, j ) = dSum;
		}
	}
	return product;
}

//----------------------------------------------------------------//
DenseMatrix DenseMatrix::Named ( const char* pName, u32 n ) {

	DenseMatrix m ( n, n );
	bool bIdentity = strcmp ( pName, "I" ) == 0 || strncmp ( pName, "ide", 3 ) == 0;
	bool bHilbert = strncmp ( pName, "hil", 3 ) == 0;
	bool bWilkinson = strncmp ( pName, "wil", 3 ) == 0;
	for ( u32 i = 0; i < n; ++i ) {
		for ( u32 j = 0; j < n; ++j ) {
			if ( bIdentity ) {
				m.At ( i, j ) = i == j ? 1.0 : 0.0;
			}
			else if ( bHilbert ) {
				m.At ( i, j ) = 1.0 / ( double )( i + j + 1 );
			}
			else if ( bWilkinson ) {
				bool bBeside = i + 1 == j || j + 1 == i;
				// For n = 5 the middle is 2, so the diagonal reads 2, 1, 0, 1, 2.
				m.At ( i, j ) = i == j ? Abs (( double )i - ( n - 1 ) / 2.0 ) : ( bBeside ? 1.0 : 0.0 );
			}
		}
	}
	return m;
}

//----------------------------------------------------------------//
void DenseMatrix::Solve ( const DenseMatrix& factor, const std::vector < int >& pivots, int iKind, char cTriangle, DenseMatrix& b ) {

	if ( iKind == kLU ) {
		// The exchanges are replayed in the order the factorization made them; a later one may
		// move a row that an earlier one placed.
		for ( u32 j = 0; j < pivots.size (); ++j ) {
			u32 uPivot = ( u32 )pivots [ j ] - 1;
			if ( uPivot == j || uPivot >= b.m_uRows ) continue;
			for ( u32 k = 0; k < b.m_uColumns; ++k ) {
				Swap ( b.At ( j, k ), b.At ( uPivot, k ));
			}
		}
		factor.SolveLower ( b, true, false );
		factor.SolveUpper ( b, false );
	}
	else if ( iKind == kCholesky ) {
		if ( cTriangle == 'U' ) {
			// A = U^T U: U^T y = b runs forward, then U x = y runs back.
			factor.SolveLower ( b, false, true );
			factor.SolveUpper ( b, false );
		}
		else {
			factor.SolveLower ( b, false, false );
			factor.SolveUpper ( b, true );
		}
	}
	else if ( cTriangle == 'U' ) {
		factor.SolveUpper ( b, false );
	}
	else {
		factor.SolveLower ( b, false, false );
	}
}

//----------------------------------------------------------------//
// Forward substitution with the lower triangle, or with the transposed
// upper one (bTransposed).
void DenseMatrix::SolveLower ( DenseMatrix& b, bool bUnitDiagonal, bool bTransposed ) const {

	u32 n = this->m_uRows;
	for ( u32 c = 0; c < b.m_uColumns; ++c ) {
		for ( u32 i = 0; i < n; ++i ) {
			double dSum = b.At ( i, c );
			for ( u32 k = 0; k < i; ++k ) {
				dSum -= ( bTransposed ? this->At ( k, i ) : this->At ( i, k )) * b.At ( k, c );
			}
			if ( !bUnitDiagonal ) {
				// Ends this column of b: the rows from i down keep what they held, while the next
				// column starts afresh.
				if ( this->At ( i, i ) == 0.0 ) break;
				dSum /= this->At ( i, i );
			}
			b.At ( i, c ) = dSum;
		}
	}
}

//----------------------------------------------------------------//
// Back substitution with the upper triangle, or with the transposed lower
// one (bTransposed).
void DenseMatrix::SolveUpper ( DenseMatrix& b, bool bTransposed ) const {

	u32 n = this->m_uRows;
	for ( u32 c = 0; c < b.m_uColumns; ++c ) {
		// The decrement inside the test lets the unsigned index visit row 0 and then stop.
		for ( u32 i = n; i-- > 0; ) {
			if ( this->At ( i, i ) == 0.0 ) break;
			double dSum = b.At ( i, c );
			for ( u32 k = i + 1; k < n; ++k ) {
				dSum -= ( bTransposed ? this->At ( k, i ) : this->At ( i, k )) * b.At ( k, c );
			}
			b.At ( i, c ) = dSum / this->At ( i, i );
		}
	}
}

//----------------------------------------------------------------//
DenseMatrix DenseMatrix::Transpose () const {
	DenseMatrix out ( this->m_uColumns, this->m_uRows );
	for ( u32 i = 0; i < this->m_uRows; ++i ) {
		for ( u32 j = 0; j < this->m_uColumns; ++j ) {
			out.At ( j, i ) = this->At ( i, j );
		}
	}
	return out;
}

//================================================================//
// Least squares
//================================================================//

//----------------------------------------------------------------//
// c = ( N^-1 A^T ) y with the normal matrix N = A^T A of the Vandermonde
// matrix A.
double PolyFit ( const Array < FitSample >& samples, u32 uDegree, Array < double >& outCoefficients ) {

	u32 m = samples.Num ();
	u32 n = uDegree + 1;
	// With fewer samples than coefficients the normal matrix has no inverse.
	if ( m < n ) return -1.0;

	DenseMatrix a ( m, n );
	DenseMatrix y ( m, 1 );
	for ( u32 i = 0; i < m; ++i ) {
		double dPower = 1.0;
		for ( u32 j = 0; j < n; ++j ) {
			// Row i holds the powers of x from zero up: x = 3 with degree 2 gives 1, 3, 9.
			a.At ( i, j ) = dPower;
			dPower *= samples [ i ].x;
		}
		y.At ( i, 0 ) = samples [ i ].y;
	}

	DenseMatrix inverse ( 0, 0 );
	DenseMatrix::Multiply ( a, 'T', a, 'N' ).Inverse ( inverse );
	const DenseMatrix c = DenseMatrix::Multiply ( DenseMatrix::Multiply ( inverse, 'N', a, 'T' ), 'N', y, 'N' );

	outCoefficients.SetNum ( n, true );
	for ( u32 j = 0; j < n; ++j ) {
		outCoefficients [ j ] = c.At ( j, 0 );
	}

	const DenseMatrix fitted = DenseMatrix::Multiply ( a, 'N', c, 'N' );
	double dResidual = 0.0;
	for ( u32 i = 0; i < m; ++i ) {
		double r = fitted.At ( i, 0 ) - y.At ( i, 0 );
		dResidual += r * r;
	}
	return dResidual;
}
