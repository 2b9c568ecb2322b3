#ifndef BENCH_RATIO_REPORTER_H
#define BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <algorithm>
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
	std::map < std::string, double > mCpuTimes;

	void ReportRuns ( const std::vector < Run >& runs ) override {
		for ( const Run& run : runs ) {
			this->mTimes [ run.benchmark_name ()] = run.GetAdjustedRealTime ();
			this->mCpuTimes [ run.benchmark_name ()] = run.GetAdjustedCPUTime ();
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

	// For benchmarks registered in rounds, named "SIDE/round:N" from N = 1
	// on, then the tail the library adds to both (for a fixed count of
	// iterations, "/iterations:100/real_time"): prints "label: ratio", the
	// median over the rounds of the two sides' ratio in the same round;
	// nothing without a complete round. The times are CPU times by default,
	// which the other programs of a loaded machine stretch less than
	// wall-clock times; wall-clock times where the work waits on other
	// threads (a software GPU).
	void PrintMedianRatio ( const char* label, const std::string& numerator, const std::string& denominator, bool cpuTime = true,
							const std::string& tail = "" ) {
		const std::map < std::string, double >& times = cpuTime ? this->mCpuTimes : this->mTimes;
		std::vector < double > ratios;
		for ( int round = 1; ; ++round ) {
			std::string suffix = "/round:" + std::to_string ( round );
			auto top = times.find ( numerator + suffix + tail );
			auto bottom = times.find ( denominator + suffix + tail );
			if ( top == times.end () || bottom == times.end () || bottom->second <= 0.0 ) break;
			ratios.push_back ( top->second / bottom->second );
		}
		if ( ratios.empty ()) return;
		std::sort ( ratios.begin (), ratios.end ());
		size_t middle = ratios.size () / 2;
		double median = ratios.size () % 2 ? ratios [ middle ] : ( ratios [ middle - 1 ] + ratios [ middle ]) / 2.0;
		printf ( "%s: %.2f (median of %zu rounds, %s time)\n", label, median, ratios.size (), cpuTime ? "CPU" : "wall-clock" );
	}
};

#endif
