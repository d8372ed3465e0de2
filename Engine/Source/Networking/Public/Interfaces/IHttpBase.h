#pragma once

#include "CoreMinimal.h"

// What requests and responses have in common.
class IHttpBase
{
public:
	virtual ~IHttpBase() = default;

	virtual const FString& GetURL() const = 0;
	// The first header of that name (case-insensitive), or "". Several headers of
	// one name come back joined with ", ".
	virtual FString GetHeader(const FString& HeaderName) const = 0;
	// Every header as "Name: Value", in the order set or received.
	virtual TArray<FString> GetAllHeaders() const = 0;
	virtual FString GetContentType() const = 0;
	// The number of body bytes: set on a request, received on a response.
	virtual uint64 GetContentLength() const = 0;
	virtual const TArray<uint8>& GetContent() const = 0;
};
