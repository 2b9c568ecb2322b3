#ifndef QN_EFFECTS_DENSE_MATRIX_H
#define QN_EFFECTS_DENSE_MATRIX_H

#include "QNEffects/Inc/Core/Array.h"

#include <vector>

//================================================================//
// DenseMatrix
//================================================================//
// A small matrix of doubles for the curve fit: element ( i, j ) stored at
// i + j x rows (column by column). Factorizations by kind:
// - kLU: LU with partial pivoting (the largest magnitude of the column),
//   L's unit diagonal implied, pivots 1-based; a zero pivot marks the
//   matrix singular;
// - kCholesky: A = U^T U on the upper ('U') or A = L L^T on the lower ('L')
//   triangle;
// - kCopy: the matrix as it is, solved as one triangle.
// Triangular solves stop at a zero diagonal element, so a singular factor
// gives a partial answer, never a division by zero.
class DenseMatrix {
public:

	enum {
		kLU         = 0,
		kCholesky   = 1,
		kCopy       = 3,
	};

private:

	u32                     m_uRows;
	u32                     m_uColumns;
	std::vector < double >  m_aElements;

	//----------------------------------------------------------------//
	int             FactorizeCholesky   ( char cTriangle );
	int             FactorizeLU         ( std::vector < int >& pivots );
	void            SolveLower          ( DenseMatrix& b, bool bUnitDiagonal, bool bTransposed ) const;
	void            SolveUpper          ( DenseMatrix& b, bool bTransposed ) const;

public:

	//----------------------------------------------------------------//
	double&         At                  ( u32 i, u32 j ) { return this->m_aElements [ i + j * this->m_uRows ]; }
	double          At                  ( u32 i, u32 j ) const { return this->m_aElements [ i + j * this->m_uRows ]; }
	u32             Columns             () const { return this->m_uColumns; }
	// Factorizes m into factor by kind, on the given triangle for Cholesky;
	// non-zero for a singular matrix (LU), the 1-based index of the first
	// diagonal that is not positive (Cholesky); 0 otherwise.
	static int      Factorize           ( const DenseMatrix& m, DenseMatrix& factor, std::vector < int >& pivots, int iKind, char cTriangle );
	// Non-zero when the matrix is singular; out then holds what the solve
	// reached.
	int             Inverse             ( DenseMatrix& out ) const;
	// op ( a ) op ( b ), op 'N' as stored, 'T' transposed.
	static DenseMatrix Multiply         ( const DenseMatrix& a, char cTransA, const DenseMatrix& b, char cTransB );
	// A square matrix by name: "I" or "ide..." the identity, "hil..." the
	// Hilbert matrix 1 / ( i + j + 1 ), "wil..." Wilkinson's (1 beside the
	// diagonal, |i - ( n - 1 ) / 2| on it); any other name all zeros.
	static DenseMatrix Named            ( const char* pName, u32 n );
	u32             Rows                () const { return this->m_uRows; }
	// Solves factor x = b in place of b, the factor made by Factorize.
	static void     Solve               ( const DenseMatrix& factor, const std::vector < int >& pivots, int iKind, char cTriangle, DenseMatrix& b );
	DenseMatrix     Transpose           () const;

	                DenseMatrix         ( u32 uRows, u32 uColumns, double dFill = 0.0 );
};

//================================================================//
// Least squares
//================================================================//

// One sample of a fit: y at x.
struct FitSample {

	double  x;
	double  y;
};

// The least-squares polynomial of the degree through the samples,
// coefficients lowest power first, through the normal equations; answers
// the sum of squared residuals, or -1 (coefficients untouched) for fewer
// samples than coefficients.
double      PolyFit             ( const Array < FitSample >& samples, u32 uDegree, Array < double >& outCoefficients );

#endif
