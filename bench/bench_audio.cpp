// The audio kit's mixer: 64 playing voices mixed into one second of output
// (resampled, with volumes, groups and gain glides, as the kit mixes them)
// against the same voices summed by a plain loop; and the time from an
// event's start to its first frame in the output, against an update that
// mixes the same frames without a start. The output is the WAV writer on
// /dev/null, so the frames are converted and written as a capture's are.

#include "RatioReporter.h"
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace audiokit;

namespace {

constexpr int kRATE = 48000;
constexpr int kVOICES = 64;
constexpr int kUPDATES_PER_SECOND = 30;
constexpr int kSTARTS = 32;
char sNowhere [] = "/dev/null";

u64 sMs = 1000;
u64 BenchClock () { return sMs; }

//----------------------------------------------------------------//
std::vector < s16 > Voice ( int index, size_t frames ) {
	std::vector < s16 > samples ( frames );
	double hz = 110.0 + 17.0 * index;
	for ( size_t i = 0; i < frames; ++i ) {
		samples [ i ] = ( s16 )std::lround ( 400.0 * std::sin ( 2.0 * M_PI * hz * ( double )i / kRATE ));
	}
	return samples;
}

//----------------------------------------------------------------//
// One second of the kit's clock in the steps of a 30 Hz caller.
void RunSecond ( System& system ) {
	for ( int i = 0; i < kUPDATES_PER_SECOND; ++i ) {
		sMs += i % 3 == 2 ? 34 : 33;
		system.update ();
	}
}

//----------------------------------------------------------------//
void KitMix ( benchmark::State& state ) {
	SetClock ( BenchClock );
	System system;
	system.setOutput ( OUTPUT_WAVWRITER );
	system.Init ( kVOICES, 0, sNowhere );
	std::vector < Sound* > sounds;
	std::vector < Channel* > channels;
	for ( int i = 0; i < kVOICES; ++i ) {
		std::vector < s16 > samples = Voice ( i, 2 * kRATE );
		CreateSoundInfo info;
		info.mLength = ( u32 )( samples.size () * sizeof ( s16 ));
		info.mNumChannels = 1;
		info.mFormat = SOUND_FORMAT_PCM16;
		info.mDefaultFrequency = i % 2 ? kRATE : 44100;    // half of them resampled
		Sound* sound = nullptr;
		Channel* channel = nullptr;
		system.createSound (( const char* )samples.data (), MODE_OPENMEMORY | MODE_OPENRAW, &info, &sound );
		system.playSound ( CHANNEL_FREE, sound, false, &channel );
		channel->setVolume ( 0.5f + 0.005f * i );
		sounds.push_back ( sound );
		channels.push_back ( channel );
	}
	for ( auto _ : state ) {
		state.PauseTiming ();
		for ( Channel* channel : channels ) channel->setPosition ( 0, TIMEUNIT_MS );
		state.ResumeTiming ();
		RunSecond ( system );
	}
	for ( Sound* sound : sounds ) sound->release ();
	SetClock ( nullptr );
}

//----------------------------------------------------------------//
// The same voices, one rate, summed at their volumes into stereo frames and
// written as 16-bit samples.
void PlainMix ( benchmark::State& state ) {
	std::vector < std::vector < s16 >> voices;
	for ( int i = 0; i < kVOICES; ++i ) voices.push_back ( Voice ( i, kRATE ));
	std::vector < float > bus ( 2 * kRATE );
	std::vector < s16 > pcm ( 2 * kRATE );
	FILE* sink = fopen ( "/dev/null", "wb" );
	for ( auto _ : state ) {
		std::fill ( bus.begin (), bus.end (), 0.0f );
		for ( int v = 0; v < kVOICES; ++v ) {
			float gain = ( 0.5f + 0.005f * v ) / 32768.0f;
			const s16* samples = voices [ v ].data ();
			for ( int i = 0; i < kRATE; ++i ) {
				float value = samples [ i ] * gain;
				bus [ 2 * i ] += value;
				bus [ 2 * i + 1 ] += value;
			}
		}
		for ( size_t i = 0; i < bus.size (); ++i ) pcm [ i ] = ( s16 )std::lrintf ( std::fmax ( -1.0f, std::fmin ( 1.0f, bus [ i ])) * 32767.0f );
		fwrite ( pcm.data (), sizeof ( s16 ), pcm.size (), sink );
		benchmark::DoNotOptimize ( pcm.data ());
	}
	fclose ( sink );
}

//----------------------------------------------------------------//
// kSTARTS events of a project, each started and mixed for one millisecond
// (its first 48 frames reach the output), or only mixed.
template < bool START >
void StartToFirstFrame ( benchmark::State& state ) {
	SetClock ( BenchClock );
	std::string events;
	for ( int i = 0; i < kSTARTS; ++i ) {
		events += std::string ( i ? "," : "" ) + R"({ "name": "e)" + std::to_string ( i ) + R"(", "length_ms": 100000, "sounds": [ { "file": "tone.wav" } ] })";
	}
	std::string project = R"({ "name": "b", "groups": [ { "name": "g", "events": [ )" + events + " ] } ] }";
	char folder [] = "/tmp/kgebenchXXXXXX";
	if ( !mkdtemp ( folder )) return;
	std::string path = std::string ( folder ) + "/";
	FILE* file = fopen (( path + "b.json" ).c_str (), "wb" );
	fwrite ( project.data (), 1, project.size (), file );
	fclose ( file );
	std::vector < s16 > tone = Voice ( 3, kRATE );
	std::string wav = "RIFF" + std::string ( 4, '\0' ) + "WAVEfmt ";
	u32 header [] = { 16, 0x00010001, ( u32 )kRATE, ( u32 )kRATE * 2, 0x00100002 };
	wav.append (( const char* )header, sizeof ( header ));
	u32 bytes = ( u32 )( tone.size () * 2 );
	wav += "data" + std::string (( const char* )&bytes, 4 ) + std::string (( const char* )tone.data (), bytes );
	u32 riff = ( u32 )wav.size () - 8;
	memcpy ( &wav [ 4 ], &riff, 4 );
	file = fopen (( path + "tone.wav" ).c_str (), "wb" );
	fwrite ( wav.data (), 1, wav.size (), file );
	fclose ( file );

	EventSystem* eventSystem = nullptr;
	System* system = nullptr;
	EventSystem::create ( &eventSystem );
	eventSystem->getSystemObject ( &system );
	system->setOutput ( OUTPUT_WAVWRITER );
	eventSystem->init ( kSTARTS, 0, sNowhere, 0 );
	eventSystem->load (( path + "b.json" ).c_str (), nullptr, nullptr );
	std::vector < SoundEvent* > instances ( kSTARTS );
	for ( auto _ : state ) {
		state.PauseTiming ();
		for ( int i = 0; i < kSTARTS; ++i ) {
			if ( instances [ i ]) instances [ i ]->stop ();
			eventSystem->getEvent (( "b/g/e" + std::to_string ( i )).c_str (), EVENT_NONBLOCKING, &instances [ i ]);
		}
		state.ResumeTiming ();
		for ( SoundEvent* instance : instances ) {
			if ( START ) instance->start ();
			sMs += 1;
			eventSystem->update ();
		}
	}
	eventSystem->release ();
	remove (( path + "b.json" ).c_str ());
	remove (( path + "tone.wav" ).c_str ());
	remove ( folder );
	SetClock ( nullptr );
}

} // namespace

BENCHMARK ( KitMix )->Unit ( benchmark::kMillisecond );
BENCHMARK ( PlainMix )->Unit ( benchmark::kMillisecond );
BENCHMARK_TEMPLATE ( StartToFirstFrame, true )->Name ( "StartThenMix" );
BENCHMARK_TEMPLATE ( StartToFirstFrame, false )->Name ( "MixOnly" );

//----------------------------------------------------------------//
int main ( int argc, char** argv ) {
	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );
	reporter.PrintRatio ( "64 voices, one second: kit mixer / plain loop", "KitMix", "PlainMix" );
	reporter.PrintRatio ( "start to first output frame / the same update without a start", "StartThenMix", "MixOnly" );
	double start = reporter.mTimes [ "StartThenMix" ] / kSTARTS;
	if ( start > 0.0 ) printf ( "start to first output frame: %.1f us of CPU, %.4f of one 30 Hz update's period\n", start / 1000.0, start / 1e9 * kUPDATES_PER_SECOND );
	return 0;
}
