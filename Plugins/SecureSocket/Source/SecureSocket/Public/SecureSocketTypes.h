/*
 * Defines the byte-sized option and result enums used by the TCP and UDP sockets, each with its
 * numbers written out and declared to the reflection system so that script content can name its
 * values.
 */
#pragma once

#include "CoreMinimal.h"
#include "UObject/Reflection.h"

#define SECURESOCKET_PACKAGE "/Script/SecureSocket"

enum class ECertificateVerificationMethod : uint8
{
	VERIFY_NONE = 0,
	VERIFY_PEER = 1,
};
KESTO_DECLARE_ENUM(ECertificateVerificationMethod)

enum class ETcpSocketProtocol : uint8
{
	IPv4 = 0,
	IPv6 = 1,
};
KESTO_DECLARE_ENUM(ETcpSocketProtocol)

// The type of every Branch output of the plug-in.
enum class EGeneralSuccessFailBranchingPath : uint8
{
	Success = 0,
	Failed = 1,
};
KESTO_DECLARE_ENUM(EGeneralSuccessFailBranchingPath)

enum class EStringEncoding : uint8
{
	ANSICHAR = 0,
	UCS2CHAR = 1,
	WIDECHAR = 2,
};
KESTO_DECLARE_ENUM(EStringEncoding)
