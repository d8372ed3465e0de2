#pragma once

// OpenSSL pieces both socket kinds share: client contexts with the engine's roots, memory
// BIO pairs, peer checks and error texts.

#include "CoreMinimal.h"
#include "Logging/LogMacros.h"
#include "SecureSocketTypes.h"

#include <openssl/ssl.h>

DECLARE_LOG_CATEGORY_EXTERN(LogSecureSocket, Log, All)

namespace SecureSocketTls
{
	// A client context with the verify mode and the engine's trusted roots; null on failure.
	SSL_CTX* NewClientContext(const SSL_METHOD* Method, ECertificateVerificationMethod Verification);

	// A connection over two memory BIOs (reading an empty one means "later"). Null, with
	// nothing left allocated, on failure.
	SSL* NewConnection(SSL_CTX* Context, BIO*& OutReadBio, BIO*& OutWriteBio);

	// SNI for a host name; with VERIFY_PEER the certificate must also name the host (or the
	// address, for numeric text).
	void SetPeerName(SSL* Ssl, const FString& Host, ECertificateVerificationMethod Verification);

	// The earliest queued OpenSSL error ("error:...:reason"), or "No error"; empties the queue.
	FString TakeErrorText();

	// Every byte OpenSSL has written into the BIO.
	void DrainBio(BIO* Bio, TArray<uint8>& Out);

	// True for the SSL_get_error answers that end a connection.
	bool IsFatal(int SslError);

	void WarnUnverified(const FString& Peer);
}
