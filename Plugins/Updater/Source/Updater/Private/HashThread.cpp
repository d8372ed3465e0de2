#include "HashThread.h"

#include "HAL/PlatformFile.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/RunnableThread.h"
#include "Misc/SecureHash.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <memory>
#include <vector>

KESTO_IMPLEMENT_CLASS(AHashThreadActor, "/Script/Updater", CLASS_Config)
{
	B.GetClass()->ClassConfigName = FName(TEXT("Engine"));
	B.Function<&AHashThreadActor::InitThread>("InitThread", FUNC_BlueprintCallable, {"filename"});
	B.Function<&AHashThreadActor::IsThreadFinished>("IsThreadFinished", FUNC_BlueprintCallable);
	B.Function<&AHashThreadActor::GetMD5Hash>("GetMD5Hash", FUNC_BlueprintCallable);
	B.Function<&AHashThreadActor::GetFilesize>("GetFilesize", FUNC_BlueprintCallable);
	B.Function<&AHashThreadActor::DeactivateThread>("DeactivateThread", FUNC_BlueprintCallable);
}

FHashThread* FHashThread::Instance = nullptr;

FHashThread::FHashThread(const FString& InFileName) : FileName(InFileName)
{
}

FHashThread::~FHashThread()
{
	delete Thread;
	Thread = nullptr;
}

uint32 FHashThread::Run()
{
	// Streamed in blocks, so memory does not grow with the file. A file of 2 GiB or more
	// cannot be loaded into one array and is reported as unreadable, as before.
	std::unique_ptr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*FileName, false));
	const int64 Size = Handle ? Handle->Size() : -1;
	if (Size >= 0 && Size <= MAX_int32)
	{
		constexpr int64 BlockSize = 1 << 20;
		std::vector<uint8> Block(static_cast<size_t>(std::min<int64>(BlockSize, std::max<int64>(Size, 1))));
		FMD5 Md5;
		bool bRead = true;
		for (int64 Done = 0; bRead && Done < Size; Done += BlockSize)
		{
			const int64 Bytes = std::min<int64>(BlockSize, Size - Done);
			bRead = Handle->Read(Block.data(), Bytes);
			Md5.Update(Block.data(), static_cast<uint64>(Bytes));
		}
		if (bRead)
		{
			uint8 Digest[FMD5::DigestSize];
			Md5.Final(Digest);
			FileSize = static_cast<int32>(Size);
			Md5Hash = FString::FromHexBlob(Digest, FMD5::DigestSize);
		}
	}
	// Also after a failed read: the empty hash with size 0 tells content the file could
	// not be read (an empty file finishes with the MD5 of no bytes).
	bFinished.store(true, std::memory_order_release);
	return 0;
}

AHashThreadActor::AHashThreadActor()
{
	PrimaryActorTick.bCanEverTick = true;
}

bool AHashThreadActor::InitThread(FString filename)
{
	if (FHashThread::Instance)
	{
		return true;
	}
	if (!FPlatformProcess::SupportsMultithreading())
	{
		return false;
	}
	FHashThread* Worker = new FHashThread(filename);
	Worker->Thread = FRunnableThread::Create(Worker, TEXT("FHashThread"), 0, TPri_BelowNormal,
		FPlatformAffinity::GetNoAffinityMask(), EThreadCreateFlags::None);
	if (!Worker->Thread)
	{
		// A worker whose thread never started would never finish: keep none.
		delete Worker;
		return false;
	}
	FHashThread::Instance = Worker;
	return true;
}

bool AHashThreadActor::IsThreadFinished()
{
	return FHashThread::Instance && FHashThread::Instance->IsFinished();
}

FString AHashThreadActor::GetMD5Hash()
{
	if (!FHashThread::Instance)
	{
		return FString(TEXT("THREAD KILLED"));
	}
	return FHashThread::Instance->IsFinished() ? FHashThread::Instance->Md5Hash : FString();
}

int32 AHashThreadActor::GetFilesize()
{
	if (!FHashThread::Instance)
	{
		return 0;
	}
	return FHashThread::Instance->IsFinished() ? FHashThread::Instance->FileSize : 0;
}

void AHashThreadActor::DeactivateThread()
{
	delete FHashThread::Instance;
	FHashThread::Instance = nullptr;
}
