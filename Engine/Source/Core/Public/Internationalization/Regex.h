#pragma once

// Regular expressions in ICU's syntax over UTF-16 text. A pattern that does not
// compile matches nothing. Every search runs under a work limit, so a pattern
// that backtracks without end (content supplies patterns) gives up with no
// match instead of holding the game thread.

#include <memory>

#include "Containers/UnrealString.h"
#include "CoreTypes.h"

enum class ERegexPatternFlags : uint32
{
	None = 0,
	CaseInsensitive = 1 << 0,
};

class FRegexPattern
{
public:
	explicit FRegexPattern(const FString& SourceString, ERegexPatternFlags Flags = ERegexPatternFlags::None);

	// Compiled state, shared by copies; null when the pattern did not compile.
	struct FImpl;

private:
	std::shared_ptr<const FImpl> Impl;
	friend class FRegexMatcher;
};

class FRegexMatcher
{
public:
	FRegexMatcher(const FRegexPattern& Pattern, const FString& Input);
	~FRegexMatcher();
	FRegexMatcher(const FRegexMatcher&) = delete;
	FRegexMatcher& operator=(const FRegexMatcher&) = delete;

	// The next match after the previous one; false at the end, for a pattern
	// that did not compile, and when the search ran out of its work limit.
	bool FindNext();
	// Code-unit positions of the last match (end exclusive), -1 without one.
	int32 GetMatchBeginning() const;
	int32 GetMatchEnding() const;
	// Group 0 is the whole match; empty for a group that did not take part.
	FString GetCaptureGroup(int32 Index) const;

	// The search budget, in ICU's match-engine steps (each of them is on the
	// order of a tenth of a millisecond to a millisecond).
	static constexpr int32 TimeLimitSteps = 500;

private:
	struct FState;
	std::unique_ptr<FState> State;
};
