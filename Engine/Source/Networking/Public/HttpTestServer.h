#pragma once

// A small HTTP/1.1 server on 127.0.0.1, for tests and benchmarks of the HTTP
// client and of the code built on it. It answers each request by its path from
// a table of scripted answers, and can misbehave on purpose: send an error
// status, cut a response short, stall, or hand out the body in pieces that the
// test releases one at a time. Every connection is closed after one answer.
// Plain C++ over POSIX sockets; nothing in it is meant for production traffic.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class FHttpTestServer
{
public:
	using FHeaderList = std::vector<std::pair<std::string, std::string>>;

	struct FAnswer
	{
		int Status = 200;
		FHeaderList Headers;
		// The body, from memory or (when FilePath is set) from a file sent with sendfile.
		std::shared_ptr<const std::string> Body;
		std::string FilePath;
		// Chunked transfer encoding instead of a Content-Length header.
		bool bChunked = false;
		// Close the connection after this many body bytes (the header still announces all).
		int64_t CutAfter = -1;
		// Stop sending after this many body bytes, and hold the connection open until
		// the server stops (or a minute passes).
		int64_t StallAfter = -1;
		// Send the body in this many pieces; every piece after the first waits for a
		// token from OpenGate (at most ten seconds each).
		int Pieces = 1;
	};

	struct FRecordedRequest
	{
		std::string Method;
		std::string Target;
		FHeaderList Headers;
		std::string Body;

		// The value of the first header of that name (case-insensitive), or "".
		std::string Header(const std::string& Name) const;
		bool HasHeader(const std::string& Name) const;
	};

	FHttpTestServer();
	~FHttpTestServer();
	FHttpTestServer(const FHttpTestServer&) = delete;
	FHttpTestServer& operator=(const FHttpTestServer&) = delete;

	// Listens on 127.0.0.1 on a free port. False when no socket could be opened.
	bool Start();
	// Closes every connection (stalled ones too) and joins all threads.
	void Stop();

	uint16_t GetPort() const { return Port; }
	// "http://127.0.0.1:<port>" followed by Path (which should start with '/').
	std::string Url(const std::string& Path) const;

	// The answer for requests whose path (the target up to '?') equals Path.
	// Unknown paths get 404 with a short body.
	void SetAnswer(const std::string& Path, FAnswer Answer);
	static std::shared_ptr<const std::string> MakeBody(std::string Bytes);
	// Reproducible pseudo-random bytes, for bodies that no compression or pattern helps.
	static std::string RandomBytes(size_t Size, uint32_t Seed);

	// Releases Count pieces of gated bodies (see FAnswer::Pieces).
	void OpenGate(int Count = 1);

	std::vector<FRecordedRequest> GetRequests() const;
	// Waits until at least Count requests have been read; false after the time-out.
	bool WaitForRequests(size_t Count, double TimeoutSeconds) const;

private:
	struct FConnection;

	void AcceptLoop();
	void Serve(int Socket);
	bool ReadRequest(int Socket, FRecordedRequest& Out);
	bool SendAnswer(int Socket, const FAnswer& Answer);
	bool SendBody(int Socket, const FAnswer& Answer, int64_t Size);
	bool WaitForGate();
	bool WaitForStop(double Seconds);

	int ListenSocket = -1;
	int WakePipe[2] = {-1, -1};
	uint16_t Port = 0;
	std::thread Acceptor;

	mutable std::mutex Mutex;
	mutable std::condition_variable Changed;
	bool bStopping = false;
	int GateTokens = 0;
	std::vector<std::pair<std::string, FAnswer>> Answers;
	std::vector<FRecordedRequest> Requests;
	std::vector<int> OpenSockets;
	std::vector<std::thread> Workers;
};

// A port on 127.0.0.1 that refuses connections: a bound socket that never listens,
// so that no other program can take the port while the test uses it.
class FRefusingPort
{
public:
	FRefusingPort();
	~FRefusingPort();
	FRefusingPort(const FRefusingPort&) = delete;
	FRefusingPort& operator=(const FRefusingPort&) = delete;

	uint16_t GetPort() const { return Port; }
	std::string Url(const std::string& Path) const;

private:
	int Socket = -1;
	uint16_t Port = 0;
};
