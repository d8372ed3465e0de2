// The summary screen's power chart and the eased components, each against a plain
// baseline timed in the same run.
// PowerChart1920x540: one SetPixelBar per column over a 1920 x 540 buffer; counters are
// nanoseconds per chart and per painted pixel, and the ratio to filling the same buffer
// with std::fill (the memory bound; the gap is the gradient and its sRGB encoding).
// EasedWorldTick: a world of 10,000 float and 10,000 vector components; counters are the
// whole tick in microseconds (goal: under 1,000), nanoseconds per component tick, and the
// ratio of that to the bare steps of the same eased values (the dispatch overhead).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "CPP_FL_DataSummary.h"
#include "DynamicValueComponents.h"
#include "EasedValue.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Math/RandomStream.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	using FClock = std::chrono::steady_clock;

	double Nanoseconds(FClock::duration Duration)
	{
		return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Duration).count());
	}

	void PowerChart1920x540(benchmark::State& State)
	{
		constexpr int32 Width = 1920;
		constexpr int32 Height = 540;
		FRandomStream Random(16);
		TArray<float> Watts;
		for (int32 Column = 0; Column < Width; ++Column)
		{
			Watts.Add(Random.FRandRange(80.0f, 420.0f));
		}
		int32 Min = 0, Max = 0, Step = 0;
		UCPP_FL_DataSummary::GetNiceYRange(0, 420, Min, Max, Step, 6);
		TArray<FColor> Pixels;
		Pixels.Init(FColor(16, 18, 24, 255), Width * Height);
		const FLinearColor Base(0.02f, 0.12f, 0.55f, 1.0f);
		const FLinearColor Highlight(1.0f, 0.32f, 0.02f, 1.0f);
		double Painted = 0.0;
		for (const float W : Watts)
		{
			Painted += FMath::Min(FMath::FloorToFloat((W - Min) * Height / (Max - Min)) + 1.0f, static_cast<float>(Height));
		}
		double ChartNs = 0.0, FillNs = 0.0;
		for (auto _ : State)
		{
			const FClock::time_point Start = FClock::now();
			for (int32 Column = 0; Column < Width; ++Column)
			{
				UCPP_FL_DataSummary::SetPixelBar(Pixels, Min, Max, Watts[Column], Column, Base, Highlight, Height, Width, false);
			}
			benchmark::ClobberMemory();
			const FClock::time_point Middle = FClock::now();
			std::fill(Pixels.GetData(), Pixels.GetData() + Pixels.Num(), FColor(16, 18, 24, 255));
			benchmark::ClobberMemory();
			const FClock::time_point End = FClock::now();
			ChartNs += Nanoseconds(Middle - Start);
			FillNs += Nanoseconds(End - Middle);
		}
		const double Iterations = static_cast<double>(State.iterations());
		State.counters["ChartNs"] = ChartNs / Iterations;
		State.counters["PerPaintedPixelNs"] = ChartNs / Iterations / Painted;
		State.counters["FillNs"] = FillNs / Iterations;
		State.counters["ChartToFill"] = ChartNs / FillNs;
	}
	BENCHMARK(PowerChart1920x540)->Unit(benchmark::kMicrosecond);

	void EasedWorldTick(benchmark::State& State)
	{
		constexpr int32 Each = 10000;
		UWorld* World = UWorld::CreateWorld(TEXT("EasedBenchmark"));
		FRandomStream Random(114);
		TArray<UDynamicFloatValueComponent*> Floats;
		TArray<UDynamicVectorValueComponent*> Vectors;
		for (int32 ActorIndex = 0; ActorIndex < 100; ++ActorIndex)
		{
			AActor* Actor = World->SpawnActor<AActor>();
			for (int32 i = 0; i < Each / 100; ++i)
			{
				Floats.Add(NewObject<UDynamicFloatValueComponent>(Actor));
				Floats.Last()->RegisterComponent();
				Vectors.Add(NewObject<UDynamicVectorValueComponent>(Actor));
				Vectors.Last()->RegisterComponent();
			}
		}
		World->BeginPlay();
		// Far targets, so every value keeps moving for the whole run.
		for (UDynamicFloatValueComponent* Component : Floats)
		{
			Component->SetTargetValue(Random.FRandRange(1e6f, 2e6f));
		}
		for (UDynamicVectorValueComponent* Component : Vectors)
		{
			Component->SetTargetValue(FVector(Random.FRandRange(1e6f, 2e6f), -Random.FRandRange(1e6f, 2e6f), Random.FRandRange(1e6f, 2e6f)));
		}
		TArray<EasedValue> Bare;
		for (int32 i = 0; i < Each * 4; ++i)
		{
			EasedValue& Value = Bare.Emplace_GetRef(0.1f, 0.2f, 0.5f);
			Value.SetTarget(Random.FRandRange(1e6f, 2e6f));
		}
		double TickNs = 0.0, BareNs = 0.0;
		for (auto _ : State)
		{
			const FClock::time_point Start = FClock::now();
			World->Tick(1.0f / 60.0f);
			const FClock::time_point Middle = FClock::now();
			for (EasedValue& Value : Bare)
			{
				Value.Step(1.0f / 60.0f);
			}
			benchmark::DoNotOptimize(Bare.GetData());
			const FClock::time_point End = FClock::now();
			TickNs += Nanoseconds(Middle - Start);
			BareNs += Nanoseconds(End - Middle);
		}
		const double Iterations = static_cast<double>(State.iterations());
		State.counters["TickUs"] = TickNs / Iterations / 1000.0;
		State.counters["PerComponentNs"] = TickNs / Iterations / (2.0 * Each);
		State.counters["BareStepsUs"] = BareNs / Iterations / 1000.0;
		State.counters["TickToBareSteps"] = TickNs / BareNs;
		World->DestroyWorld();
		CollectGarbage();
	}
	BENCHMARK(EasedWorldTick)->Unit(benchmark::kMicrosecond);
}
