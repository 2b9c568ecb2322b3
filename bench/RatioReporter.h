#ifndef BENCH_RATIO_REPORTER_H
#define BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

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
};

#endif
