/*
 * Splits rich text markup into plain text tokens and run tokens such as <name
 * key="value">content</> or <name/>. Parse scans for '<' and lets ParseRun try each one; whatever
 * does not form a complete run stays in the surrounding text, so malformed markup is shown rather
 * than dropped. Entities are decoded only after the tags have been found, which lets escaped
 * brackets pass through as text.
 */
#include "Framework/Text/RichTextMarkupParser.h"

namespace
{
	bool IsNameChar(TCHAR C, bool bRunName)
	{
		return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '.' || (bRunName && C == '-');
	}

	bool IsBlank(TCHAR C) { return C == ' ' || C == '\t'; }
	bool IsLineBreak(TCHAR C) { return C == '\n' || C == '\r'; }

	// Returns the index just past the name, or At itself when no name character stands there;
	// callers test for that to detect a missing name.
	int32 ReadName(const FString& S, int32 At, bool bRunName)
	{
		int32 End = At;
		while (End < S.Len() && IsNameChar(S[End], bRunName)) ++End;
		return End;
	}

	// A run starting at '<' at Begin; false when the text there is no run.
	bool ParseRun(const FString& S, int32 Begin, FTextRunParseResults& Out)
	{
		int32 I = Begin + 1;
		const int32 NameEnd = ReadName(S, I, true);
		if (NameEnd == I)
		{
			return false;
		}
		// Out is filled step by step, so after a false return it may hold a partial result and
		// must not be used.
		Out = FTextRunParseResults();
		Out.Name = S.Mid(I, NameEnd - I);
		I = NameEnd;
		while (true)
		{
			int32 J = I;
			while (J < S.Len() && IsBlank(S[J])) ++J;
			// An attribute needs a blank before it: in <a id="x"style="y"> the loop stops at the
			// second key, and the missing '>' makes the whole text no run.
			if (J == I)
			{
				break;
			}
			const int32 KeyEnd = ReadName(S, J, false);
			if (KeyEnd == J)
			{
				// Blanks before the tag's end are allowed.
				I = J;
				break;
			}
			if (KeyEnd + 1 >= S.Len() || S[KeyEnd] != '=' || S[KeyEnd + 1] != '"')
			{
				return false;
			}
			// In <a id="x"> KeyEnd is 5, so the value starts at 7 and its closing quote is found
			// at 8, giving a length of 8 - 5 - 2 = 1.
			int32 ValueEnd = KeyEnd + 2;
			while (ValueEnd < S.Len() && S[ValueEnd] != '"' && !IsLineBreak(S[ValueEnd])) ++ValueEnd;
			if (ValueEnd >= S.Len() || S[ValueEnd] != '"')
			{
				return false;
			}
			const FString Key = S.Mid(J, KeyEnd - J);
			Out.MetaData.Add(Key, FDefaultRichTextMarkupParser::DecodeEntities(S.Mid(KeyEnd + 2, ValueEnd - KeyEnd - 2)));
			I = ValueEnd + 1;
		}
		if (I + 1 < S.Len() && S[I] == '/' && S[I + 1] == '>')
		{
			Out.SourceBegin = Begin;
			Out.SourceEnd = I + 2;
		}
		else if (I < S.Len() && S[I] == '>')
		{
			const int32 ContentBegin = I + 1;
			int32 Close = ContentBegin;
			// The first </> closes the run, so runs do not nest and an inner tag stays part of the
			// content.
			while (Close < S.Len() && !IsLineBreak(S[Close]) && !(S[Close] == '<' && Close + 2 < S.Len() && S[Close + 1] == '/' && S[Close + 2] == '>'))
			{
				++Close;
			}
			if (Close >= S.Len() || IsLineBreak(S[Close]))
			{
				return false;
			}
			Out.bHasContent = true;
			Out.Content = FDefaultRichTextMarkupParser::DecodeEntities(S.Mid(ContentBegin, Close - ContentBegin));
			Out.SourceBegin = Begin;
			Out.SourceEnd = Close + 3;
		}
		else
		{
			return false;
		}
		Out.OriginalText = FDefaultRichTextMarkupParser::DecodeEntities(S.Mid(Out.SourceBegin, Out.SourceEnd - Out.SourceBegin));
		return true;
	}
}

FString FDefaultRichTextMarkupParser::DecodeEntities(const FString& Text)
{
	if (!Text.Contains(TEXT("&")))
	{
		return Text;
	}
	static const struct
	{
		const TCHAR* Entity;
		TCHAR Character;
	} Entities[] = {{TEXT("&quot;"), '"'}, {TEXT("&lt;"), '<'}, {TEXT("&gt;"), '>'}, {TEXT("&amp;"), '&'}};
	FString Out;
	Out.Reserve(Text.Len());
	// One pass only, so decoded output is not decoded again: "&amp;lt;" becomes "&lt;" and not
	// "<". An unknown entity is copied as it stands.
	for (int32 I = 0; I < Text.Len(); ++I)
	{
		bool bDecoded = false;
		if (Text[I] == '&')
		{
			for (const auto& E : Entities)
			{
				const int32 Length = FCString::Strlen(E.Entity);
				if (I + Length <= Text.Len() && Text.Mid(I, Length).Equals(E.Entity, ESearchCase::CaseSensitive))
				{
					Out.AppendChar(E.Character);
					// One less than the length, since the loop's own increment adds the last step.
					I += Length - 1;
					bDecoded = true;
					break;
				}
			}
		}
		if (!bDecoded) Out.AppendChar(Text[I]);
	}
	return Out;
}

FString FDefaultRichTextMarkupParser::EscapeText(const FString& Text)
{
	FString Out;
	for (const TCHAR C : Text)
	{
		switch (C)
		{
		case '&': Out += TEXT("&amp;"); break;
		case '<': Out += TEXT("&lt;"); break;
		case '>': Out += TEXT("&gt;"); break;
		case '"': Out += TEXT("&quot;"); break;
		default: Out.AppendChar(C); break;
		}
	}
	return Out;
}

TArray<FMarkupToken> FDefaultRichTextMarkupParser::Parse(const FString& Markup)
{
	TArray<FMarkupToken> Tokens;
	int32 TextBegin = 0;
	auto FlushText = [&](int32 End) {
		if (End > TextBegin)
		{
			FMarkupToken& Token = Tokens.AddDefaulted_GetRef();
			Token.Text = DecodeEntities(Markup.Mid(TextBegin, End - TextBegin));
		}
	};
	int32 I = 0;
	while (I < Markup.Len())
	{
		FTextRunParseResults Run;
		if (Markup[I] == '<' && ParseRun(Markup, I, Run))
		{
			// Text before the run must go out before TextBegin moves past it. For "a<b>c</>d" the
			// tokens are "a", the run ending at 8, and "d".
			FlushText(I);
			I = Run.SourceEnd;
			TextBegin = I;
			FMarkupToken& Token = Tokens.AddDefaulted_GetRef();
			Token.bIsRun = true;
			Token.Run = MoveTemp(Run);
			continue;
		}
		++I;
	}
	FlushText(Markup.Len());
	return Tokens;
}
