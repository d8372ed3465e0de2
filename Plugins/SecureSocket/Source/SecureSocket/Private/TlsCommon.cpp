/*
 * Wraps the OpenSSL calls for client setup, peer naming and error text that the socket code builds
 * on. A context comes first, then a connection over two memory BIOs, then the peer name, which
 * must be set before the handshake starts because it decides the server name sent and the identity
 * checked. No network traffic happens here: the caller feeds the read BIO and empties the write
 * BIO with the drain helper.
 */
#include "TlsCommon.h"

#include "IPAddress.h"
#include "Ssl.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

DEFINE_LOG_CATEGORY(LogSecureSocket)

namespace SecureSocketTls
{
	SSL_CTX* NewClientContext(const SSL_METHOD* Method, ECertificateVerificationMethod Verification)
	{
		SSL_CTX* Context = SSL_CTX_new(Method);
		if (Context == nullptr)
		{
			return nullptr;
		}
		SSL_CTX_set_verify(Context, Verification == ECertificateVerificationMethod::VERIFY_PEER ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
		FSslModule::Get().GetCertificateManager().AddCertificatesToSslContext(Context);
		return Context;
	}

	SSL* NewConnection(SSL_CTX* Context, BIO*& OutReadBio, BIO*& OutWriteBio)
	{
		OutReadBio = nullptr;
		OutWriteBio = nullptr;
		SSL* Ssl = SSL_new(Context);
		if (Ssl == nullptr)
		{
			return nullptr;
		}
		BIO* Read = BIO_new(BIO_s_mem());
		BIO* Write = BIO_new(BIO_s_mem());
		if (Read == nullptr || Write == nullptr)
		{
			// The BIOs don't belong to the SSL yet, so they need their own release; BIO_free
			// accepts the null one.
			BIO_free(Read);
			BIO_free(Write);
			SSL_free(Ssl);
			return nullptr;
		}
		BIO_set_mem_eof_return(Read, -1);
		BIO_set_mem_eof_return(Write, -1);
		// Ownership of both BIOs passes to the SSL here. The out pointers are borrowed, and
		// SSL_free ends their life.
		SSL_set_bio(Ssl, Read, Write);
		SSL_set_connect_state(Ssl);
		OutReadBio = Read;
		OutWriteBio = Write;
		return Ssl;
	}

	void SetPeerName(SSL* Ssl, const FString& Host, ECertificateVerificationMethod Verification)
	{
		FInternetAddr Numeric;
		bool bNumeric = false;
		Numeric.SetIp(*Host, bNumeric);
		const std::string Name = bNumeric ? Numeric.ToString(false).ToUTF8() : Host.ToUTF8();
		if (!bNumeric && !Name.empty())
		{
			SSL_set_tlsext_host_name(Ssl, Name.c_str());
		}
		if (Verification != ECertificateVerificationMethod::VERIFY_PEER)
		{
			return;
		}
		if (bNumeric)
		{
			X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(Ssl), Name.c_str());
		}
		else
		{
			// An empty name matches no certificate, so it fails verification as it should.
			SSL_set1_host(Ssl, Name.empty() ? "\x01" : Name.c_str());
		}
	}

	FString TakeErrorText()
	{
		const unsigned long Code = ERR_get_error();
		ERR_clear_error();
		if (Code == 0)
		{
			return TEXT("No error");
		}
		char Buffer[256] = {};
		ERR_error_string_n(Code, Buffer, 255);
		return FString::FromUTF8(Buffer);
	}

	void DrainBio(BIO* Bio, TArray<uint8>& Out)
	{
		uint8 Chunk[16384];
		// Reads in chunks until nothing is pending: 40000 waiting bytes are appended as 16384,
		// 16384 and 7232.
		while (Bio != nullptr && BIO_ctrl_pending(Bio) > 0)
		{
			const int Read = BIO_read(Bio, Chunk, sizeof(Chunk));
			if (Read <= 0)
			{
				break;
			}
			Out.Append(Chunk, Read);
		}
	}

	bool IsFatal(int SslError)
	{
		return SslError == SSL_ERROR_SSL || SslError == SSL_ERROR_SYSCALL || SslError == SSL_ERROR_ZERO_RETURN;
	}

	void WarnUnverified(const FString& Peer)
	{
		UE_LOG(LogSecureSocket, Warning, TEXT("Secure connection to %s made without verifying the peer's certificate (VERIFY_NONE)"), *Peer);
	}
}
