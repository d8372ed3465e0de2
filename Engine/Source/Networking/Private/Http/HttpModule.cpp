/*
 * Builds one module on first use and hands out requests as thread-safe shared FCurlHttpRequest
 * objects.
 */
#include "HttpModule.h"

#include "Http/CurlHttpRequest.h"

FHttpModule& FHttpModule::Get()
{
	static FHttpModule Instance;
	return Instance;
}

FHttpRequestRef FHttpModule::CreateRequest()
{
	return MakeShared<FCurlHttpRequest, ESPMode::ThreadSafe>();
}
