#pragma once

// The rich-text markup: plain text with runs. A run is "<Name" (letters, digits, '_', '.',
// '-'), attributes each as blanks then 'key="value"' (key: letters, digits, '_', '.'), then
// either "/>" (no content) or ">" content "</>". Runs do not nest: the content ends at the
// first "</>". The entities &quot; &lt; &gt; &amp; stand for " < > & in text, content and
// values (other '&' sequences stay as written).
//
// What is not a run stays text, decoded like all text: an opening tag without its "</>"
// on the same line, a stray "</>", a '<' that starts no well-formed tag. A run's
// OriginalText is its markup as written with the entities decoded (what a box shows for a
// run nothing takes). Attributes keep markup order; keys ignore case, and a key written
// again keeps its first place and takes the later value.

#include "CoreMinimal.h"

struct FTextRunParseResults
{
	FString Name;
	TMap<FString, FString> MetaData;
	// Decoded content ("" for a run without content).
	FString Content;
	FString OriginalText;
	bool bHasContent = false;
	// Where the run is in the markup: [Begin, End).
	int32 SourceBegin = 0;
	int32 SourceEnd = 0;
};

struct FMarkupToken
{
	// Plain text (decoded) when not a run.
	bool bIsRun = false;
	FString Text;
	FTextRunParseResults Run;
};

class FDefaultRichTextMarkupParser
{
public:
	static TArray<FMarkupToken> Parse(const FString& Markup);
	static FString DecodeEntities(const FString& Text);
	// Writes text so that it parses back to itself.
	static FString EscapeText(const FString& Text);
};
