/*
 * Runs real DTLS and UDP peers in the test process, so that socket tests need no outside server.
 * Each class binds a loopback port and starts its own thread in the constructor; the destructor
 * sets a stop flag, joins the thread and only then releases what the thread used. To test lost
 * datagrams, the client is pointed at the relay's port and the relay at the echo server's port.
 */
#pragma once

// A DTLS echo server and a lossy UDP relay, both threads of the test on 127.0.0.1.

#include <atomic>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SocketTest
{
	// Port 0 lets the system pick a free port, which UdpPort then reads back. The results of these
	// calls are not checked, so a port already taken shows up only as a later test failure.
	inline int BindUdp(int Port = 0)
	{
		const int Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		const int One = 1;
		::setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &One, sizeof(One));
		sockaddr_in Addr{};
		Addr.sin_family = AF_INET;
		Addr.sin_port = htons(static_cast<uint16_t>(Port));
		Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr));
		return Fd;
	}

	inline int UdpPort(int Fd)
	{
		sockaddr_in Addr{};
		socklen_t Length = sizeof(Addr);
		::getsockname(Fd, reinterpret_cast<sockaddr*>(&Addr), &Length);
		return ntohs(Addr.sin_port);
	}

	// Serves one client at a time: the first datagram's sender becomes the peer, the
	// handshake runs, then every record is echoed until Stop.
	class FDtlsEchoServer
	{
	public:
		FDtlsEchoServer(const std::string& Cert, const std::string& Key, int Port = 0)
		{
			Fd = BindUdp(Port);
			this->Port = UdpPort(Fd);
			Context = SSL_CTX_new(DTLS_server_method());
			SSL_CTX_use_certificate_file(Context, Cert.c_str(), SSL_FILETYPE_PEM);
			SSL_CTX_use_PrivateKey_file(Context, Key.c_str(), SSL_FILETYPE_PEM);
			// The thread starts last, because Loop uses Fd and Context at once.
			Thread = std::thread([this] { Loop(); });
		}
		~FDtlsEchoServer()
		{
			bStop = true;
			Thread.join();
			SSL_CTX_free(Context);
			::close(Fd);
		}
		int GetPort() const { return Port; }
		int Handshakes() const { return HandshakeCount.load(); }
		// A datagram from the server's own endpoint that is no DTLS record.
		void SendRawToClient(const std::string& Data) { ::send(Fd, Data.data(), Data.size(), 0); }

	private:
		void Loop()
		{
			while (!bStop)
			{
				pollfd Poll{Fd, POLLIN, 0};
				// The 20 ms limit lets the loop see bStop soon after the destructor sets it, even
				// when no datagram comes.
				if (::poll(&Poll, 1, 20) <= 0)
				{
					continue;
				}
				sockaddr_storage Client{};
				socklen_t Length = sizeof(Client);
				char Peek;
				// MSG_PEEK learns the sender but leaves the datagram queued, so SSL_accept can
				// still read it as the start of the handshake.
				if (::recvfrom(Fd, &Peek, 1, MSG_PEEK, reinterpret_cast<sockaddr*>(&Client), &Length) < 0)
				{
					continue;
				}
				::connect(Fd, reinterpret_cast<sockaddr*>(&Client), Length);
				Serve();
				sockaddr Unspec{};
				// Connecting to AF_UNSPEC dissolves the association with the last client;
				// otherwise the socket would go on ignoring datagrams from any other address.
				Unspec.sa_family = AF_UNSPEC;
				::connect(Fd, &Unspec, sizeof(Unspec));
			}
		}

		void Serve()
		{
			SSL* Ssl = SSL_new(Context);
			// BIO_NOCLOSE keeps Fd open when the SSL object is freed, as the next client is served
			// on the same socket.
			BIO* Bio = BIO_new_dgram(Fd, BIO_NOCLOSE);
			// 20000 microseconds are 20 ms: reads return with SSL_ERROR_WANT_READ after that time,
			// so both loops below keep checking bStop.
			timeval Timeout{0, 20000};
			BIO_ctrl(Bio, BIO_CTRL_DGRAM_SET_RECV_TIMEOUT, 0, &Timeout);
			SSL_set_bio(Ssl, Bio, Bio);
			SSL_set_accept_state(Ssl);
			bool bUp = false;
			while (!bStop && !bUp)
			{
				const int Result = SSL_accept(Ssl);
				if (Result == 1)
				{
					bUp = true;
					++HandshakeCount;
					break;
				}
				const int Error = SSL_get_error(Ssl, Result);
				if (Error != SSL_ERROR_WANT_READ && Error != SSL_ERROR_WANT_WRITE)
				{
					break;
				}
				// Resends the last handshake flight if its timer has run out, which lets the
				// handshake survive lost datagrams.
				DTLSv1_handle_timeout(Ssl);
			}
			// Larger than the 16384 bytes of plaintext one DTLS record can carry, so one read
			// takes a whole record and the echo keeps its size.
			char Buffer[20000];
			while (!bStop && bUp)
			{
				const int Read = SSL_read(Ssl, Buffer, sizeof(Buffer));
				if (Read > 0)
				{
					SSL_write(Ssl, Buffer, Read);
					continue;
				}
				const int Error = SSL_get_error(Ssl, Read);
				if (Error != SSL_ERROR_WANT_READ && Error != SSL_ERROR_WANT_WRITE)
				{
					break;
				}
			}
			SSL_free(Ssl);
			// OpenSSL's error queue belongs to the thread, and a stale entry could make
			// SSL_get_error misjudge a call for the next client.
			ERR_clear_error();
		}

		int Fd = -1;
		int Port = 0;
		SSL_CTX* Context = nullptr;
		std::atomic<bool> bStop{false};
		std::atomic<int> HandshakeCount{0};
		std::thread Thread;
	};

	// Forwards datagrams between one client and a server, dropping the client's first
	// DropFirst datagrams.
	class FLossyRelay
	{
	public:
		FLossyRelay(int ServerPort, int DropFirst) : Remaining(DropFirst)
		{
			Fd = BindUdp();
			Port = UdpPort(Fd);
			Server.sin_family = AF_INET;
			Server.sin_port = htons(static_cast<uint16_t>(ServerPort));
			Server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			Thread = std::thread([this] { Loop(); });
		}
		~FLossyRelay()
		{
			bStop = true;
			Thread.join();
			::close(Fd);
		}
		int GetPort() const { return Port; }
		int Dropped() const { return DroppedCount.load(); }

	private:
		void Loop()
		{
			// A UDP datagram is at most 65535 bytes long, so none is cut short here.
			char Buffer[70000];
			sockaddr_in Client{};
			while (!bStop)
			{
				pollfd Poll{Fd, POLLIN, 0};
				if (::poll(&Poll, 1, 20) <= 0)
				{
					continue;
				}
				sockaddr_in From{};
				socklen_t Length = sizeof(From);
				const ssize_t Read = ::recvfrom(Fd, Buffer, sizeof(Buffer), 0, reinterpret_cast<sockaddr*>(&From), &Length);
				if (Read < 0)
				{
					continue;
				}
				// Both sides send to the same socket, and the source port tells them apart: what
				// comes from the server's port goes to the last client seen.
				if (From.sin_port == Server.sin_port)
				{
					::sendto(Fd, Buffer, static_cast<size_t>(Read), 0, reinterpret_cast<sockaddr*>(&Client), sizeof(Client));
					continue;
				}
				Client = From;
				// With DropFirst 2, the client's first two datagrams vanish and the third is the
				// first to reach the server. Replies are never dropped.
				if (Remaining > 0)
				{
					--Remaining;
					++DroppedCount;
					continue;
				}
				::sendto(Fd, Buffer, static_cast<size_t>(Read), 0, reinterpret_cast<sockaddr*>(&Server), sizeof(Server));
			}
		}

		int Fd = -1;
		int Port = 0;
		sockaddr_in Server{};
		int Remaining;
		std::atomic<int> DroppedCount{0};
		std::atomic<bool> bStop{false};
		std::thread Thread;
	};
}
