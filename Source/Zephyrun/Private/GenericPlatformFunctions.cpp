/*
 * Offers Blueprint a set of static helpers for the desktop: starting and stopping programs,
 * converting text and bytes, reading details of the machine, using the clipboard, opening links
 * and shortening text to a width. Most helpers stand alone and keep no state here. The process
 * helpers belong together: OpenProgram returns a record that IsProgramRunning and TerminateProc
 * take back. Text cleaning relies on the entity table and its matcher further down.
 */
#include "GenericPlatformFunctions.h"

#include "Components/TextBlock.h"
#include "Fonts/FontMeasure.h"
#include "GpuName.h"
#include "HAL/PlatformApplicationMisc.h"

#include <unistd.h>

#include "GenericPlatform/GenericPlatformCrashContext.h"
#include "HAL/WindowsCommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_STRUCT(FZRProcHandle, ZEPHYRUN_PACKAGE)
{
	// Only the id is registered as a property. ProcessHandle stays on the C++ side, so a record
	// that Blueprint builds from an id alone has no handle of a started process.
	B.Property(&FZRProcHandle::processID, "processID", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_STRUCT(FZRMonitorInfo, ZEPHYRUN_PACKAGE)
{
	B.Property(&FZRMonitorInfo::Bottom, "Bottom", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FZRMonitorInfo::Left, "Left", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FZRMonitorInfo::Right, "Right", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FZRMonitorInfo::Top, "Top", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_STRUCT(FWindowsMonitorSetup, ZEPHYRUN_PACKAGE)
{
	B.Property(&FWindowsMonitorSetup::infos, "infos", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FWindowsMonitorSetup::tempCount, "tempCount", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_CLASS(UGenericPlatformFunctions, ZEPHYRUN_PACKAGE, CLASS_None)
{
	// The names in braces belong to the parameters by position, so a changed signature needs the
	// same change in its list.
	B.Function<&UGenericPlatformFunctions::GetMonitorCount>("GetMonitorCount", FUNC_BlueprintCallable, {});
	B.Function<&UGenericPlatformFunctions::GetDisplayRect>("GetDisplayRect", FUNC_BlueprintCallable, {"MonitorID"});
	B.Function<&UGenericPlatformFunctions::GetMonitorID>("GetMonitorID", FUNC_BlueprintCallable, {"MonitorID"});
	B.Function<&UGenericPlatformFunctions::GetMonitorName>("GetMonitorName", FUNC_BlueprintCallable, {"MonitorID"});
	B.Function<&UGenericPlatformFunctions::GetMonitorIsPrimary>("GetMonitorIsPrimary", FUNC_BlueprintCallable, {"MonitorID"});
	B.Function<&UGenericPlatformFunctions::GetMonitorNativeWidth>("GetMonitorNativeWidth", FUNC_BlueprintCallable, {"MonitorID"});
	B.Function<&UGenericPlatformFunctions::GetMonitorNativeHeight>("GetMonitorNativeHeight", FUNC_BlueprintCallable, {"MonitorID"});
	B.Function<&UGenericPlatformFunctions::GetWorkArea>("GetWorkArea", FUNC_BlueprintCallable, {"MonitorID"});
	B.Function<&UGenericPlatformFunctions::GetBorderMargin>("GetBorderMargin", FUNC_BlueprintCallable, {});
	B.Function<&UGenericPlatformFunctions::GetTitleBarSize>("GetTitleBarSize", FUNC_BlueprintCallable, {});
	B.Function<&UGenericPlatformFunctions::GetViewportSize>("GetViewportSize", FUNC_BlueprintCallable, {});
	B.Function<&UGenericPlatformFunctions::GetWindowPosition>("GetWindowPosition", FUNC_BlueprintCallable, {});
	B.Function<&UGenericPlatformFunctions::SetPosition>("SetPosition", FUNC_BlueprintCallable, {"X", "Y"});
	B.Function<&UGenericPlatformFunctions::SetResolution>("SetResolution", FUNC_BlueprintCallable, {"ResX", "ResY"});
	B.Function<&UGenericPlatformFunctions::Maximize>("Maximize", FUNC_BlueprintCallable, {});
	B.Function<&UGenericPlatformFunctions::Minimize>("Minimize", FUNC_BlueprintCallable, {});
	B.Function<&UGenericPlatformFunctions::IsWindowMaximized>("IsWindowMaximized", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
	B.Function<&UGenericPlatformFunctions::IsFullscreen>("IsFullscreen", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
	B.Function<&UGenericPlatformFunctions::ExecuteProgram>("ExecuteProgram", FUNC_BlueprintCallable, {"filename", "arguments"});
	B.Function<&UGenericPlatformFunctions::OpenProgram>("OpenProgram", FUNC_BlueprintCallable,
		{"filename", "arguments", "launchDetached", "launchHidden", "launchReallyHidden"});
	B.Function<&UGenericPlatformFunctions::IsProgramRunning>("IsProgramRunning", FUNC_BlueprintCallable, {"procHandle"});
	B.Function<&UGenericPlatformFunctions::TerminateProc>("TerminateProc", FUNC_BlueprintCallable, {"procHandle"});
	// Shared flags for functions that Blueprint may call as pure nodes, without an execution pin.
	const EFunctionFlags Pure = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure);
	B.Function<&UGenericPlatformFunctions::GetCurrentProcessID>("GetCurrentProcessID", Pure);
	B.Function<&UGenericPlatformFunctions::IsFirstInstance>("IsFirstInstance", Pure);
	B.Function<&UGenericPlatformFunctions::EncodeStringsForURL>("EncodeStringsForURL", FUNC_BlueprintCallable, {"ToBeEncoded"});
	B.Function<&UGenericPlatformFunctions::HTMLTagCleaning>("HTMLTagCleaning", Pure, {"ToBeCleaned"});
	B.Function<&UGenericPlatformFunctions::ByteArrayToString>("ByteArrayToString", Pure, {"byteArray"});
	B.Function<&UGenericPlatformFunctions::StringToByteArray>("StringToByteArray", Pure, {"originalString"});
	B.Function<&UGenericPlatformFunctions::GetAppVersion>("GetAppVersion", Pure);
	B.Function<&UGenericPlatformFunctions::GetCurrentComputerName>("GetCurrentComputerName", Pure);
	B.Function<&UGenericPlatformFunctions::GetDeviceName>("GetDeviceName", FUNC_BlueprintCallable);
	B.Function<&UGenericPlatformFunctions::GetDeviceModel>("GetDeviceModel", FUNC_BlueprintCallable);
	B.Function<&UGenericPlatformFunctions::GetPrimaryGPUBrand>("GetPrimaryGPUBrand", FUNC_BlueprintCallable);
	B.Function<&UGenericPlatformFunctions::CopyToClipboard>("CopyToClipboard", FUNC_BlueprintCallable, {"data"});
	B.Function<&UGenericPlatformFunctions::PasteFromClipboard>("PasteFromClipboard", FUNC_BlueprintCallable);
	B.Function<&UGenericPlatformFunctions::IsPackagedGame>("IsPackagedGame", Pure);
	B.Function<&UGenericPlatformFunctions::SetCrashContext>("SetCrashContext", FUNC_BlueprintCallable, {"Key", "Value"});
	B.Function<&UGenericPlatformFunctions::OpenURLiOS>("OpenURLiOS", FUNC_BlueprintCallable, {"URL"});
	B.Function<&UGenericPlatformFunctions::CropText>("CropText", FUNC_BlueprintCallable,
		{"InString", "maxSpace", "fontScale", "textBlock", "connectorString"});
	B.Function<&UGenericPlatformFunctions::ActivateIOSAudioFeaturePlayback>("ActivateIOSAudioFeaturePlayback", FUNC_BlueprintCallable, {});
	B.Function<&UGenericPlatformFunctions::DeactivateIOSAudioFeaturePlayback>("DeactivateIOSAudioFeaturePlayback", FUNC_BlueprintCallable, {});
	B.Function<&UGenericPlatformFunctions::IsIosTablet>("IsIosTablet", FUNC_BlueprintCallable, {});
	B.Function<&UGenericPlatformFunctions::SegmentIntersection2D>("SegmentIntersection2D", FUNC_BlueprintCallable,
		{"SegmentStartA", "SegmentEndA", "SegmentStartB", "SegmentEndB", "out_IntersectionPoint"});
}

bool UGenericPlatformFunctions::SegmentIntersection2D(const FVector& SegmentStartA, const FVector& SegmentEndA, const FVector& SegmentStartB,
	const FVector& SegmentEndB, FVector& out_IntersectionPoint)
{
	// Only X and Y decide whether the segments cross, so segments at different heights can still
	// meet. Read the output point only when the result is true.
	return FMath::SegmentIntersection2D(SegmentStartA, SegmentEndA, SegmentStartB, SegmentEndB, out_IntersectionPoint);
}

bool UGenericPlatformFunctions::ExecuteProgram(const FText& filename, const FText& arguments)
{
	// Waits until the program has ended, so a long-running one blocks the caller. The null
	// arguments mean that exit code and output are not collected; use OpenProgram to carry on
	// while the program runs.
	return FPlatformProcess::ExecProcess(*filename.ToString(), *arguments.ToString(), nullptr, nullptr, nullptr);
}

FZRProcHandle UGenericPlatformFunctions::OpenProgram(const FText& filename, const FText& arguments, bool launchDetached,
	bool launchHidden, bool launchReallyHidden)
{
	// Starts at 0, so that if no id is written the record reads as not running in
	// IsProgramRunning.
	uint32 ProcessId = 0;
	FZRProcHandle Result;
	// The handle is kept in the record because TerminateProc needs it as well as the id.
	Result.ProcessHandle = FPlatformProcess::CreateProc(*filename.ToString(), *arguments.ToString(), launchDetached,
		launchHidden, launchReallyHidden, &ProcessId, 0, nullptr, nullptr);
	Result.processID = static_cast<int32>(ProcessId);
	return Result;
}

bool UGenericPlatformFunctions::IsProgramRunning(const FZRProcHandle& procHandle)
{
	// The sign test comes first: a negative id cast to uint32 would turn into a large number and
	// be looked up as some other process. An id of 0 counts as no process.
	return procHandle.processID > 0 && FPlatformProcess::IsApplicationRunning(static_cast<uint32>(procHandle.processID));
}

void UGenericPlatformFunctions::TerminateProc(const FZRProcHandle& procHandle)
{
	FProcHandle Handle = procHandle.ProcessHandle;
	// Blueprint can write processID, so the id alone does not decide what gets stopped. The
	// process must be running, the handle valid, and the handle must refer to that same id; a
	// record with an edited id is ignored.
	if (IsProgramRunning(procHandle) && Handle.IsValid() && Handle.GetProcessId() == static_cast<uint32>(procHandle.processID))
	{
		// The second argument extends the termination to the child processes as well.
		FPlatformProcess::TerminateProc(Handle, true);
	}
}

int32 UGenericPlatformFunctions::GetCurrentProcessID()
{
	// Signed like FZRProcHandle::processID, so the two can be compared directly in Blueprint.
	return static_cast<int32>(FPlatformProcess::GetCurrentProcessId());
}

bool UGenericPlatformFunctions::IsFirstInstance()
{
	return FPlatformProcess::IsFirstInstance();
}

namespace
{
	// One named character reference and the character that takes its place.
	struct FEntity
	{
		const char* Name; // between '&' and ';'
		TCHAR Char;       // 0: the reference is removed
	};

	// Names are case-sensitive, as in dagger and Dagger. The four entries with 0 are invisible
	// joiners and direction marks, which are dropped from the text. A name not listed here stays
	// in the text as it was written.
	constexpr FEntity Entities[] = {
		{"quot", 0x22}, {"amp", 0x26}, {"lt", 0x3C}, {"gt", 0x3E}, {"OElig", 0x152}, {"oelig", 0x153},
		{"Scaron", 0x160}, {"scaron", 0x161}, {"Yuml", 0x178}, {"circ", 0x2C6}, {"tilde", 0x2DC},
		{"ensp", 0x2002}, {"emsp", 0x2003}, {"thinsp", 0x2009}, {"zwnj", 0}, {"zwj", 0}, {"lrm", 0}, {"rlm", 0},
		{"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A},
		{"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"dagger", 0x2020}, {"Dagger", 0x2021},
		{"permil", 0x2030}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC},
	};

	// Length of the reference (with '&' and ';') matching at Text[At], or 0.
	int32 MatchEntity(const FString& Text, int32 At, const FEntity& Entity)
	{
		// Starts behind the '&', which the caller has already found at position At.
		int32 I = At + 1;
		for (const char* C = Entity.Name; *C; ++C, ++I)
		{
			if (I >= Text.Len() || Text[I] != static_cast<TCHAR>(*C))
			{
				return 0;
			}
		}
		return I < Text.Len() && Text[I] == TEXT(';') ? I + 1 - At : 0;
	}
}

FString UGenericPlatformFunctions::EncodeStringsForURL(const FString& ToBeEncoded)
{
	// The characters to be escaped. '/', '?', '&', '=' and '%' are not among them and pass through
	// unchanged, so existing percent escapes are not encoded a second time, while ':' and '_' do
	// get escaped.
	static constexpr char16_t Reserved[] = u"() !#\"*+,'@:;$_[]{}";
	FString Result;
	for (int32 I = 0; I < ToBeEncoded.Len(); ++I)
	{
		const TCHAR C = ToBeEncoded[I];
		// The size is reduced by one to leave out the terminating zero, which would otherwise
		// count as a character to escape.
		if (C < 0x80 && std::char_traits<char16_t>::find(Reserved, std::size(Reserved) - 1, C))
		{
			char Escape[4];
			// Four bytes hold the percent sign, two hex digits and the terminator. A space, 0x20,
			// becomes %20.
			std::snprintf(Escape, sizeof(Escape), "%%%02X", static_cast<unsigned>(C) & 0x7Fu); // below 0x80: two digits
			Result += FString(Escape);
		}
		else
		{
			// Characters from 0x80 upward also end up here and are copied as they are, not turned
			// into UTF-8 escapes.
			Result.AppendChar(C);
		}
	}
	return Result;
}

// Replaces named character references in one pass from left to right; markup tags themselves are
// kept. Replaced text is not scanned again: "&amp;lt;" becomes "&lt;" and not "<", because the
// scan goes on behind the first semicolon.
FString UGenericPlatformFunctions::HTMLTagCleaning(const FString& ToBeCleaned)
{
	FString Result;
	for (int32 I = 0; I < ToBeCleaned.Len();)
	{
		int32 Matched = 0;
		TCHAR Replacement = 0;
		if (ToBeCleaned[I] == TEXT('&'))
		{
			for (const FEntity& Entity : Entities)
			{
				if ((Matched = MatchEntity(ToBeCleaned, I, Entity)) != 0)
				{
					Replacement = Entity.Char;
					break;
				}
			}
		}
		// An ordinary character, or an '&' that starts no known reference, is copied and the scan
		// moves on by one.
		if (Matched == 0)
		{
			Result.AppendChar(ToBeCleaned[I++]);
			continue;
		}
		// A replacement of 0 adds nothing, but the reference is still skipped below.
		if (Replacement != 0)
		{
			Result.AppendChar(Replacement);
		}
		I += Matched;
	}
	return Result;
}

FString UGenericPlatformFunctions::ByteArrayToString(const TArray<uint8>& byteArray)
{
	FString Result;
	for (const uint8 Byte : byteArray)
	{
		// Zero bytes are left out, so the text can be shorter than the array: 72, 0, 105 gives
		// "Hi". Each other byte becomes one character with the same code; UTF-8 sequences are not
		// decoded.
		if (Byte != 0)
		{
			Result.AppendChar(static_cast<TCHAR>(Byte));
		}
	}
	return Result;
}

TArray<uint8> UGenericPlatformFunctions::StringToByteArray(const FString& originalString)
{
	TArray<uint8> Result;
	for (int32 I = 0; I < originalString.Len(); ++I)
	{
		// Keeps the low 8 bits of each character. Codes 1 to 255 survive a round trip through
		// ByteArrayToString, but the euro sign, 0x20AC, is reduced to 0xAC.
		Result.Add(static_cast<uint8>(originalString[I] & 0xFF));
	}
	return Result;
}

FString UGenericPlatformFunctions::GetAppVersion()
{
	FString Version;
	// The success flag of the lookup is not passed on, so a caller cannot tell a missing setting
	// from an empty one.
	GConfig->GetString(TEXT("/Script/EngineSettings.GeneralProjectSettings"), TEXT("ProjectVersion"), Version, GGameIni);
	return Version;
}

FString UGenericPlatformFunctions::GetCurrentComputerName()
{
	char Name[256] = {};
	// POSIX does not promise a terminator when the name is cut off. The buffer is zeroed and its
	// last byte is withheld from the call, so the string ends in any case. On failure the result
	// is empty.
	if (::gethostname(Name, sizeof(Name) - 1) != 0)
	{
		return FString();
	}
	return FString::FromUTF8(Name);
}

FString UGenericPlatformFunctions::GetDeviceName()
{
	return GetCurrentComputerName();
}

FString UGenericPlatformFunctions::GetDeviceModel()
{
	return TEXT("UNKNOWN");
}

FString UGenericPlatformFunctions::GetPrimaryGPUBrand()
{
	return FString::FromUTF8(ZephyrunGpu::ReadPrimaryGpuBrand().c_str());
}

void UGenericPlatformFunctions::CopyToClipboard(const FString& data)
{
	FPlatformApplicationMisc::ClipboardCopy(*data);
}

FString UGenericPlatformFunctions::PasteFromClipboard()
{
	FString Text;
	FPlatformApplicationMisc::ClipboardPaste(Text);
	return Text;
}

bool UGenericPlatformFunctions::IsPackagedGame()
{
	return true;
}

void UGenericPlatformFunctions::SetCrashContext(const FString& Key, const FString& Value)
{
	// Stores the pair as game data for crash reports, so it has to be set before a crash to show
	// up in one.
	FGenericCrashContext::SetGameData(Key, Value);
}

void UGenericPlatformFunctions::OpenURLiOS(const FString& URL)
{
	// An empty string gives nothing to open, and a leading '-' would be read by xdg-open as an
	// option and not as an address.
	if (URL.IsEmpty() || URL[0] == TEXT('-'))
	{
		return;
	}
	uint32 ProcessId = 0;
	// CreateProc takes the arguments as one command line, so the URL is quoted to remain a single
	// argument even if it contains spaces. xdg-open hands it to the desktop's default application.
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("xdg-open"), *FWindowsCommandLine::QuoteArgument(URL), true,
		false, false, &ProcessId, 0, nullptr, nullptr);
	// Releases the handle only; the launched program keeps running.
	FPlatformProcess::CloseProc(Handle);
}

FString UGenericPlatformFunctions::CropText(const FString& InString, float maxSpace, float fontScale, UTextBlock* textBlock,
	const FString& connectorString)
{
	// Without a text block there is no font to measure with, so the text is returned uncropped.
	if (!IsValid(textBlock))
	{
		return InString;
	}
	const FSlateFontInfo& Font = textBlock->GetFont();
	const FSlateFontMeasureService& Measure = FSlateFontMeasureService::Get();
	const float ConnectorWidth = float(Measure.Measure(connectorString, Font, 1.0f).X);
	const float TextWidth = float(Measure.Measure(InString, Font, 1.0f).X);
	// The room left beside the connector is shared equally by the start and the end of the text.
	// With maxSpace 110 and a connector 10 wide, each side gets 50.
	const float Half = (maxSpace - ConnectorWidth) * 0.5f;
	// Counts the characters that fit completely into the left half. The clamp keeps the count
	// within the string, whatever index the search returns.
	const int32 LeftCount = FMath::Clamp(
		Measure.FindLastWholeCharacterIndexBeforeOffset(InString, Font, static_cast<int32>(Half), fontScale), 0, InString.Len());
	// Searches from the other end: a text 300 wide with a half of 50 resumes at the character
	// found at offset 250.
	const int32 RightStart = FMath::Clamp(
		Measure.FindCharacterIndexAtOffset(InString, Font, static_cast<int32>(TextWidth - Half), fontScale), 0, InString.Len());
	// Joins start, connector and end; the middle part of the text is what gets lost.
	return InString.Left(LeftCount) + connectorString + InString.Mid(RightStart);
}
