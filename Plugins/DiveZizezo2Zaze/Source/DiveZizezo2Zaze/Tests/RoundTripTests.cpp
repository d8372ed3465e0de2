/*
 * Builds random structures from a table of field kinds, fills them with random values and demands
 * that writing and reading give the same values back. Each FKind pairs a function that adds a
 * property with one that fills it, and Generate remembers which kind made which property, so the
 * test can fill and compare without knowing the types. Numbers are compared bit for bit, other
 * values through their property. The written texts are collected and given to Python in one go at
 * the end, as a second opinion on their syntax and content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "PythonJsonCheck.h"
#include "TestHelpers.h"

using namespace JsonTest;

namespace
{
	using FRandom = std::mt19937_64;

	// Gives MinLength to MinLength + 7 characters drawn from the palette, plus one for each
	// surrogate pair completed below.
	FString RandomString(FRandom& Random, int32 MinLength)
	{
		// Quotes, escapes, control characters, non-ASCII, pairs and unpaired surrogates.
		static const TCHAR Palette[] = {TEXT('a'), TEXT('Z'), TEXT('0'), TEXT(' '), TEXT('"'), TEXT('\\'), TEXT('/'), 0x01, 0x1F, TEXT('\n'),
			TEXT('\t'), 0x7F, 0xE9, 0x20AC, 0xFFFD, 0xD800, 0xDC00, 0xD83D};
		FString Out;
		const int32 Length = MinLength + static_cast<int32>(Random() % 8);
		for (int32 I = 0; I < Length; ++I)
		{
			const TCHAR C = Palette[Random() % (sizeof(Palette) / sizeof(Palette[0]))];
			Out.AppendChar(C);
			// Half the time the high surrogate gets its partner, making U+1F600. Otherwise it
			// usually stands alone, and unpaired halves have to survive the round trip as well.
			if (C == 0xD83D && Random() % 2)
			{
				Out.AppendChar(0xDE00);
			}
		}
		return Out;
	}

	// Any bit pattern of the type; floating types get only finite values (JSON has no others).
	template <typename T>
	T RandomBits(FRandom& Random)
	{
		// Repeats for floating types alone, until the bits are neither infinite nor NaN; integers
		// return on the first pass.
		for (;;)
		{
			T Value;
			const uint64 Bits = Random();
			// Takes the first sizeof(T) bytes of the draw, so T may be at most eight bytes long.
			std::memcpy(&Value, &Bits, sizeof(T));
			if constexpr (std::is_floating_point_v<T>)
			{
				if (!std::isfinite(Value))
				{
					continue;
				}
			}
			return Value;
		}
	}

	// One kind of field: how to add it to a run-time structure and give it a random value.
	struct FKind
	{
		// Plain function pointers, so the lambdas assigned to them cannot capture anything.
		FProperty* (*Add)(UScriptStruct* Struct, FName Name);
		void (*Fill)(void* Value, FRandom& Random);
		bool bBitwise; // compared bit for bit (numbers), else by the property's identity and text
	};

	// Marks the kind as bitwise, so even a lost sign of a floating-point zero would be noticed.
	template <typename T>
	FKind Scalar()
	{
		return FKind{[](UScriptStruct* S, FName N) { return KestoReflection::AddRuntimeProperty<T>(S, N, CPF_Edit); },
			[](void* V, FRandom& R) { *static_cast<T*>(V) = RandomBits<T>(R); }, true};
	}

	// For types whose bytes may differ while the values are equal, such as strings and containers
	// that hold pointers.
	template <typename T>
	FKind Other(void (*Fill)(void*, FRandom&))
	{
		return FKind{[](UScriptStruct* S, FName N) { return KestoReflection::AddRuntimeProperty<T>(S, N, CPF_Edit); }, Fill, false};
	}

	// Built once and not changed afterwards. FGenerated keeps pointers to its elements, which
	// would dangle if the vector grew.
	const std::vector<FKind>& Kinds()
	{
		static const std::vector<FKind> All = {
			Scalar<int8>(), Scalar<uint8>(), Scalar<int16>(), Scalar<uint16>(), Scalar<int32>(), Scalar<uint32>(), Scalar<int64>(),
			Scalar<uint64>(), Scalar<float>(), Scalar<double>(),
			Other<bool>([](void* V, FRandom& R) { *static_cast<bool*>(V) = R() % 2; }),
			Other<FString>([](void* V, FRandom& R) { *static_cast<FString*>(V) = RandomString(R, 0); }),
			Other<FText>([](void* V, FRandom& R) { *static_cast<FText*>(V) = FText::FromString(RandomString(R, 0)); }),
			Other<FName>([](void* V, FRandom& R) { *static_cast<FName*>(V) = FName(FString::Printf(TEXT("Name%llu"), R() % 1000)); }),
			Other<EJsonTestSport>([](void* V, FRandom& R) { *static_cast<EJsonTestSport*>(V) = static_cast<EJsonTestSport>(R() % 3); }),
			Other<TArray<int64>>([](void* V, FRandom& R) {
				for (uint64 I = R() % 5; I > 0; --I)
				{
					static_cast<TArray<int64>*>(V)->Add(RandomBits<int64>(R));
				}
			}),
			Other<TArray<FString>>([](void* V, FRandom& R) {
				for (uint64 I = R() % 4; I > 0; --I)
				{
					static_cast<TArray<FString>*>(V)->Add(RandomString(R, 0));
				}
			}),
			Other<TSet<int32>>([](void* V, FRandom& R) {
				// Up to four draws from -50 to 49; a repeated number simply makes the set smaller.
				for (uint64 I = R() % 5; I > 0; --I)
				{
					static_cast<TSet<int32>*>(V)->Add(static_cast<int32>(R() % 100) - 50);
				}
			}),
			Other<TMap<FString, double>>([](void* V, FRandom& R) {
				for (uint64 I = R() % 4; I > 0; --I)
				{
					// Keys are never empty: an empty key text is written as "Unparsed Key <slot>".
					static_cast<TMap<FString, double>*>(V)->Add(RandomString(R, 1), RandomBits<double>(R));
				}
			}),
			Other<TMap<int64, FString>>([](void* V, FRandom& R) {
				for (uint64 I = R() % 4; I > 0; --I)
				{
					static_cast<TMap<int64, FString>*>(V)->Add(RandomBits<int64>(R), RandomString(R, 0));
				}
			}),
			Other<TMap<EJsonTestSport, int32>>([](void* V, FRandom& R) {
				// With three possible keys two draws may coincide, and the later value then
				// replaces the earlier one.
				for (uint64 I = R() % 3; I > 0; --I)
				{
					static_cast<TMap<EJsonTestSport, int32>*>(V)->Add(static_cast<EJsonTestSport>(R() % 3), static_cast<int32>(R()));
				}
			}),
			Other<FVector>([](void* V, FRandom& R) { *static_cast<FVector*>(V) = FVector(RandomBits<double>(R), RandomBits<double>(R), 0.0); }),
			Other<FJsonTestInner>([](void* V, FRandom& R) { *static_cast<FJsonTestInner*>(V) = FJsonTestInner{static_cast<int32>(R()), RandomString(R, 0)}; }),
		};
		return All;
	}

	struct FGenerated
	{
		UScriptStruct* Struct = nullptr;
		std::vector<std::pair<FProperty*, const FKind*>> Fields;
	};

	FGenerated Generate(FRandom& Random, int32 Index)
	{
		FGenerated G;
		G.Struct = UScriptStruct::CreateRuntimeStruct(nullptr, FName(FString::Printf(TEXT("Generated%d"), Index)));
		const int32 Count = 1 + static_cast<int32>(Random() % 12);
		for (int32 I = 0; I < Count; ++I)
		{
			const FKind& Kind = Kinds()[Random() % Kinds().size()];
			// The running number keeps cleaned names apart: "Field3_17_" plus the suffix becomes
			// "Field3". If two fields cleaned to the same key, one value would overwrite the other
			// in the JSON.
			const FName Name(FString::Printf(TEXT("Field%d_%d_%hs"), I, static_cast<int32>(Random() % 50), Suffix()));
			G.Fields.emplace_back(Kind.Add(G.Struct, Name), &Kind);
		}
		G.Struct->Finalize();
		return G;
	}

	// Exports without a default value to compare with, so the text describes the value by itself.
	FString ExportText(const FProperty* Property, const void* Value)
	{
		FString Text;
		Property->ExportTextItem_Direct(Text, Value, nullptr, nullptr, PPF_None);
		return Text;
	}
}

// Generated content structures with random values: written, read back into a fresh
// value, equal field by field; Python reads every text we wrote.
TEST(Struct2Json, GeneratedStructuresRoundTrip)
{
	// The fixed seed makes a failing run repeatable.
	FRandom Random(20261219);
	std::vector<KestoTest::FPythonJsonCheck> Checks;
	for (int32 Index = 0; Index < 60; ++Index)
	{
		const FGenerated G = Generate(Random, Index);
		FRuntimeValue Original(G.Struct);
		for (const auto& [Property, Kind] : G.Fields)
		{
			Kind->Fill(Property->ContainerPtrToValuePtr<void>(Original.Get()), Random);
		}
		// Even indexes are written condensed, odd ones pretty.
		const bool bPretty = Index % 2;
		FString Json;
		ASSERT_TRUE(Struct2JsonArg(Original.Argument(), Json, bPretty, false));
		// The text serves as its own expected document, so Python has to be able to parse it.
		Checks.push_back({Json, Json.ToUTF8()});
		FRuntimeValue Back(G.Struct);
		ASSERT_TRUE(Json2StructArg(Json, Back.Argument())) << U8(Json);
		for (const auto& [Property, Kind] : G.Fields)
		{
			const void* A = Property->ContainerPtrToValuePtr<void>(Original.Get());
			const void* B = Property->ContainerPtrToValuePtr<void>(Back.Get());
			SCOPED_TRACE(U8(Property->GetName() + TEXT(" of ") + Json));
			if (Kind->bBitwise)
			{
				EXPECT_EQ(std::memcmp(A, B, static_cast<size_t>(Property->ElementSize)), 0);
			}
			else
			{
				EXPECT_TRUE(Property->Identical(A, B));
				// A stricter check beside Identical: the exported texts must also agree in letter
				// case.
				EXPECT_TRUE(ExportText(Property, A).Equals(ExportText(Property, B), ESearchCase::CaseSensitive));
			}
		}
	}
	EXPECT_EQ(KestoTest::PythonJsonDifferences(Checks), "");
}
