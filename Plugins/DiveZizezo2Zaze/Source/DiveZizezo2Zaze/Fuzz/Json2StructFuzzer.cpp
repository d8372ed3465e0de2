// libFuzzer target: arbitrary text (taken as UTF-8) read into a structure with every kind
// of field. Whatever was read is written again, and text we wrote must read back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "JsonTestTypes.h"
#include "Struct2JsonLibaray.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// Objects the input made (instanced fields) go at the end of each run.
	void CollectShapes()
	{
		bool bAny = false;
		for (TObjectIterator<UJsonTestShape> It; It; ++It)
		{
			if (!It->IsTemplate())
			{
				It->MarkAsGarbage();
				bAny = true;
			}
		}
		if (bAny)
		{
			CollectGarbage();
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const FString Json = FString::FromUTF8(std::string(reinterpret_cast<const char*>(Data), Size));
	UScriptStruct* Struct = FJsonTestRecord::StaticStruct();
	{
		FJsonTestRecord Record;
		UStruct2JsonLibaray::JsonStringToStruct(Json, Struct, &Record);
		for (bool bPretty : {false, true})
		{
			FString Written;
			if (UStruct2JsonLibaray::StructToJsonString(Struct, &Record, Written, bPretty, bPretty))
			{
				FJsonTestRecord Back;
				if (!UStruct2JsonLibaray::JsonStringToStruct(Written, Struct, &Back))
				{
					std::fprintf(stderr, "our own text does not read back:\n%s\n", Written.ToUTF8().c_str());
					std::abort();
				}
			}
		}
	}
	CollectShapes();
	return 0;
}
