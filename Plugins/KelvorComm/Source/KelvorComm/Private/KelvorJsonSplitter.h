#pragma once

// Cuts a byte stream into JSON object texts: objects may come newline-separated or back to
// back and be cut anywhere across reads; strings, escapes and nesting are followed, so a
// brace inside a string does not end an object. Bytes outside an object other than white
// space, and an object the JSON reader refuses, are reported and skipped to the next
// newline. An object that grows past the limit is an overflow: the caller disconnects.

#include "CoreMinimal.h"

class FKelvorJsonSplitter
{
public:
	static constexpr int32 DefaultLimit = 1024 * 1024;

	explicit FKelvorJsonSplitter(int32 InLimit = DefaultLimit) : Limit(InLimit) {}

	// OnObject gets each complete object's text; OnError each problem. False on overflow
	// (nothing more may be fed then).
	bool Feed(const uint8* Data, int32 Length, const TFunction<void(const FString&)>& OnObject,
		const TFunction<void(const FString&)>& OnError);

	int32 PendingBytes() const { return static_cast<int32>(Pending.size()); }

private:
	void Finish(const TFunction<void(const FString&)>& OnObject, const TFunction<void(const FString&)>& OnError);

	int32 Limit;
	std::string Pending;
	int32 Depth = 0;
	bool bInString = false;
	bool bEscape = false;
	bool bSkipToNewline = false;
};
