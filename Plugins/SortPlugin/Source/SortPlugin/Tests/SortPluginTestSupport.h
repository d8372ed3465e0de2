#pragma once

// What stands in for content in these tests: run-time classes whose functions
// answer the library's questions, and helpers to compare results.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "SortPluginBPLibrary.h"
#include "UObject/Object.h"

namespace SortPluginTest
{
	// One object of a fresh run-time class; functions are added before Spawn.
	class FContent
	{
	public:
		explicit FContent(const char* ClassName) : Class(UClass::CreateRuntimeClass(FName(ClassName), UObject::StaticClass())) {}

		template <typename L>
		FContent& Add(const char* FunctionName, std::initializer_list<FParamSpec> Params, L Body)
		{
			AddScriptFunction(Class, FName(FunctionName), FUNC_BlueprintCallable, Params, MoveTemp(Body));
			return *this;
		}

		UObject* Spawn()
		{
			Object = NewObject<UObject>(nullptr, Class);
			return Object;
		}

		~FContent()
		{
			if (Object)
			{
				Object->MarkAsGarbage();
				CollectGarbage();
			}
		}

	private:
		UClass* Class;
		UObject* Object = nullptr;
	};

	template <typename DelegateType>
	DelegateType Bound(UObject* Object, const char* FunctionName)
	{
		DelegateType Delegate;
		Delegate.BindUFunction(Object, FName(FunctionName));
		return Delegate;
	}

	// Same elements, any order (compared by their bytes, so NaNs count too).
	template <typename T>
	bool IsPermutationOf(TArray<T> A, TArray<T> B)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		const auto ByBytes = [](const T& X, const T& Y) { return std::memcmp(&X, &Y, sizeof(T)) < 0; };
		std::sort(A.GetData(), A.GetData() + A.Num(), ByBytes);
		std::sort(B.GetData(), B.GetData() + B.Num(), ByBytes);
		return std::memcmp(A.GetData(), B.GetData(), sizeof(T) * A.Num()) == 0;
	}

	template <typename T>
	std::vector<T> ToStd(const TArray<T>& Array)
	{
		return std::vector<T>(Array.GetData(), Array.GetData() + Array.Num());
	}

	template <typename T, typename MakeType>
	TArray<T> RandomArray(std::mt19937& Engine, int32 Num, MakeType Make)
	{
		TArray<T> Array;
		for (int32 I = 0; I < Num; ++I)
		{
			Array.Add(Make(Engine));
		}
		return Array;
	}

	// A brute-force scan in long double: the first nearest and first farthest point.
	struct FScan
	{
		int32 Near = 0, Far = 0;
		long double NearDistance = 0, FarDistance = 0;
	};
	inline FScan ScanByDistance(const TArray<FVector>& Points, const FVector& Origin)
	{
		FScan Scan;
		for (int32 I = 0; I < Points.Num(); ++I)
		{
			const FVector D = Points[I] - Origin;
			const long double Length = std::sqrt((long double)D.X * D.X + (long double)D.Y * D.Y + (long double)D.Z * D.Z);
			if (I == 0 || Length < Scan.NearDistance)
			{
				Scan.Near = I;
				Scan.NearDistance = Length;
			}
			if (I == 0 || Length > Scan.FarDistance)
			{
				Scan.Far = I;
				Scan.FarDistance = Length;
			}
		}
		return Scan;
	}
}
