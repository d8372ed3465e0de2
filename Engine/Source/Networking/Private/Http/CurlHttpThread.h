#pragma once

// The process's one HTTP worker: a thread that runs every transfer through one
// curl multi handle. It sleeps in curl_multi_poll until a socket is ready, a
// time-out falls due or another thread wakes it, so an idle or a busy worker never spins.
// Transfers report what happens on this worker thread; turning that into game-thread
// callbacks is the request's business.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <curl/curl.h>

class FCurlHttpThread;

// One transfer as the worker sees it. The request fills the set-up fields before it
// hands the transfer over and never touches them afterwards.
class FCurlTransfer : public std::enable_shared_from_this<FCurlTransfer>
{
public:
	virtual ~FCurlTransfer();

	// Set-up, read by the worker only.
	std::string Url;
	std::string Verb;
	std::vector<std::string> HeaderLines;
	std::string ProxyAddress;
	const uint8_t* BodyData = nullptr;
	size_t BodySize = 0;
	// Seconds; 0 means none.
	double TotalTimeout = 0.0;
	double ConnectTimeout = 0.0;
	// The longest a running transfer may go without moving a byte.
	double ActivityTimeout = 0.0;

	// Counters the game thread reads while the transfer runs.
	std::atomic<uint64_t> BytesSent{0};
	std::atomic<uint64_t> BytesReceived{0};

	// Worker-thread events. A false answer from OnBody aborts the transfer.
	virtual void OnResponseStarted(long StatusCode) = 0;
	virtual void OnHeader(std::string_view Name, std::string_view Value) = 0;
	virtual bool OnBody(const uint8_t* Data, size_t Size) = 0;
	virtual void OnProgress() = 0;
	// Called once, last. bTimedOut tells an activity or total time-out apart.
	virtual void OnFinished(CURLcode Result, long StatusCode, const std::string& EffectiveUrl, bool bTimedOut) = 0;

private:
	friend class FCurlHttpThread;

	static size_t HeaderCallback(char* Data, size_t Size, size_t Count, void* User);
	static size_t WriteCallback(char* Data, size_t Size, size_t Count, void* User);
	static int TransferInfoCallback(void* User, curl_off_t DownloadTotal, curl_off_t DownloadNow,
		curl_off_t UploadTotal, curl_off_t UploadNow);

	CURL* Easy = nullptr;
	curl_slist* HeaderList = nullptr;
	std::chrono::steady_clock::time_point LastActivity;
	bool bInHeaderBlock = false;
	bool bBodyRefused = false;
	char ErrorText[CURL_ERROR_SIZE] = {};
};

class FCurlHttpThread
{
public:
	static FCurlHttpThread& Get();

	// Queues the transfer and wakes the worker. The worker keeps it alive until
	// OnFinished has returned.
	void Add(std::shared_ptr<FCurlTransfer> Transfer);
	// Ends a queued or running transfer with CURLE_ABORTED_BY_CALLBACK; does nothing
	// once it has finished.
	void Cancel(const std::shared_ptr<FCurlTransfer>& Transfer);

	// Number of transfers queued or running (for tests).
	int32_t NumActive() const;

	~FCurlHttpThread();

private:
	FCurlHttpThread();
	FCurlHttpThread(const FCurlHttpThread&) = delete;
	FCurlHttpThread& operator=(const FCurlHttpThread&) = delete;

	void Run();
	void TakeCommands(bool& bOutStop);
	void Start(const std::shared_ptr<FCurlTransfer>& Transfer);
	void Finish(const std::shared_ptr<FCurlTransfer>& Transfer, CURLcode Result, bool bTimedOut);
	void FinishCompleted();
	void FinishStalled(std::chrono::steady_clock::time_point Now);
	int WaitMilliseconds(std::chrono::steady_clock::time_point Now) const;

	CURLM* Multi = nullptr;
	std::thread Worker;

	mutable std::mutex Mutex;
	std::vector<std::shared_ptr<FCurlTransfer>> Incoming;
	std::vector<std::shared_ptr<FCurlTransfer>> Cancelled;
	bool bStopRequested = false;
	std::atomic<int32_t> ActiveCount{0};

	// Worker-thread only.
	std::vector<std::shared_ptr<FCurlTransfer>> Running;
};
