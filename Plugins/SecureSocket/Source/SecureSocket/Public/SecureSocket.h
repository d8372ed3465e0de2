#pragma once

#include "CoreMinimal.h"
#include "SecureSocketTypes.h"
#include "UObject/Object.h"

// What every socket of the plug-in shares: how a TLS or DTLS peer is verified.
class USocket : public UObject
{
	KESTO_DECLARE_CLASS(USocket, UObject)

public:
	// VERIFY_PEER checks the server's chain against the engine's trusted roots and that the
	// certificate names the host given to Connect or Send; VERIFY_NONE checks nothing (and
	// every such handshake logs a warning).
	ECertificateVerificationMethod VerificationMethod = ECertificateVerificationMethod::VERIFY_PEER;

	void SetCertificateVerificationMethod(ECertificateVerificationMethod Method) { VerificationMethod = Method; }
};
