#pragma once

// The engine's TLS support: the trusted root certificates every TLS or DTLS context verifies
// peers against.

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

class FSslCertificateManager
{
public:
	FSslCertificateManager();
	~FSslCertificateManager();

	// Adds the trusted roots to the context's store. By default they are the system's
	// bundle (read once, on first use).
	void AddCertificatesToSslContext(SSL_CTX* SslContextPtr) const;

	// The roots become the certificates of one PEM file (tests trust their own CA only).
	// False, and nothing changed, when the file holds no certificate.
	bool SetTrustedRootsFromFile(const FString& PemPath);
	// Back to the system bundle.
	void UseSystemRoots();
	int32 NumTrustedRoots() const;

private:
	struct FImpl;
	std::unique_ptr<FImpl> Impl;
};

class FSslModule
{
public:
	static FSslModule& Get();
	FSslCertificateManager& GetCertificateManager() { return CertificateManager; }

private:
	FSslCertificateManager CertificateManager;
};
