// Bytes of any kind, cut into reads of any size, through the console link's splitter and
// the JSON reader. Every object it hands on must read as a JSON object again, and it
// never holds more than its limit. The first byte chooses the read size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Dom/JsonObject.h"
#include "KelvorJsonSplitter.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 1)
	{
		return 0;
	}
	const size_t Step = 1 + Data[0] % 64;
	FKelvorJsonSplitter Splitter(4096);
	const TFunction<void(const FString&)> OnObject = [](const FString& Text) {
		TSharedPtr<FJsonObject> Object;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) || !Object.IsValid())
		{
			std::abort();
		}
	};
	const TFunction<void(const FString&)> OnError = [](const FString&) {};
	for (size_t At = 1; At < Size; At += Step)
	{
		const size_t Length = At + Step <= Size ? Step : Size - At;
		if (!Splitter.Feed(Data + At, static_cast<int32>(Length), OnObject, OnError))
		{
			break;
		}
		if (Splitter.PendingBytes() > 4096)
		{
			std::abort();
		}
	}
	return 0;
}
