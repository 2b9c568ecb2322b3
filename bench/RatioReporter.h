#ifndef BENCH_RATIO_REPORTER_H
#define BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Shows every run as usual and keeps each one's time per iteration, so a
// program can print ratios against its baseline at the end of the same run.
class RatioReporter :
	public benchmark::ConsoleReporter {
public:

	std::map < std::string, double > mTimes;

	void ReportRuns ( const std::vector < Run >& runs ) override {
		for ( const Run& run : runs ) {
			this->mTimes [ run.benchmark_name ()] = run.GetAdjustedRealTime ();
		}
		benchmark::ConsoleReporter::ReportRuns ( runs );
	}

	// Prints "label: ratio" of two runs' times, the ratio multiplied by scale
	// (to compare per-item times); nothing when either run is missing.
	void PrintRatio ( const char* label, const char* numerator, const char* denominator, double scale = 1.0 ) {
		double top = this->mTimes [ numerator ];
		double bottom = this->mTimes [ denominator ];
		if ( top > 0.0 && bottom > 0.0 ) {
			printf ( "%s: %.2f\n", label, top / bottom * scale );
		}
	}
};

#endif
