/*
 * Keeps one list of trusted root certificates and copies it into TLS contexts on request. The list
 * is filled from the system bundle on first use, or replaced by the contents of a PEM file. One
 * lock guards the list and its loaded flag. A context receives the roots held at the time of the
 * call, so a later change of roots does not reach contexts filled before.
 */
#include "Ssl.h"

#include "Logging/LogMacros.h"

#include <mutex>
#include <vector>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

DEFINE_LOG_CATEGORY_STATIC(LogSsl, Log, All)

namespace
{
	struct FX509Deleter
	{
		void operator()(X509* Certificate) const { X509_free(Certificate); }
	};
	using FCertificate = std::unique_ptr<X509, FX509Deleter>;

	// Appends certificates until a read fails, and succeeds when Out holds at least one.
	bool ReadPemFile(const std::string& Path, std::vector<FCertificate>& Out)
	{
		FILE* File = std::fopen(Path.c_str(), "rb");
		if (File == nullptr)
		{
			return false;
		}
		for (;;)
		{
			X509* Certificate = PEM_read_X509(File, nullptr, nullptr, nullptr);
			if (Certificate == nullptr)
			{
				break;
			}
			Out.emplace_back(Certificate);
		}
		std::fclose(File);
		// The end of the file shows as a "no start line" error; it is no failure.
		ERR_clear_error();
		return !Out.empty();
	}
}

struct FSslCertificateManager::FImpl
{
	mutable std::mutex Lock;
	mutable bool bLoaded = false;
	mutable std::vector<FCertificate> Roots;

	// The caller must hold Lock, since this writes the shared list.
	void EnsureLoaded() const
	{
		if (bLoaded)
		{
			return;
		}
		// Set before reading, so a failed load is not repeated on every call; UseSystemRoots
		// clears the flag to allow another try.
		bLoaded = true;
		const char* Env = std::getenv(X509_get_default_cert_file_env());
		const std::string Path = Env != nullptr && *Env != 0 ? Env : X509_get_default_cert_file();
		if (!ReadPemFile(Path, Roots) && !ReadPemFile("/etc/ssl/certs/ca-certificates.crt", Roots))
		{
			UE_LOG(LogSsl, Warning, TEXT("No trusted root certificates found in %hs"), Path.c_str());
		}
	}
};

FSslCertificateManager::FSslCertificateManager() : Impl(std::make_unique<FImpl>()) {}
FSslCertificateManager::~FSslCertificateManager() = default;

void FSslCertificateManager::AddCertificatesToSslContext(SSL_CTX* SslContextPtr) const
{
	if (SslContextPtr == nullptr)
	{
		return;
	}
	std::lock_guard<std::mutex> Guard(Impl->Lock);
	Impl->EnsureLoaded();
	X509_STORE* Store = SSL_CTX_get_cert_store(SslContextPtr);
	for (const FCertificate& Root : Impl->Roots)
	{
		// The store takes its own reference, so the list keeps ownership of its certificates.
		X509_STORE_add_cert(Store, Root.get());
	}
	// A certificate the store had already is reported as an error; it is none.
	ERR_clear_error();
}

bool FSslCertificateManager::SetTrustedRootsFromFile(const FString& PemPath)
{
	// Read into a local list, without the lock, so a bad file leaves the current roots in place.
	std::vector<FCertificate> Read;
	if (!ReadPemFile(PemPath.ToUTF8(), Read))
	{
		return false;
	}
	std::lock_guard<std::mutex> Guard(Impl->Lock);
	Impl->Roots = std::move(Read);
	Impl->bLoaded = true;
	return true;
}

void FSslCertificateManager::UseSystemRoots()
{
	std::lock_guard<std::mutex> Guard(Impl->Lock);
	Impl->Roots.clear();
	Impl->bLoaded = false;
}

int32 FSslCertificateManager::NumTrustedRoots() const
{
	std::lock_guard<std::mutex> Guard(Impl->Lock);
	Impl->EnsureLoaded();
	return static_cast<int32>(Impl->Roots.size());
}

FSslModule& FSslModule::Get()
{
	// Never deleted, so it stays usable while other static objects are being destroyed.
	static FSslModule* Instance = new FSslModule();
	return *Instance;
}
