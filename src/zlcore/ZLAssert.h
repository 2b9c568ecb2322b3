#ifndef ZL_ASSERT_H
#define ZL_ASSERT_H

// Engine assertions stay on in every build. A failed KGE_ASSERT reports the
// expression, source file and line and then carries on, as dismissing the
// report did on the original platform; KGE_ASSERT_FATAL ends the process after
// the report. Code that a script or a data file can reach must still guard the
// condition itself: carrying on past a failed assertion has to stay safe.

typedef void ( *ZLAssertHandler )( const char* expression, const char* file, int line );

void            zl_assert_fail          ( const char* expression, const char* file, int line );
[[noreturn]] void zl_assert_fail_fatal  ( const char* expression, const char* file, int line );

// Replaces the report (standard error by default); null restores it. Answers the
// handler that was installed. Tests use it to see which assertions fire.
ZLAssertHandler zl_set_assert_handler   ( ZLAssertHandler handler );

#define KGE_ASSERT(expr) \
	(( expr ) ? ( void )0 : zl_assert_fail ( #expr, __FILE__, __LINE__ ))

#define KGE_ASSERT_FATAL(expr) \
	(( expr ) ? ( void )0 : zl_assert_fail_fatal ( #expr, __FILE__, __LINE__ ))

// The report shows text, the condition as the system words it, in place of
// the expression.
#define KGE_ASSERT_TEXT(expr, text) \
	(( expr ) ? ( void )0 : zl_assert_fail ( text, __FILE__, __LINE__ ))

#define KGE_ASSERT_FATAL_TEXT(expr, text) \
	(( expr ) ? ( void )0 : zl_assert_fail_fatal ( text, __FILE__, __LINE__ ))

#endif
