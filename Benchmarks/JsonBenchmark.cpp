// Struct2Json and Json2Struct on a content structure of 300 fields (numbers, strings,
// booleans, arrays), against nlohmann::json serialising and parsing the same data, timed
// in the same iteration. The counter ratio_vs_nlohmann is our time over nlohmann's
// (goal: below 1, faster).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "BenchmarkSupport.h"
#include "HAL/UnrealMemory.h"
#include "Struct2JsonLibaray.h"

namespace
{
	using namespace BenchmarkSupport;
	// Kinds repeat with I % 5, so 300 fields give 60 of each kind; field 7 (7 % 5 = 2) is a
	// string, the second one.
	constexpr int32 FieldCount = 300;

	// The same data as plain C++ values, and as a structure defined at run time.
	struct FData
	{
		// Indexed by field number, unlike the value vectors below, which are indexed by order
		// within their own kind: field 7 has Names[7] but Strings[1].
		std::vector<std::string> Names;
		std::vector<int32> Ints;
		std::vector<double> Doubles;
		std::vector<std::string> Strings;
		std::vector<bool> Bools;
		std::vector<std::vector<int32>> Arrays;
	};

	// Holds one record twice, as plain vectors and as a raw block laid out by Struct. The kind
	// chosen by I % 5 must agree in both constructor loops and in both nlohmann helpers, since
	// values are reached through untyped pointers and per-kind counters.
	struct FFixture
	{
		FData Data;
		UScriptStruct* Struct = nullptr;
		std::vector<FProperty*> Fields;
		uint8* Value = nullptr;

		FFixture()
		{
			Struct = UScriptStruct::CreateRuntimeStruct(nullptr, FName("BenchmarkRecord"));
			for (int32 I = 0; I < FieldCount; ++I)
			{
				const std::string Name = "Field" + std::to_string(I);
				Data.Names.push_back(Name);
				// The registered name carries an index and 32 hex digits after the plain name, as
				// members of Unreal's user-defined structs do: field 7 becomes
				// Field7_7_0123456789ABCDEF0123456789ABCDEF, while the nlohmann side uses Field7.
				const FName Registered(FString::Printf(TEXT("%hs_%d_0123456789ABCDEF0123456789ABCDEF"), Name.c_str(), I));
				switch (I % 5)
				{
				case 0: Fields.push_back(KestoReflection::AddRuntimeProperty<int32>(Struct, Registered, CPF_Edit)); break;
				case 1: Fields.push_back(KestoReflection::AddRuntimeProperty<double>(Struct, Registered, CPF_Edit)); break;
				case 2: Fields.push_back(KestoReflection::AddRuntimeProperty<FString>(Struct, Registered, CPF_Edit)); break;
				case 3: Fields.push_back(KestoReflection::AddRuntimeProperty<bool>(Struct, Registered, CPF_Edit)); break;
				default: Fields.push_back(KestoReflection::AddRuntimeProperty<TArray<int32>>(Struct, Registered, CPF_Edit)); break;
				}
			}
			// Comes after the last property is added and before size and alignment are read for
			// the allocation.
			Struct->Finalize();
			Value = static_cast<uint8*>(FMemory::Malloc(static_cast<SIZE_T>(Struct->GetStructureSize()), static_cast<uint32>(Struct->GetMinAlignment())));
			// Malloc returns raw memory; the FString and TArray members must be constructed before
			// the loop below assigns to them.
			Struct->InitializeStruct(Value);
			for (int32 I = 0; I < FieldCount; ++I)
			{
				void* Field = Fields[static_cast<size_t>(I)]->ContainerPtrToValuePtr<void>(Value);
				switch (I % 5)
				{
				// Gives both signs: field 0 holds -100000, field 10 holds -20810 and field 15
				// holds 18785.
				case 0: Data.Ints.push_back(I * 7919 - 100000); *static_cast<int32*>(Field) = Data.Ints.back(); break;
				case 1: Data.Doubles.push_back(I * 1.25 + 0.1); *static_cast<double*>(Field) = Data.Doubles.back(); break;
				case 2:
					Data.Strings.push_back("value number " + std::to_string(I));
					*static_cast<FString*>(Field) = FString(Data.Strings.back().c_str());
					break;
				case 3: Data.Bools.push_back(I % 2 == 1); *static_cast<bool*>(Field) = Data.Bools.back(); break;
				default:
					Data.Arrays.push_back({I, I + 1, I + 2, I + 3});
					*static_cast<TArray<int32>*>(Field) = {I, I + 1, I + 2, I + 3};
					break;
				}
			}
		}
	};

	FFixture& Fixture()
	{
		// Built on the first call, which both benchmarks make before their timed loops, and kept
		// until the process ends, so no destructor runs at exit.
		static FFixture* F = new FFixture();
		return *F;
	}

	nlohmann::json ToNlohmann(const FData& Data)
	{
		nlohmann::json Json = nlohmann::json::object();
		// One running position per kind; each advances only when its kind comes up, which turns
		// field numbers into vector indexes.
		size_t Ints = 0, Doubles = 0, Strings = 0, Bools = 0, Arrays = 0;
		for (int32 I = 0; I < FieldCount; ++I)
		{
			const std::string& Name = Data.Names[static_cast<size_t>(I)];
			switch (I % 5)
			{
			case 0: Json[Name] = Data.Ints[Ints++]; break;
			case 1: Json[Name] = Data.Doubles[Doubles++]; break;
			case 2: Json[Name] = Data.Strings[Strings++]; break;
			case 3: Json[Name] = static_cast<bool>(Data.Bools[Bools++]); break;
			default: Json[Name] = Data.Arrays[Arrays++]; break;
			}
		}
		return Json;
	}

	// Overwrites elements in place and never grows a vector, so Out must arrive with its names and
	// full-sized vectors. A missing key or a value of the wrong type throws.
	void FromNlohmann(const nlohmann::json& Json, FData& Out)
	{
		size_t Ints = 0, Doubles = 0, Strings = 0, Bools = 0, Arrays = 0;
		for (int32 I = 0; I < FieldCount; ++I)
		{
			const nlohmann::json& Field = Json.at(Out.Names[static_cast<size_t>(I)]);
			switch (I % 5)
			{
			case 0: Out.Ints[Ints++] = Field.get<int32>(); break;
			case 1: Out.Doubles[Doubles++] = Field.get<double>(); break;
			case 2: Out.Strings[Strings++] = Field.get<std::string>(); break;
			case 3: Out.Bools[Bools++] = Field.get<bool>(); break;
			default: Out.Arrays[Arrays++] = Field.get<std::vector<int32>>(); break;
			}
		}
	}

	void Struct2JsonVsNlohmann(benchmark::State& State)
	{
		FFixture& F = Fixture();
		double Ours = 0;
		double Theirs = 0;
		for (auto _ : State)
		{
			FString Json;
			std::string Text;
			const double OurTime = SecondsOf([&] {
				if (!UStruct2JsonLibaray::StructToJsonString(F.Struct, F.Value, Json, false, false))
				{
					std::abort();
				}
			});
			// Building the json object is timed along with dump, since both start from the plain
			// data.
			const double TheirTime = SecondsOf([&] { Text = ToNlohmann(F.Data).dump(); });
			benchmark::DoNotOptimize(Json);
			benchmark::DoNotOptimize(Text);
			// Our time alone drives the reported time and the iteration count; nlohmann's goes
			// into the counters.
			State.SetIterationTime(OurTime);
			Ours += OurTime;
			Theirs += TheirTime;
		}
		// Mean per iteration in microseconds: 0.5 s over 1000 iterations gives 500.
		State.counters["ours_us"] = Ours / static_cast<double>(State.iterations()) * 1e6;
		State.counters["nlohmann_us"] = Theirs / static_cast<double>(State.iterations()) * 1e6;
		State.counters["ratio_vs_nlohmann"] = Ours / Theirs;
	}
	BENCHMARK(Struct2JsonVsNlohmann)->UseManualTime()->Unit(benchmark::kMicrosecond);

	void Json2StructVsNlohmann(benchmark::State& State)
	{
		FFixture& F = Fixture();
		FString Json;
		UStruct2JsonLibaray::StructToJsonString(F.Struct, F.Value, Json, false, false);
		// Both texts are made before the loop, so the clocks cover parsing and storing values but
		// not serialising.
		const std::string Text = ToNlohmann(F.Data).dump();
		uint8* Target = static_cast<uint8*>(FMemory::Malloc(static_cast<SIZE_T>(F.Struct->GetStructureSize()), static_cast<uint32>(F.Struct->GetMinAlignment())));
		// Initialised once and reused, so from the second iteration on the strings and arrays
		// being written already hold values.
		F.Struct->InitializeStruct(Target);
		// A full copy supplies the names and vector sizes that FromNlohmann relies on.
		FData Read = F.Data;
		double Ours = 0;
		double Theirs = 0;
		for (auto _ : State)
		{
			const double OurTime = SecondsOf([&] {
				if (!UStruct2JsonLibaray::JsonStringToStruct(Json, F.Struct, Target))
				{
					std::abort();
				}
			});
			const double TheirTime = SecondsOf([&] { FromNlohmann(nlohmann::json::parse(Text), Read); });
			State.SetIterationTime(OurTime);
			Ours += OurTime;
			Theirs += TheirTime;
		}
		// Checked once, after the clocks stop: the struct left by the last pass must equal the
		// original, doubles included, or the run aborts.
		if (!F.Struct->CompareScriptStruct(Target, F.Value) || Read.Strings != F.Data.Strings)
		{
			std::abort();
		}
		// Must precede Free, which releases the block alone and not the memory owned by its
		// strings and arrays.
		F.Struct->DestroyStruct(Target);
		FMemory::Free(Target);
		State.counters["ours_us"] = Ours / static_cast<double>(State.iterations()) * 1e6;
		State.counters["nlohmann_us"] = Theirs / static_cast<double>(State.iterations()) * 1e6;
		State.counters["ratio_vs_nlohmann"] = Ours / Theirs;
	}
	BENCHMARK(Json2StructVsNlohmann)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
