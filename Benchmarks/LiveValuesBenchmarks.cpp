// One live update per rider per second. A cycling update must stay near a microsecond at
// hour four as at minute one (the window sums are running sums); a running update walks
// back over the speeds for each best-time distance, so it grows with the distances.
// Counters: nanoseconds per call in the first and the last ten minutes, their ratio, and
// what 10,000 riders cost (one second of all of them at the end, and the whole ride).
// The cycling benchmark also times the plain baseline that adds up every window again
// at each call, in the same run.

#include <benchmark/benchmark.h>

#include <chrono>

#include "CPP_LiveValuesHandler.h"
#include "Math/RandomStream.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	using FClock = std::chrono::steady_clock;
	constexpr int32 TenMinutes = 600;
	constexpr double Riders = 10000.0;

	double Nanoseconds(FClock::duration Duration)
	{
		return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Duration).count());
	}

	// The window sums as the handler's definition states them: every window summed anew.
	struct FRecomputedWindows
	{
		TArray<int32> Power;
		int32 Best[5] = {};

		void Update(int32 Watt)
		{
			Power.Add(Watt);
			const int32 Windows[5] = {5, 60, 300, 1200, 3600};
			for (int32 w = 0; w < 5; ++w)
			{
				if (Power.Num() < Windows[w])
				{
					continue;
				}
				int32 Sum = 0;
				for (int32 i = Power.Num() - Windows[w]; i < Power.Num(); ++i)
				{
					Sum += Power[i];
				}
				Best[w] = FMath::Max(Best[w], Sum / Windows[w]);
			}
			float Sum30 = 0.f;
			for (int32 i = FMath::Max(0, Power.Num() - 30); i < Power.Num(); ++i)
			{
				Sum30 += static_cast<float>(Power[i]);
			}
			benchmark::DoNotOptimize(Sum30);
		}
	};

	struct FTimes
	{
		double First = 0.0;
		double Last = 0.0;
		double Whole = 0.0;
	};

	void Report(benchmark::State& State, const FTimes& Ours, const char* Prefix = "")
	{
		const double Iterations = static_cast<double>(State.iterations());
		const std::string P(Prefix);
		State.counters[P + "ns_per_call_first_10min"] = Ours.First / Iterations / TenMinutes;
		State.counters[P + "ns_per_call_last_10min"] = Ours.Last / Iterations / TenMinutes;
		State.counters[P + "last_vs_first"] = Ours.Last / Ours.First;
		State.counters[P + "ms_per_second_10000_riders_at_end"] = Ours.Last / Iterations / TenMinutes * Riders / 1e6;
		State.counters[P + "s_whole_ride_10000_riders"] = Ours.Whole / Iterations * Riders / 1e9;
	}

	// A ride of Seconds calls; Step(Second) makes one call. Adds the time of the first and
	// the last ten minutes and of the whole ride.
	template <typename StepT>
	void TimeRide(int32 Seconds, FTimes& Times, StepT&& Step)
	{
		const FClock::time_point Start = FClock::now();
		FClock::time_point LastStart = Start;
		for (int32 Second = 0; Second < Seconds; ++Second)
		{
			if (Second == Seconds - TenMinutes)
			{
				LastStart = FClock::now();
			}
			Step(Second);
			if (Second == TenMinutes - 1)
			{
				Times.First += Nanoseconds(FClock::now() - Start);
			}
		}
		const FClock::time_point End = FClock::now();
		Times.Last += Nanoseconds(End - LastStart);
		Times.Whole += Nanoseconds(End - Start);
	}

	void BM_CyclingRide4Hours(benchmark::State& State)
	{
		constexpr int32 Seconds = 4 * 3600;
		FRandomStream Stream(4);
		TArray<int32> Power;
		for (int32 i = 0; i < Seconds; ++i)
		{
			Power.Add(Stream.RandRange(120, 420));
		}
		FTimes Ours, Baseline;
		for (auto _ : State)
		{
			UCPP_LiveValuesHandler* Handler = NewObject<UCPP_LiveValuesHandler>();
			Handler->Initialize(CPP_Gender::Male, FDateTime(1985, 1, 1), 75000, true);
			TimeRide(Seconds, Ours, [&](int32 Second) {
				Handler->UpdateLiveValues(90, 150, Power[Second], 0.f, 0.f, 1.5f, CPP_ZR_TrainingPosition::Seated, 250, 190, 5.f, 3,
					ActivityType::Cycling);
			});
			benchmark::DoNotOptimize(Handler->GetNP());
			Handler->MarkAsGarbage();
			CollectGarbage();

			FRecomputedWindows Plain;
			TimeRide(Seconds, Baseline, [&](int32 Second) { Plain.Update(Power[Second]); });
			benchmark::DoNotOptimize(Plain.Best[4]);
		}
		Report(State, Ours);
		State.counters["baseline_window_sums_ns_per_call_last_10min"] =
			Baseline.Last / static_cast<double>(State.iterations()) / TenMinutes;
		State.counters["goal_1us_at_hour_4"] = Ours.Last / static_cast<double>(State.iterations()) / TenMinutes <= 1000.0 ? 1 : 0;
	}
	BENCHMARK(BM_CyclingRide4Hours)->Unit(benchmark::kMillisecond)->Iterations(3);

	void BM_Run2Hours(benchmark::State& State)
	{
		constexpr int32 Seconds = 2 * 3600;
		FRandomStream Stream(2);
		TArray<float> Speed;
		for (int32 i = 0; i < Seconds; ++i)
		{
			Speed.Add(Stream.FRandRange(10.f, 14.f));
		}
		FTimes Ours;
		for (auto _ : State)
		{
			UCPP_LiveValuesHandler* Handler = NewObject<UCPP_LiveValuesHandler>();
			Handler->Initialize(CPP_Gender::Female, FDateTime(1990, 1, 1), 60000, false);
			TimeRide(Seconds, Ours, [&](int32 Second) {
				Handler->UpdateLiveValues(0, 160, 0, Speed[Second], 0.f, 0.5f, CPP_ZR_TrainingPosition::Seated, 0, 190, 4.75f, 0,
					ActivityType::Running);
			});
			benchmark::DoNotOptimize(Handler->GetBest10000mTimeSeconds());
			Handler->MarkAsGarbage();
			CollectGarbage();
		}
		Report(State, Ours);
	}
	BENCHMARK(BM_Run2Hours)->Unit(benchmark::kMillisecond)->Iterations(3);
}
