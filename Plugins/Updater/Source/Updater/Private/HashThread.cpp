#include "HashThread.h"

#include "HAL/PlatformProcess.h"
#include "HAL/RunnableThread.h"
#include "Misc/FileHelper.h"
#include "Misc/SecureHash.h"
#include "UObject/Reflection.h"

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
	TArray<uint8> Bytes;
	if (FFileHelper::LoadFileToArray(Bytes, *FileName))
	{
		FMD5 Md5;
		Md5.Update(Bytes.GetData(), static_cast<uint64>(Bytes.Num()));
		uint8 Digest[FMD5::DigestSize];
		Md5.Final(Digest);
		FileSize = Bytes.Num();
		Md5Hash = FString::FromHexBlob(Digest, FMD5::DigestSize);
	}
	// Also after a failed load: the empty hash with size 0 tells content the file could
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
