/*
 * Drives HTTP transfers on a single worker thread. Add and Cancel only queue a command under Mutex
 * and wake the worker, which alone starts, runs and ends transfers, so Running and the easy
 * handles need no lock. Each pass of Run takes the commands, lets libcurl work, ends what has
 * completed or stalled, and then sleeps until the nearest deadline. The static callbacks run
 * inside curl_multi_perform and turn libcurl's data into the transfer's virtual events. Whatever
 * way a transfer ends, it goes through Finish, which releases its libcurl resources before it
 * reports OnFinished.
 */
#include "Http/CurlHttpThread.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <pthread.h>

namespace
{
	using FClock = std::chrono::steady_clock;

	// Larger than libcurl's default so that a fast download costs fewer callbacks.
	constexpr long ReceiveBufferSize = 256 * 1024;
	constexpr long MaxRedirects = 10;
	// How long the worker sleeps when nothing at all is due (it is woken for new work).
	constexpr int IdleWaitMilliseconds = 60 * 1000;

	// Cuts off fractions of a millisecond: 2.5 gives 2500 and 0.0015 gives 1. The upper bound
	// keeps a huge value from overflowing the cast to long.
	long ToMilliseconds(double Seconds)
	{
		if (Seconds <= 0.0)
		{
			return 0;
		}
		return static_cast<long>(std::min(Seconds * 1000.0, static_cast<double>(LONG_MAX / 2)));
	}

	// The result points into the caller's buffer, so it lives no longer than that. Text made only
	// of blanks comes back empty. Line ends are cut at the back because libcurl passes header
	// lines with them.
	std::string_view TrimmedView(std::string_view Text)
	{
		while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
		{
			Text.remove_prefix(1);
		}
		while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r' || Text.back() == '\n'))
		{
			Text.remove_suffix(1);
		}
		return Text;
	}
}

FCurlTransfer::~FCurlTransfer() = default;

// libcurl calls this once per complete header line, which is not null-terminated. Returning
// anything but the byte count would abort the transfer.
size_t FCurlTransfer::HeaderCallback(char* Data, size_t Size, size_t Count, void* User)
{
	FCurlTransfer& Transfer = *static_cast<FCurlTransfer*>(User);
	const size_t Bytes = Size * Count;
	Transfer.LastActivity = FClock::now();
	const std::string_view Line(Data, Bytes);

	// Every response (redirects and interim answers included) starts with a status
	// line; only the last one's headers belong to the final response.
	if (Line.starts_with("HTTP/"))
	{
		long Status = 0;
		const size_t Space = Line.find(' ');
		if (Space != std::string_view::npos)
		{
			// For "HTTP/1.1 404 Not Found" the space is at index 8 and Status grows 4, 40, 404
			// until the next space stops the loop. A line without a space leaves it at 0.
			for (size_t Index = Space + 1; Index < Line.size() && Line[Index] >= '0' && Line[Index] <= '9'; ++Index)
			{
				Status = Status * 10 + (Line[Index] - '0');
			}
		}
		Transfer.bInHeaderBlock = true;
		Transfer.OnResponseStarted(Status);
		return Bytes;
	}
	const std::string_view Trimmed = TrimmedView(Line);
	if (Trimmed.empty())
	{
		// The blank line closes the block. Trailers that follow a chunked body arrive through this
		// callback too, and with the flag down they are not reported as headers.
		Transfer.bInHeaderBlock = false;
		return Bytes;
	}
	const size_t Colon = Trimmed.find(':');
	if (Transfer.bInHeaderBlock && Colon != std::string_view::npos && Colon > 0)
	{
		Transfer.OnHeader(TrimmedView(Trimmed.substr(0, Colon)), TrimmedView(Trimmed.substr(Colon + 1)));
	}
	return Bytes;
}

size_t FCurlTransfer::WriteCallback(char* Data, size_t Size, size_t Count, void* User)
{
	FCurlTransfer& Transfer = *static_cast<FCurlTransfer*>(User);
	const size_t Bytes = Size * Count;
	Transfer.LastActivity = FClock::now();
	if (!Transfer.OnBody(reinterpret_cast<const uint8_t*>(Data), Bytes))
	{
		Transfer.bBodyRefused = true;
		// Anything but the full count makes libcurl end the transfer with a write error.
		return Bytes == 0 ? 1 : 0;
	}
	// Added before OnProgress, so the handler already sees the new total. Relaxed order is enough
	// because the counter publishes no other data.
	Transfer.BytesReceived.fetch_add(Bytes, std::memory_order_relaxed);
	Transfer.OnProgress();
	return Bytes;
}

// libcurl calls this regularly even when nothing moves. Only a changed upload count may refresh
// LastActivity, or a stalled transfer would never reach its activity time-out. Downloads are
// tracked in WriteCallback.
int FCurlTransfer::TransferInfoCallback(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t UploadNow)
{
	FCurlTransfer& Transfer = *static_cast<FCurlTransfer*>(User);
	const uint64_t Sent = UploadNow > 0 ? static_cast<uint64_t>(UploadNow) : 0;
	if (Sent != Transfer.BytesSent.load(std::memory_order_relaxed))
	{
		Transfer.LastActivity = FClock::now();
		Transfer.BytesSent.store(Sent, std::memory_order_relaxed);
		Transfer.OnProgress();
	}
	return 0;
}

FCurlHttpThread& FCurlHttpThread::Get()
{
	// Destroyed at exit, which stops and joins the worker.
	static FCurlHttpThread Instance;
	return Instance;
}

FCurlHttpThread::FCurlHttpThread()
{
	// Global set-up has to come before other libcurl calls, and Multi has to exist before the
	// thread starts, since Run uses it at once.
	curl_global_init(CURL_GLOBAL_DEFAULT);
	Multi = curl_multi_init();
	Worker = std::thread([this] { Run(); });
}

FCurlHttpThread::~FCurlHttpThread()
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bStopRequested = true;
	}
	curl_multi_wakeup(Multi);
	if (Worker.joinable())
	{
		// The join must come before the clean-up, because Run still ends open transfers through
		// Multi on its way out.
		Worker.join();
	}
	curl_multi_cleanup(Multi);
	curl_global_cleanup();
}

void FCurlHttpThread::Add(std::shared_ptr<FCurlTransfer> Transfer)
{
	// Raised before the transfer is queued; otherwise a fast worker could finish it first and take
	// the count to -1.
	ActiveCount.fetch_add(1);
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Incoming.push_back(std::move(Transfer));
	}
	// curl_multi_wakeup may be called from any thread. A wake-up sent while the worker is not
	// polling makes its next poll return at once, so the new entry does not wait.
	curl_multi_wakeup(Multi);
}

// Returns before the transfer has ended; OnFinished follows later on the worker thread.
void FCurlHttpThread::Cancel(const std::shared_ptr<FCurlTransfer>& Transfer)
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Cancelled.push_back(Transfer);
	}
	curl_multi_wakeup(Multi);
}

int32_t FCurlHttpThread::NumActive() const
{
	return ActiveCount.load();
}

void FCurlHttpThread::Run()
{
	pthread_setname_np(pthread_self(), "HttpManager");
	for (;;)
	{
		bool bStop = false;
		TakeCommands(bStop);
		if (bStop)
		{
			break;
		}
		int StillRunning = 0;
		curl_multi_perform(Multi, &StillRunning);
		// Completed transfers are collected before stalled ones, so one that has just ended keeps
		// its real result instead of a time-out.
		FinishCompleted();
		FinishStalled(FClock::now());
		curl_multi_poll(Multi, nullptr, 0, WaitMilliseconds(FClock::now()), nullptr);
	}

	// Leaving with transfers still open (the process is exiting): end them as cancelled.
	std::vector<std::shared_ptr<FCurlTransfer>> Left;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		// TakeCommands has already emptied Incoming in this pass, so these arrived after it. They
		// were never in Running, which Finish tolerates.
		Left.swap(Incoming);
	}
	for (const std::shared_ptr<FCurlTransfer>& Transfer : Left)
	{
		Finish(Transfer, CURLE_ABORTED_BY_CALLBACK, false);
	}
	// Finish erases the entry from Running, which is what ends this loop.
	while (!Running.empty())
	{
		Finish(Running.back(), CURLE_ABORTED_BY_CALLBACK, false);
	}
}

void FCurlHttpThread::TakeCommands(bool& bOutStop)
{
	std::vector<std::shared_ptr<FCurlTransfer>> NewTransfers;
	std::vector<std::shared_ptr<FCurlTransfer>> ToCancel;
	{
		// The lists are swapped out so that Finish runs without the lock. OnFinished may then call
		// Add or Cancel, which would deadlock on this non-recursive mutex if it were still held.
		std::lock_guard<std::mutex> Lock(Mutex);
		NewTransfers.swap(Incoming);
		ToCancel.swap(Cancelled);
		bOutStop = bStopRequested;
	}
	for (const std::shared_ptr<FCurlTransfer>& Transfer : NewTransfers)
	{
		const bool bCancelledAlready = std::find(ToCancel.begin(), ToCancel.end(), Transfer) != ToCancel.end();
		if (bCancelledAlready)
		{
			Finish(Transfer, CURLE_ABORTED_BY_CALLBACK, false);
		}
		else
		{
			Start(Transfer);
		}
	}
	for (const std::shared_ptr<FCurlTransfer>& Transfer : ToCancel)
	{
		// Skips transfers that have already ended, were cancelled in the loop above or are listed
		// twice. Without the check OnFinished would run again and ActiveCount would drop twice.
		if (std::find(Running.begin(), Running.end(), Transfer) != Running.end())
		{
			Finish(Transfer, CURLE_ABORTED_BY_CALLBACK, false);
		}
	}
}

void FCurlHttpThread::Start(const std::shared_ptr<FCurlTransfer>& Transfer)
{
	CURL* Easy = curl_easy_init();
	if (Easy == nullptr)
	{
		Running.push_back(Transfer);
		Finish(Transfer, CURLE_OUT_OF_MEMORY, false);
		return;
	}
	FCurlTransfer& T = *Transfer;
	T.Easy = Easy;
	// The activity clock starts here, so time spent in the queue does not count but time spent
	// connecting does.
	T.LastActivity = FClock::now();

	curl_easy_setopt(Easy, CURLOPT_PRIVATE, &T);
	// libcurl keeps this pointer, while it copies strings such as the URL. The buffer must
	// therefore outlive the handle, which it does as a member of T.
	curl_easy_setopt(Easy, CURLOPT_ERRORBUFFER, T.ErrorText);
	curl_easy_setopt(Easy, CURLOPT_URL, T.Url.c_str());
	// Plain and secure HTTP only, for the first request and for every redirect: a
	// content-supplied URL must not reach local files or other protocols.
	curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(Easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 1L);
	curl_easy_setopt(Easy, CURLOPT_MAXREDIRS, MaxRedirects);
	// Keeps libcurl from using signals for time-outs, which do not go well with several threads.
	curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(Easy, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
	// Only the proxy the program configures, never one from the environment.
	curl_easy_setopt(Easy, CURLOPT_PROXY, T.ProxyAddress.c_str());
	curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYPEER, 1L);
	curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYHOST, 2L);
	curl_easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT_MS, ToMilliseconds(T.ConnectTimeout));
	curl_easy_setopt(Easy, CURLOPT_TIMEOUT_MS, ToMilliseconds(T.TotalTimeout));

	if (T.Verb == "GET")
	{
		curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
	}
	else if (T.Verb == "HEAD")
	{
		curl_easy_setopt(Easy, CURLOPT_NOBODY, 1L);
	}
	else
	{
		if (T.Verb != "POST")
		{
			// Replaces only the method word. A DELETE without a body skips the block below and
			// sends no body, while a PUT without one still goes in and announces length 0.
			curl_easy_setopt(Easy, CURLOPT_CUSTOMREQUEST, T.Verb.c_str());
		}
		if (T.BodySize > 0 || T.Verb == "POST" || T.Verb == "PUT" || T.Verb == "PATCH")
		{
			// The body stays owned by the transfer until it finishes, so no copy is needed.
			curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(T.BodySize));
			curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, T.BodySize > 0 ? reinterpret_cast<const char*>(T.BodyData) : "");
		}
	}

	for (const std::string& Line : T.HeaderLines)
	{
		// libcurl does not copy the list, so it stays in the transfer until Finish frees it.
		T.HeaderList = curl_slist_append(T.HeaderList, Line.c_str());
	}
	curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, T.HeaderList);

	curl_easy_setopt(Easy, CURLOPT_HEADERFUNCTION, &FCurlTransfer::HeaderCallback);
	curl_easy_setopt(Easy, CURLOPT_HEADERDATA, &T);
	curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &FCurlTransfer::WriteCallback);
	curl_easy_setopt(Easy, CURLOPT_WRITEDATA, &T);
	curl_easy_setopt(Easy, CURLOPT_XFERINFOFUNCTION, &FCurlTransfer::TransferInfoCallback);
	curl_easy_setopt(Easy, CURLOPT_XFERINFODATA, &T);
	// The transfer info callback is off by default and runs only with this set to 0.
	curl_easy_setopt(Easy, CURLOPT_NOPROGRESS, 0L);

	// Registered before the handle is added, so a failure below leaves through Finish like any
	// other ending.
	Running.push_back(Transfer);
	if (curl_multi_add_handle(Multi, Easy) != CURLM_OK)
	{
		Finish(Transfer, CURLE_FAILED_INIT, false);
	}
}

// The order matters: the status and URL are read while the handle exists, the URL is copied
// because its memory belongs to the handle, and the handle leaves Multi before it is destroyed. A
// transfer that never got a handle reports status 0 and its own Url.
void FCurlHttpThread::Finish(const std::shared_ptr<FCurlTransfer>& Transfer, CURLcode Result, bool bTimedOut)
{
	// Keeps the transfer alive past its removal from Running.
	const std::shared_ptr<FCurlTransfer> Keep = Transfer;
	FCurlTransfer& T = *Keep;
	long StatusCode = 0;
	std::string EffectiveUrl = T.Url;
	if (T.Easy != nullptr)
	{
		curl_easy_getinfo(T.Easy, CURLINFO_RESPONSE_CODE, &StatusCode);
		char* Effective = nullptr;
		if (curl_easy_getinfo(T.Easy, CURLINFO_EFFECTIVE_URL, &Effective) == CURLE_OK && Effective != nullptr)
		{
			EffectiveUrl = Effective;
		}
		curl_multi_remove_handle(Multi, T.Easy);
		curl_easy_cleanup(T.Easy);
		T.Easy = nullptr;
	}
	if (T.HeaderList != nullptr)
	{
		curl_slist_free_all(T.HeaderList);
		T.HeaderList = nullptr;
	}
	Running.erase(std::remove(Running.begin(), Running.end(), Keep), Running.end());
	// Counted out first, so that whoever sees the completion sees the worker idle.
	ActiveCount.fetch_sub(1);
	T.OnFinished(Result, StatusCode, EffectiveUrl, bTimedOut || Result == CURLE_OPERATION_TIMEDOUT);
}

void FCurlHttpThread::FinishCompleted()
{
	int Left = 0;
	while (CURLMsg* Message = curl_multi_info_read(Multi, &Left))
	{
		if (Message->msg != CURLMSG_DONE)
		{
			continue;
		}
		// Copied out now, because removing the handle in Finish invalidates Message.
		const CURLcode Result = Message->data.result;
		const auto Found = std::find_if(Running.begin(), Running.end(),
			[Easy = Message->easy_handle](const std::shared_ptr<FCurlTransfer>& T) { return T->Easy == Easy; });
		if (Found != Running.end())
		{
			// Message points into the handle; it is not used after this call.
			const std::shared_ptr<FCurlTransfer> Transfer = *Found;
			Finish(Transfer, Result, false);
		}
	}
}

void FCurlHttpThread::FinishStalled(FClock::time_point Now)
{
	// Gathered first and ended afterwards, since Finish erases from Running and would break the
	// loop over it. With a limit of 30 seconds, a transfer silent for exactly 30 counts as
	// stalled.
	std::vector<std::shared_ptr<FCurlTransfer>> Stalled;
	for (const std::shared_ptr<FCurlTransfer>& Transfer : Running)
	{
		if (Transfer->ActivityTimeout > 0.0
			&& Now - Transfer->LastActivity >= std::chrono::duration<double>(Transfer->ActivityTimeout))
		{
			Stalled.push_back(Transfer);
		}
	}
	for (const std::shared_ptr<FCurlTransfer>& Transfer : Stalled)
	{
		Finish(Transfer, CURLE_OPERATION_TIMEDOUT, true);
	}
}

// Picks the earliest of libcurl's own timer and the activity deadlines. If libcurl asks for 5000
// ms and a transfer with a 30 second limit last moved a byte 29.2 seconds ago, 800 ms are left and
// the result is 801.
int FCurlHttpThread::WaitMilliseconds(FClock::time_point Now) const
{
	long CurlWait = -1;
	curl_multi_timeout(Multi, &CurlWait);
	// libcurl reports -1 when it has no timer set, and the idle wait takes its place.
	double Wait = CurlWait >= 0 ? static_cast<double>(CurlWait) : static_cast<double>(IdleWaitMilliseconds);
	for (const std::shared_ptr<FCurlTransfer>& Transfer : Running)
	{
		if (Transfer->ActivityTimeout > 0.0)
		{
			const auto Deadline = Transfer->LastActivity
				+ std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Transfer->ActivityTimeout));
			const double Left = std::chrono::duration<double, std::milli>(Deadline - Now).count();
			// Rounded up, so that the wake-up finds the deadline passed.
			Wait = std::min(Wait, std::max(0.0, Left + 1.0));
		}
	}
	// The bounds keep the cast within int; a longer deadline just costs one extra pass of the
	// loop.
	return static_cast<int>(std::clamp(Wait, 0.0, static_cast<double>(IdleWaitMilliseconds)));
}
