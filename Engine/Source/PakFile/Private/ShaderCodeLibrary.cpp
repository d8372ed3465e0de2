/*
 * Keeps a process-wide, mutex-guarded list of opened libraries; opening only records the name and
 * directory, duplicates included.
 */
#include "ShaderCodeLibrary.h"

#include <mutex>

namespace
{
	std::mutex Mutex;
	TArray<FShaderCodeLibrary::FOpened>& Opened()
	{
		// Never deleted, so no destructor runs on the list at exit.
		static TArray<FShaderCodeLibrary::FOpened>* List = new TArray<FShaderCodeLibrary::FOpened>();
		return *List;
	}
}

bool FShaderCodeLibrary::OpenLibrary(const FString& Name, const FString& Directory)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Opened().Add({Name, Directory});
	return true;
}

TArray<FShaderCodeLibrary::FOpened> FShaderCodeLibrary::GetOpenedLibraries()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Opened();
}
