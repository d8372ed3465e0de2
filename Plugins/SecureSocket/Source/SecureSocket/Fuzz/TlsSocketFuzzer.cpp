// libFuzzer target: bytes from a TCP peer at a TcpSocket, during the TLS handshake (first
// input bit clear) or after a real one (set). The socket must end in an event or stay quiet,
// never crash; every wait is bounded. Peers are threads of this process on 127.0.0.1.
#include "Async/Async.h"
#include "Ssl.h"
#include "SslTestPki.h"
#include "TcpSocket.h"
#include "Tickable.h"
#include "UObject/UObjectGlobals.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace
{
	struct FSetup
	{
		FSetup()
		{
			Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
			sockaddr_in Addr{};
			Addr.sin_family = AF_INET;
			Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			::bind(Listener, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr));
			::listen(Listener, 16);
			socklen_t Length = sizeof(Addr);
			::getsockname(Listener, reinterpret_cast<sockaddr*>(&Addr), &Length);
			Port = ntohs(Addr.sin_port);
			FSslModule::Get().GetCertificateManager().SetTrustedRootsFromFile(FString::FromUTF8(Pki.CaFile()));
			Server = SSL_CTX_new(TLS_server_method());
			SSL_CTX_use_certificate_file(Server, Pki.Cert("server").c_str(), SSL_FILETYPE_PEM);
			SSL_CTX_use_PrivateKey_file(Server, Pki.Key("server").c_str(), SSL_FILETYPE_PEM);
		}
		FSslTestPki Pki;
		int Listener = -1;
		int Port = 0;
		SSL_CTX* Server = nullptr;
	};

	FSetup& Setup()
	{
		static FSetup* Instance = new FSetup();
		return *Instance;
	}

	int AcceptWithin(int Listener, int Milliseconds)
	{
		pollfd Poll{Listener, POLLIN, 0};
		return ::poll(&Poll, 1, Milliseconds) > 0 ? ::accept(Listener, nullptr, nullptr) : -1;
	}

	// One frame; DeltaTime is the real time since the last one, so time-outs run on the clock.
	void Frame()
	{
		static auto Last = std::chrono::steady_clock::now();
		const auto Now = std::chrono::steady_clock::now();
		FGameThreadQueue::Drain();
		FTickableGameObject::TickObjects(nullptr, std::chrono::duration<float>(Now - Last).count());
		Last = Now;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 1)
	{
		return 0;
	}
	FSetup& S = Setup();
	const bool bAfterHandshake = (Data[0] & 1) != 0;
	const std::string Payload(reinterpret_cast<const char*>(Data + 1), Size - 1);

	UTcpSocket* Socket = UTcpSocket::CreateTcpSocket(ETcpSocketProtocol::IPv4);
	Socket->SetConnectionTimeout(0.5f);
	Socket->Connect(TEXT("127.0.0.1"), S.Port);
	const int Peer = AcceptWithin(S.Listener, 2000);
	for (int I = 0; I < 100 && !Socket->IsConnected(); ++I)
	{
		Frame();
	}
	EGeneralSuccessFailBranchingPath Branch;
	Socket->Blueprints_UpgradeToSsl(Branch);

	std::thread PeerThread([&] {
		if (Peer < 0)
		{
			return;
		}
		if (bAfterHandshake)
		{
			SSL* Ssl = SSL_new(S.Server);
			SSL_set_fd(Ssl, Peer);
			const timeval Timeout{2, 0};
			::setsockopt(Peer, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
			if (SSL_accept(Ssl) == 1)
			{
				SSL_write(Ssl, "hello", 5);
			}
			SSL_free(Ssl);
			ERR_clear_error();
		}
		else
		{
			char Hello[4096];
			pollfd Poll{Peer, POLLIN, 0};
			if (::poll(&Poll, 1, 2000) > 0)
			{
				[[maybe_unused]] ssize_t Read = ::recv(Peer, Hello, sizeof(Hello), 0);
			}
		}
		[[maybe_unused]] ssize_t Sent = ::send(Peer, Payload.data(), Payload.size(), MSG_NOSIGNAL);
		::shutdown(Peer, SHUT_WR);
	});
	// Bounded: the handshake time-out, the peer's close and three seconds end every run.
	const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(3);
	while (Socket->IsTickable() && std::chrono::steady_clock::now() < End)
	{
		Frame();
		std::this_thread::sleep_for(std::chrono::microseconds(100));
	}
	PeerThread.join();
	if (Peer >= 0)
	{
		::close(Peer);
	}
	Socket->MarkAsGarbage();
	CollectGarbage();
	return 0;
}
