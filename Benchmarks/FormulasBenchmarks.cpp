// The cycling speed-from-power solve runs once per second for every rider of a
// race; a full field of riders must take a small share of one frame.

#include <benchmark/benchmark.h>

#include "CPP_FL_Formulas.h"

namespace
{
	void BM_VelocityFromPower(benchmark::State& State)
	{
		float Power = 50.f;
		float Steepness = -8.f;
		for (auto _ : State)
		{
			float MS = 0.f, KmH = 0.f;
			UCPP_FL_Formulas::VelocityFromPower(MS, KmH, Power, 75.f, Steepness, 0.5f);
			benchmark::DoNotOptimize(MS);
			benchmark::DoNotOptimize(KmH);
			Power = Power < 1200.f ? Power + 7.f : 50.f;
			Steepness = Steepness < 15.f ? Steepness + 0.5f : -8.f;
		}
	}
	BENCHMARK(BM_VelocityFromPower);

	// One update of a 500-rider race.
	void BM_VelocityFromPowerRace(benchmark::State& State)
	{
		constexpr int32 Riders = 500;
		for (auto _ : State)
		{
			for (int32 Rider = 0; Rider < Riders; ++Rider)
			{
				float MS = 0.f, KmH = 0.f;
				UCPP_FL_Formulas::VelocityFromPower(MS, KmH, 100.f + Rider, 60.f + Rider % 40, static_cast<float>(Rider % 17) - 5.f, 0.45f);
				benchmark::DoNotOptimize(MS);
			}
		}
		State.SetItemsProcessed(State.iterations() * Riders);
	}
	BENCHMARK(BM_VelocityFromPowerRace)->Unit(benchmark::kMicrosecond);
}
