/*
 * Shows that the manager's current roots alone decide which certificates verify. The test makes a
 * fresh CA, checks its server certificate under the system roots, then under that CA only, and
 * finally returns to the system roots. The manager is shared by the process, so that last step
 * matters to other tests.
 */
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "Ssl.h"
#include "SslTestPki.h"

namespace
{
	// Verifies a certificate file against the store a context got from the manager.
	int VerifyWithManager(const std::string& CertFile)
	{
		SSL_CTX* Context = SSL_CTX_new(TLS_client_method());
		FSslModule::Get().GetCertificateManager().AddCertificatesToSslContext(Context);
		FILE* File = std::fopen(CertFile.c_str(), "rb");
		X509* Certificate = PEM_read_X509(File, nullptr, nullptr, nullptr);
		std::fclose(File);
		X509_STORE_CTX* Verify = X509_STORE_CTX_new();
		X509_STORE_CTX_init(Verify, SSL_CTX_get_cert_store(Context), Certificate, nullptr);
		// Returns the reason for a failure as an X509_V_ code, so callers can compare with
		// X509_V_OK.
		const int Result = X509_verify_cert(Verify) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(Verify);
		X509_STORE_CTX_free(Verify);
		X509_free(Certificate);
		// The store belongs to the context, so the context goes last.
		SSL_CTX_free(Context);
		return Result;
	}
}

TEST(SslCertificateManager, InjectedRootsDecideTrust)
{
	FSslTestPki Pki;
	ASSERT_TRUE(Pki.IsValid());
	FSslCertificateManager& Manager = FSslModule::Get().GetCertificateManager();
	EXPECT_GT(Manager.NumTrustedRoots(), 0);
	// The system bundle knows nothing of a CA made a moment ago.
	EXPECT_NE(VerifyWithManager(Pki.Cert("server")), X509_V_OK);

	ASSERT_TRUE(Manager.SetTrustedRootsFromFile(FString::FromUTF8(Pki.CaFile())));
	EXPECT_EQ(Manager.NumTrustedRoots(), 1);
	EXPECT_EQ(VerifyWithManager(Pki.Cert("server")), X509_V_OK);
	// Passes although it was issued for another name: only the chain is verified here, not the
	// host.
	EXPECT_EQ(VerifyWithManager(Pki.Cert("wrong")), X509_V_OK);
	EXPECT_NE(VerifyWithManager(Pki.Cert("untrusted")), X509_V_OK);

	// A file without certificates changes nothing.
	EXPECT_FALSE(Manager.SetTrustedRootsFromFile(FString::FromUTF8(Pki.Path("server.ext"))));
	EXPECT_EQ(Manager.NumTrustedRoots(), 1);
	Manager.UseSystemRoots();
	EXPECT_GT(Manager.NumTrustedRoots(), 1);
}
