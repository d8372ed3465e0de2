#include "Internationalization/Regex.h"

#include <unicode/uregex.h>

static_assert(sizeof(UChar) == sizeof(TCHAR), "ICU works on the same UTF-16 code units as FString");

struct FRegexPattern::FImpl
{
	URegularExpression* Compiled = nullptr;
	~FImpl() { uregex_close(Compiled); }
};

FRegexPattern::FRegexPattern(const FString& SourceString, ERegexPatternFlags Flags)
{
	uint32_t IcuFlags = 0;
	if ((static_cast<uint32>(Flags) & static_cast<uint32>(ERegexPatternFlags::CaseInsensitive)) != 0)
	{
		IcuFlags |= UREGEX_CASE_INSENSITIVE;
	}
	UErrorCode Status = U_ZERO_ERROR;
	// The C interface refuses a length of 0; an empty pattern (which matches
	// everywhere) goes in as an empty terminated string.
	const int32 Length = SourceString.IsEmpty() ? -1 : SourceString.Len();
	URegularExpression* Compiled = uregex_open(reinterpret_cast<const UChar*>(*SourceString), Length, IcuFlags, nullptr, &Status);
	if (U_FAILURE(Status))
	{
		uregex_close(Compiled);
		return;
	}
	auto Shared = std::make_shared<FImpl>();
	Shared->Compiled = Compiled;
	Impl = MoveTemp(Shared);
}

struct FRegexMatcher::FState
{
	// ICU reads the text in place: the matcher keeps its own copy.
	FString Input;
	URegularExpression* Matcher = nullptr;
	bool bHasMatch = false;
	~FState() { uregex_close(Matcher); }
};

FRegexMatcher::FRegexMatcher(const FRegexPattern& Pattern, const FString& Input) : State(std::make_unique<FState>())
{
	State->Input = Input;
	if (!Pattern.Impl)
	{
		return;
	}
	// A clone per matcher: the compiled pattern is shared, the match state is not.
	UErrorCode Status = U_ZERO_ERROR;
	URegularExpression* Matcher = uregex_clone(Pattern.Impl->Compiled, &Status);
	if (U_SUCCESS(Status))
	{
		uregex_setText(Matcher, reinterpret_cast<const UChar*>(*State->Input), State->Input.Len(), &Status);
	}
	if (U_SUCCESS(Status))
	{
		uregex_setTimeLimit(Matcher, TimeLimitSteps, &Status);
	}
	if (U_FAILURE(Status))
	{
		uregex_close(Matcher);
		return;
	}
	State->Matcher = Matcher;
}

FRegexMatcher::~FRegexMatcher() = default;

bool FRegexMatcher::FindNext()
{
	State->bHasMatch = false;
	if (!State->Matcher)
	{
		return false;
	}
	UErrorCode Status = U_ZERO_ERROR;
	const bool bFound = uregex_findNext(State->Matcher, &Status) != 0;
	if (U_FAILURE(Status))
	{
		// Out of time (or stack): this matcher finds nothing more.
		uregex_close(State->Matcher);
		State->Matcher = nullptr;
		return false;
	}
	State->bHasMatch = bFound;
	return bFound;
}

namespace
{
	// Start or end of a group of the last match, -1 without one.
	int32 GroupPosition(URegularExpression* Matcher, bool bHasMatch, int32 Group, bool bEnd)
	{
		if (!bHasMatch || Group < 0)
		{
			return -1;
		}
		UErrorCode Status = U_ZERO_ERROR;
		const int32 Position = bEnd ? uregex_end(Matcher, Group, &Status) : uregex_start(Matcher, Group, &Status);
		return U_SUCCESS(Status) ? Position : -1;
	}
}

int32 FRegexMatcher::GetMatchBeginning() const
{
	return GroupPosition(State->Matcher, State->bHasMatch, 0, false);
}

int32 FRegexMatcher::GetMatchEnding() const
{
	return GroupPosition(State->Matcher, State->bHasMatch, 0, true);
}

FString FRegexMatcher::GetCaptureGroup(int32 Index) const
{
	const int32 Begin = GroupPosition(State->Matcher, State->bHasMatch, Index, false);
	const int32 End = GroupPosition(State->Matcher, State->bHasMatch, Index, true);
	return (Begin >= 0 && End >= Begin) ? State->Input.Mid(Begin, End - Begin) : FString();
}
