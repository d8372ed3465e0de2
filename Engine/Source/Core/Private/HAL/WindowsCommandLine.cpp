/*
 * Converts between one Windows command line and its separate arguments. Split reads the program
 * name under simple quoting rules and the rest with backslash escapes; QuoteArgument writes one
 * argument so that the second stage of Split reads it back unchanged. Neither keeps state between
 * calls.
 */
#include "HAL/WindowsCommandLine.h"

namespace
{
	bool IsSeparator(TCHAR Char)
	{
		return Char == TEXT(' ') || Char == TEXT('\t');
	}
}

TArray<FString> FWindowsCommandLine::Split(const FString& CommandLine)
{
	TArray<FString> Arguments;
	const std::u16string_view Line = CommandLine.GetView();
	size_t Pos = 0;
	const auto At = [&](size_t Index) -> TCHAR { return Index < Line.size() ? Line[Index] : TEXT('\0'); };

	// The program name.
	std::u16string Current;
	bool bQuoted = false;
	// Backslashes are ordinary characters here, so a quoted path ending in one still closes at its
	// quote.
	while (Pos < Line.size() && (bQuoted || !IsSeparator(Line[Pos])))
	{
		if (Line[Pos] == TEXT('"'))
		{
			bQuoted = !bQuoted;
		}
		else
		{
			Current.push_back(Line[Pos]);
		}
		++Pos;
	}
	if (Line.empty())
	{
		return Arguments;
	}
	Arguments.Add(FString(MoveTemp(Current)));

	for (;;)
	{
		while (Pos < Line.size() && IsSeparator(Line[Pos]))
		{
			++Pos;
		}
		if (Pos >= Line.size())
		{
			break;
		}
		std::u16string Argument;
		bQuoted = false;
		for (;;)
		{
			size_t Backslashes = 0;
			while (At(Pos) == TEXT('\\'))
			{
				++Pos;
				++Backslashes;
			}
			bool bCopy = true;
			if (At(Pos) == TEXT('"'))
			{
				// An even run leaves the quote as a delimiter, an odd run makes it literal, and
				// either way the run is halved. Three backslashes and a quote give one backslash
				// and a quote.
				if (Backslashes % 2 == 0)
				{
					if (bQuoted && At(Pos + 1) == TEXT('"'))
					{
						++Pos; // "" inside quotes: the second quote is copied
					}
					else
					{
						bCopy = false;
						bQuoted = !bQuoted;
					}
				}
				Backslashes /= 2;
			}
			Argument.append(Backslashes, TEXT('\\'));
			const TCHAR Char = At(Pos);
			if (Pos >= Line.size() || (!bQuoted && IsSeparator(Char)))
			{
				break;
			}
			if (bCopy)
			{
				Argument.push_back(Char);
			}
			++Pos;
		}
		Arguments.Add(FString(MoveTemp(Argument)));
	}
	return Arguments;
}

FString FWindowsCommandLine::QuoteArgument(const FString& Argument)
{
	const std::u16string_view Text = Argument.GetView();
	// An empty argument has to be quoted, or Split would see only separators and lose it.
	if (!Text.empty() && Text.find_first_of(u" \t\"") == std::u16string_view::npos)
	{
		return Argument;
	}
	std::u16string Quoted(1, TEXT('"'));
	size_t Backslashes = 0;
	for (const TCHAR Char : Text)
	{
		if (Char == TEXT('\\'))
		{
			++Backslashes;
			continue;
		}
		// Backslashes before a quote are doubled, and the quote itself escaped.
		const size_t Count = Char == TEXT('"') ? Backslashes * 2 + 1 : Backslashes;
		// For a quote after one backslash, 1 * 2 + 1 gives three backslashes, which Split halves
		// back to one.
		Quoted.append(Count, TEXT('\\'));
		Quoted.push_back(Char);
		Backslashes = 0;
	}
	// Backslashes before the closing quote are doubled too.
	Quoted.append(Backslashes * 2, TEXT('\\'));
	Quoted.push_back(TEXT('"'));
	return FString(MoveTemp(Quoted));
}
