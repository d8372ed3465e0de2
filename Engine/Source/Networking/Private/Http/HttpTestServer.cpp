/*
 * Runs a scripted HTTP server on loopback, with one accepting thread and one worker thread per
 * connection. A worker reads the request, records it, copies the answer set for its path, sends
 * that and closes the socket. One mutex guards the answers, requests, gate tokens, open sockets,
 * workers and stop flag, and one condition variable announces new requests, tokens and stopping.
 * Stopping raises the flag first, then wakes and joins the acceptor, then joins the workers, and
 * closes the listening socket and pipe last. A second small class keeps a bound port that does not
 * listen.
 */
#include "HttpTestServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <strings.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	// Checked before each read, so the buffer may pass this limit by up to one 16 KiB chunk.
	constexpr size_t MaxRequestHead = 64 * 1024;
	constexpr size_t MaxRequestBody = 64 * 1024 * 1024;
	constexpr double GateTimeoutSeconds = 10.0;
	constexpr double StallLimitSeconds = 60.0;
	// Applies to each wait for data, not to the whole request; a client that keeps sending small
	// parts is not timed out.
	constexpr double ReadTimeoutSeconds = 10.0;

	const char* ReasonFor(int Status)
	{
		switch (Status)
		{
		case 200: return "OK";
		case 201: return "Created";
		case 204: return "No Content";
		case 206: return "Partial Content";
		case 301: return "Moved Permanently";
		case 302: return "Found";
		case 304: return "Not Modified";
		case 400: return "Bad Request";
		case 403: return "Forbidden";
		case 404: return "Not Found";
		case 500: return "Internal Server Error";
		case 503: return "Service Unavailable";
		default: return "Status";
		}
	}

	// Loops because send may take only part of the data. False means the connection failed,
	// possibly after some bytes went out.
	bool SendAll(int Socket, const char* Data, size_t Size)
	{
		while (Size > 0)
		{
			// MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
			// could end the process.
			const ssize_t Sent = ::send(Socket, Data, Size, MSG_NOSIGNAL);
			if (Sent < 0)
			{
				if (errno == EINTR)
				{
					continue;
				}
				return false;
			}
			Data += Sent;
			Size -= static_cast<size_t>(Sent);
		}
		return true;
	}

	bool SendAll(int Socket, const std::string& Text)
	{
		return SendAll(Socket, Text.data(), Text.size());
	}

	// Waits until the socket has data; false on time-out or error.
	bool WaitReadable(int Socket, double Seconds)
	{
		// A hang-up or socket error also makes poll return a positive count, so true can mean that
		// the following recv will report the end or the error.
		pollfd Poll{Socket, POLLIN, 0};
		for (;;)
		{
			const int Ready = ::poll(&Poll, 1, static_cast<int>(Seconds * 1000.0));
			if (Ready < 0 && errno == EINTR)
			{
				continue;
			}
			return Ready > 0;
		}
	}

	std::string Trim(const std::string& Text)
	{
		const size_t First = Text.find_first_not_of(" \t");
		if (First == std::string::npos)
		{
			return std::string();
		}
		// The carriage return is stripped only at the end.
		const size_t Last = Text.find_last_not_of(" \t\r");
		return Text.substr(First, Last - First + 1);
	}

	// Asks the system which port it picked, in host byte order; 0 when the query fails.
	uint16_t BoundPort(int Socket)
	{
		sockaddr_in Address{};
		socklen_t Length = sizeof(Address);
		if (::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
		{
			return 0;
		}
		return ntohs(Address.sin_port);
	}

	// Returns a bound socket that is not listening yet, or -1. The caller owns the descriptor and
	// must close it.
	int BindLoopback()
	{
		const int Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (Socket < 0)
		{
			return -1;
		}
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		// Port 0 lets the system choose a free port, which BoundPort reads back afterwards.
		Address.sin_port = 0;
		if (::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0)
		{
			::close(Socket);
			return -1;
		}
		return Socket;
	}

	std::string LoopbackUrl(uint16_t Port, const std::string& Path)
	{
		return "http://127.0.0.1:" + std::to_string(Port) + Path;
	}
}

std::string FHttpTestServer::FRecordedRequest::Header(const std::string& Name) const
{
	for (const auto& [Key, Value] : Headers)
	{
		if (::strcasecmp(Key.c_str(), Name.c_str()) == 0)
		{
			return Value;
		}
	}
	return std::string();
}

bool FHttpTestServer::FRecordedRequest::HasHeader(const std::string& Name) const
{
	// Tells a header with an empty value from a missing one, which Header cannot do as it returns
	// an empty string for both.
	return std::any_of(Headers.begin(), Headers.end(),
		[&Name](const auto& Pair) { return ::strcasecmp(Pair.first.c_str(), Name.c_str()) == 0; });
}

FHttpTestServer::FHttpTestServer() = default;

FHttpTestServer::~FHttpTestServer()
{
	Stop();
}

// Answers share the bytes through the pointer, so copying an FAnswer for each request does not
// copy the body.
std::shared_ptr<const std::string> FHttpTestServer::MakeBody(std::string Bytes)
{
	return std::make_shared<const std::string>(std::move(Bytes));
}

std::string FHttpTestServer::RandomBytes(size_t Size, uint32_t Seed)
{
	// The C++ standard fixes the output sequence of mt19937, so a seed gives the same bytes with
	// every standard library.
	std::mt19937 Engine(Seed);
	std::string Bytes(Size, '\0');
	for (char& Byte : Bytes)
	{
		Byte = static_cast<char>(Engine() & 0xFF);
	}
	return Bytes;
}

// Calling it again while running changes nothing. After Stop it may be called again: answers,
// recorded requests and unused gate tokens are kept, but the port may differ.
bool FHttpTestServer::Start()
{
	if (ListenSocket >= 0)
	{
		return true;
	}
	ListenSocket = BindLoopback();
	// The steps run in order and end at the first failure; Stop then closes whichever descriptors
	// were opened.
	if (ListenSocket < 0 || ::listen(ListenSocket, 64) != 0 || ::pipe2(WakePipe, O_CLOEXEC) != 0)
	{
		Stop();
		return false;
	}
	Port = BoundPort(ListenSocket);
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		// Must be cleared before the acceptor starts, or it would close its first client and exit.
		bStopping = false;
	}
	Acceptor = std::thread([this] { AcceptLoop(); });
	return true;
}

void FHttpTestServer::Stop()
{
	{
		// AcceptLoop tests the flag and registers a client under this same lock, so a client is
		// either in OpenSockets here or gets closed there.
		std::lock_guard<std::mutex> Lock(Mutex);
		bStopping = true;
		// Wakes connections blocked in recv or send.
		for (const int Socket : OpenSockets)
		{
			::shutdown(Socket, SHUT_RDWR);
		}
	}
	Changed.notify_all();
	if (WakePipe[1] >= 0)
	{
		// The acceptor polls without a time-out, so this byte is what ends its wait; it has to be
		// written before the join.
		const char Byte = 0;
		[[maybe_unused]] const ssize_t Ignored = ::write(WakePipe[1], &Byte, 1);
	}
	if (Acceptor.joinable())
	{
		Acceptor.join();
	}
	std::vector<std::thread> ToJoin;
	{
		// Once the acceptor is joined no worker can be added. The threads are moved out so that
		// the joins run without the mutex, which each worker needs to finish.
		std::lock_guard<std::mutex> Lock(Mutex);
		ToJoin.swap(Workers);
	}
	for (std::thread& Worker : ToJoin)
	{
		Worker.join();
	}
	for (int* Fd : {&ListenSocket, &WakePipe[0], &WakePipe[1]})
	{
		if (*Fd >= 0)
		{
			::close(*Fd);
			*Fd = -1;
		}
	}
}

std::string FHttpTestServer::Url(const std::string& Path) const
{
	return LoopbackUrl(Port, Path);
}

void FHttpTestServer::SetAnswer(const std::string& Path, FAnswer Answer)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	for (auto& Entry : Answers)
	{
		if (Entry.first == Path)
		{
			// Replacing keeps paths unique. A response already under way goes on with its own copy
			// of the old answer.
			Entry.second = std::move(Answer);
			return;
		}
	}
	Answers.emplace_back(Path, std::move(Answer));
}

void FHttpTestServer::OpenGate(int Count)
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		// Tokens add up, so a gate may be opened before the pieces that need it are due. They are
		// shared by all connections.
		GateTokens += Count;
	}
	Changed.notify_all();
}

std::vector<FHttpTestServer::FRecordedRequest> FHttpTestServer::GetRequests() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Requests;
}

bool FHttpTestServer::WaitForRequests(size_t Count, double TimeoutSeconds) const
{
	// The count covers every request since construction. A request counts once it is read,
	// possibly before its answer is sent.
	std::unique_lock<std::mutex> Lock(Mutex);
	return Changed.wait_for(Lock, std::chrono::duration<double>(TimeoutSeconds),
		[this, Count] { return Requests.size() >= Count; });
}

void FHttpTestServer::AcceptLoop()
{
	for (;;)
	{
		pollfd Polls[2] = {{ListenSocket, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
		if (::poll(Polls, 2, -1) < 0)
		{
			if (errno == EINTR)
			{
				continue;
			}
			return;
		}
		if (Polls[1].revents != 0)
		{
			return;
		}
		// Reached only when the wake pipe is quiet, so a stop request takes precedence over a
		// pending client.
		const int Client = ::accept4(ListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
		if (Client < 0)
		{
			continue;
		}
		// Turns off Nagle's algorithm, so small pieces and chunk lines are not held back waiting
		// for acknowledgements.
		const int One = 1;
		::setsockopt(Client, IPPROTO_TCP, TCP_NODELAY, &One, sizeof(One));
		std::lock_guard<std::mutex> Lock(Mutex);
		if (bStopping)
		{
			::close(Client);
			return;
		}
		OpenSockets.push_back(Client);
		Workers.emplace_back([this, Client] { Serve(Client); });
	}
}

// Runs on a worker thread and owns the socket. A request that cannot be read is neither recorded
// nor answered; its connection is just closed.
void FHttpTestServer::Serve(int Socket)
{
	FRecordedRequest Request;
	if (ReadRequest(Socket, Request))
	{
		FAnswer Answer;
		// Drops the query: "/a?x=1" is looked up as "/a". Without a '?', find gives npos and
		// substr keeps the whole target.
		const std::string Path = Request.Target.substr(0, Request.Target.find('?'));
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Requests.push_back(Request);
			const auto Found = std::find_if(Answers.begin(), Answers.end(),
				[&Path](const auto& Entry) { return Entry.first == Path; });
			if (Found != Answers.end())
			{
				Answer = Found->second;
			}
			else
			{
				Answer.Status = 404;
				Answer.Body = MakeBody("no such path\n");
			}
		}
		Changed.notify_all();
		if (Request.Method == "HEAD")
		{
			// The head still announces the full length, while the zero limit keeps SendBody from
			// sending any of those bytes.
			Answer.CutAfter = 0;
		}
		SendAnswer(Socket, Answer);
	}
	{
		// The socket leaves the list before it is closed. Otherwise Stop could shut down an
		// unrelated descriptor that had been given the same number.
		std::lock_guard<std::mutex> Lock(Mutex);
		OpenSockets.erase(std::remove(OpenSockets.begin(), OpenSockets.end(), Socket), OpenSockets.end());
	}
	::shutdown(Socket, SHUT_WR);
	::close(Socket);
}

// Reads up to the blank line, parses the head, then reads the number of body bytes that
// Content-Length gives. False means a time-out, a closed connection, an exceeded limit or a
// request line without two spaces.
bool FHttpTestServer::ReadRequest(int Socket, FRecordedRequest& Out)
{
	std::string Buffer;
	size_t HeadEnd = std::string::npos;
	char Chunk[16 * 1024];
	while ((HeadEnd = Buffer.find("\r\n\r\n")) == std::string::npos)
	{
		if (Buffer.size() > MaxRequestHead || !WaitReadable(Socket, ReadTimeoutSeconds))
		{
			return false;
		}
		const ssize_t Read = ::recv(Socket, Chunk, sizeof(Chunk), 0);
		if (Read <= 0)
		{
			return false;
		}
		Buffer.append(Chunk, static_cast<size_t>(Read));
	}

	const std::string Head = Buffer.substr(0, HeadEnd);
	// The last read may have gone past the head, so these bytes already belong to the body.
	std::string Rest = Buffer.substr(HeadEnd + 4);
	size_t LineEnd = Head.find("\r\n");
	const std::string RequestLine = Head.substr(0, LineEnd);
	const size_t FirstSpace = RequestLine.find(' ');
	const size_t SecondSpace = RequestLine.find(' ', FirstSpace + 1);
	if (FirstSpace == std::string::npos || SecondSpace == std::string::npos)
	{
		return false;
	}
	Out.Method = RequestLine.substr(0, FirstSpace);
	Out.Target = RequestLine.substr(FirstSpace + 1, SecondSpace - FirstSpace - 1);
	while (LineEnd != std::string::npos)
	{
		// Each pass begins after the previous line break; a head with only a request line skips
		// the loop.
		const size_t Start = LineEnd + 2;
		LineEnd = Head.find("\r\n", Start);
		const std::string Line = Head.substr(Start, LineEnd == std::string::npos ? std::string::npos : LineEnd - Start);
		const size_t Colon = Line.find(':');
		if (Colon != std::string::npos)
		{
			Out.Headers.emplace_back(Line.substr(0, Colon), Trim(Line.substr(Colon + 1)));
		}
	}

	// Such a client holds its body back until it sees this interim reply, so it must go out before
	// the body is awaited.
	if (::strcasecmp(Out.Header("Expect").c_str(), "100-continue") == 0
		&& !SendAll(Socket, std::string("HTTP/1.1 100 Continue\r\n\r\n")))
	{
		return false;
	}
	const std::string LengthText = Out.Header("Content-Length");
	// A request without Content-Length is taken to have no body.
	const size_t Length = LengthText.empty() ? 0 : std::stoull(LengthText);
	if (Length > MaxRequestBody)
	{
		return false;
	}
	while (Rest.size() < Length)
	{
		if (!WaitReadable(Socket, ReadTimeoutSeconds))
		{
			return false;
		}
		const ssize_t Read = ::recv(Socket, Chunk, sizeof(Chunk), 0);
		if (Read <= 0)
		{
			return false;
		}
		Rest.append(Chunk, static_cast<size_t>(Read));
	}
	// Bytes beyond the announced length are dropped, since each connection serves one request.
	Out.Body = Rest.substr(0, Length);
	return true;
}

// Sends the head, then the body. True means the complete response went out; a deliberate cut or
// stall gives false as well.
bool FHttpTestServer::SendAnswer(int Socket, const FAnswer& Answer)
{
	int64_t Size = Answer.Body ? static_cast<int64_t>(Answer.Body->size()) : 0;
	if (!Answer.FilePath.empty())
	{
		struct stat Info{};
		// A missing file fails before anything is sent, so the client sees the connection close
		// without a status line.
		if (::stat(Answer.FilePath.c_str(), &Info) != 0)
		{
			return false;
		}
		Size = Info.st_size;
	}

	std::string Head = "HTTP/1.1 " + std::to_string(Answer.Status) + " " + ReasonFor(Answer.Status) + "\r\n";
	for (const auto& [Name, Value] : Answer.Headers)
	{
		Head += Name + ": " + Value + "\r\n";
	}
	// HTTP gives these statuses no body, so the length header and SendBody are both skipped, even
	// if the answer has a Body.
	const bool bNoBody = Answer.Status == 204 || Answer.Status == 304 || (Answer.Status >= 100 && Answer.Status < 200);
	if (Answer.bChunked)
	{
		Head += "Transfer-Encoding: chunked\r\n";
	}
	else if (!bNoBody)
	{
		Head += "Content-Length: " + std::to_string(Size) + "\r\n";
	}
	Head += "Connection: close\r\n\r\n";
	if (!SendAll(Socket, Head))
	{
		return false;
	}
	return bNoBody || SendBody(Socket, Answer, Size);
}

bool FHttpTestServer::SendBody(int Socket, const FAnswer& Answer, int64_t Size)
{
	// Limit is how many bytes really go out, the smallest of the size, the cut and the stall;
	// negative settings mean unused.
	int64_t Limit = Size;
	if (Answer.CutAfter >= 0)
	{
		Limit = std::min(Limit, Answer.CutAfter);
	}
	if (Answer.StallAfter >= 0)
	{
		Limit = std::min(Limit, Answer.StallAfter);
	}

	int File = -1;
	if (!Answer.FilePath.empty())
	{
		File = ::open(Answer.FilePath.c_str(), O_RDONLY | O_CLOEXEC);
		if (File < 0)
		{
			return false;
		}
	}

	const int Pieces = std::max(1, Answer.Pieces);
	// Rounds up so that the pieces cover everything: 10 bytes in 3 pieces gives a size of 4, sent
	// as 4, 4 and 2. With CutAfter at 6 they become 4 and 2.
	const int64_t PieceSize = std::max<int64_t>(1, (Size + Pieces - 1) / Pieces);
	bool bOk = true;
	int64_t Sent = 0;
	int Piece = 0;
	while (bOk && Sent < Limit)
	{
		// The first piece goes out without a token.
		if (Piece > 0 && !WaitForGate())
		{
			bOk = false;
			break;
		}
		const int64_t End = std::min(Limit, (Piece + 1) * PieceSize);
		++Piece;
		if (Answer.bChunked)
		{
			char SizeLine[32];
			// Chunk sizes are written in hexadecimal: a 26-byte piece is announced as "1a".
			std::snprintf(SizeLine, sizeof(SizeLine), "%llx\r\n", static_cast<unsigned long long>(End - Sent));
			bOk = SendAll(Socket, std::string(SizeLine));
		}
		if (File >= 0)
		{
			// sendfile advances Offset itself, so a partial transfer resumes where it ended.
			off_t Offset = static_cast<off_t>(Sent);
			while (bOk && Offset < End)
			{
				const ssize_t Moved = ::sendfile(Socket, File, &Offset, static_cast<size_t>(End - Offset));
				// A result of 0 means the file ended before the size measured earlier; treating it
				// as failure keeps the loop from spinning.
				bOk = Moved > 0 || (Moved < 0 && errno == EINTR);
			}
		}
		else if (bOk)
		{
			// A null Body never gets here, because its size counts as 0 and the loop is not
			// entered.
			bOk = SendAll(Socket, Answer.Body->data() + Sent, static_cast<size_t>(End - Sent));
		}
		if (bOk && Answer.bChunked)
		{
			bOk = SendAll(Socket, std::string("\r\n"));
		}
		Sent = End;
	}
	if (File >= 0)
	{
		::close(File);
	}

	if (!bOk)
	{
		return false;
	}
	// With both limits set, a cut below the stall point wins, as Sent never reaches StallAfter. A
	// stall point at or past the size has no effect.
	if (Answer.StallAfter >= 0 && Sent >= Answer.StallAfter && Sent < Size)
	{
		WaitForStop(StallLimitSeconds);
		return false;
	}
	if (Sent < Size)
	{
		// Cut short on purpose: the connection closes below.
		return false;
	}
	// The closing zero chunk follows only a complete body, so a client can recognise a shortened
	// chunked response.
	return !Answer.bChunked || SendAll(Socket, std::string("0\r\n\r\n"));
}

bool FHttpTestServer::WaitForGate()
{
	std::unique_lock<std::mutex> Lock(Mutex);
	const bool bOpened = Changed.wait_for(Lock, std::chrono::duration<double>(GateTimeoutSeconds),
		[this] { return bStopping || GateTokens > 0; });
	// Stopping wins over an available token, so a gated worker ends at once and Stop can join it.
	if (!bOpened || bStopping)
	{
		return false;
	}
	--GateTokens;
	return true;
}

bool FHttpTestServer::WaitForStop(double Seconds)
{
	std::unique_lock<std::mutex> Lock(Mutex);
	// True when the server stopped, false when the time ran out.
	return Changed.wait_for(Lock, std::chrono::duration<double>(Seconds), [this] { return bStopping; });
}

FRefusingPort::FRefusingPort()
{
	// If this fails, Socket stays -1 and Port 0, and Url still returns an address, with port 0.
	Socket = BindLoopback();
	if (Socket >= 0)
	{
		Port = BoundPort(Socket);
	}
}

FRefusingPort::~FRefusingPort()
{
	if (Socket >= 0)
	{
		::close(Socket);
	}
}

std::string FRefusingPort::Url(const std::string& Path) const
{
	return LoopbackUrl(Port, Path);
}
