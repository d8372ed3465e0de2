#pragma once

// Finding assets and classes from a constructor, by path. Declare the finder
// static in the constructor so that the lookup runs once per call site; a
// miss is reported once, to the log.

#include "UObject/Detail/All.h"

namespace ConstructorHelpers
{
	void ReportFailedFind(const TCHAR* Kind, const TCHAR* Path);

	template <typename T>
	struct FObjectFinder
	{
		T* Object = nullptr;

		explicit FObjectFinder(const TCHAR* ObjectToFind)
		{
			Object = LoadObject<T>(nullptr, ObjectToFind, nullptr, LOAD_NoWarn);
			if (!Object)
			{
				ReportFailedFind(TEXT("object"), ObjectToFind);
			}
		}
		bool Succeeded() const { return Object != nullptr; }
	};

	template <typename T>
	struct FClassFinder
	{
		TSubclassOf<T> Class;

		explicit FClassFinder(const TCHAR* ClassToFind)
		{
			Class = LoadClass<T>(nullptr, ClassToFind, nullptr, LOAD_NoWarn);
			if (!Class.Get())
			{
				ReportFailedFind(TEXT("class"), ClassToFind);
			}
		}
		bool Succeeded() const { return Class.Get() != nullptr; }
	};
}
