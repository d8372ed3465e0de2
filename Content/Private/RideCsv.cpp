/*
 * Turns the bytes of a ride CSV into samples in time order, or into one error with its line and
 * column. ReadRideCsv checks the buffer and hands it to FParser, where NextLine cuts off a line
 * and SplitFields cuts that into fields. The first line that is not blank goes to ReadHeader and
 * the later ones to ReadSample. The header has to come first because it fills Columns, which tells
 * ReadSample what the field at each position means. Parsing stops at the first failure, and the
 * caller's ride is replaced only after the whole text has been read.
 */
#include "RideCsv.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace
{
	// The values also index bSeen in ReadHeader, so a new column needs a larger array there, a
	// range in RangeOf and a case in ReadSample.
	enum class EColumn : uint8
	{
		Ignored,
		Seconds,
		Power,
		Cadence,
		HeartRate,
		Speed,
		Grade,
	};

	struct FColumnName
	{
		const char* Name;
		EColumn Column;
	};

	// Names must be lower case here, since EqualsIgnoringCase folds only the header's side. Two
	// spellings of one value count as the same column, so a header with both "power" and "watts"
	// is refused.
	constexpr FColumnName ColumnNames[] = {
		{"seconds", EColumn::Seconds},
		{"secs", EColumn::Seconds},
		{"power", EColumn::Power},
		{"watts", EColumn::Power},
		{"cadence", EColumn::Cadence},
		{"cad", EColumn::Cadence},
		{"heart_rate", EColumn::HeartRate},
		{"hr", EColumn::HeartRate},
		{"speed_kmh", EColumn::Speed},
		{"kph", EColumn::Speed},
		{"grade_percent", EColumn::Grade},
		{"slope", EColumn::Grade},
	};

	// Accepted range of each value, so that a broken file cannot feed absurd numbers.
	struct FRange
	{
		double Min;
		double Max;
	};

	// Both ends are accepted. ReadSample skips ignored columns before it asks, so the default pair
	// is not used to judge a value.
	FRange RangeOf(EColumn Column)
	{
		switch (Column)
		{
			case EColumn::Seconds: return {0.0, MaxRideSeconds};
			case EColumn::Power: return {0.0, 10000.0};
			case EColumn::Cadence: return {0.0, 1000.0};
			case EColumn::HeartRate: return {0.0, 400.0};
			case EColumn::Speed: return {0.0, 500.0};
			case EColumn::Grade: return {-1000.0, 1000.0};
			default: return {0.0, 0.0};
		}
	}

	// Folds only the ASCII letters of A, so the result does not depend on the locale; B must
	// already be lower case.
	bool EqualsIgnoringCase(std::string_view A, const char* B)
	{
		const std::string_view Other(B);
		if (A.size() != Other.size())
		{
			return false;
		}
		for (size_t i = 0; i < A.size(); ++i)
		{
			char C = A[i];
			if (C >= 'A' && C <= 'Z')
			{
				C = static_cast<char>(C - 'A' + 'a');
			}
			if (C != Other[i])
			{
				return false;
			}
		}
		return true;
	}

	std::string_view Trim(std::string_view Text)
	{
		while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
		{
			Text.remove_prefix(1);
		}
		while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
		{
			Text.remove_suffix(1);
		}
		return Text;
	}

	// Shortens file text for an error message to its first 40 bytes plus "...". The copy into
	// std::string supplies the terminating zero that a string_view does not have.
	FString Printable(std::string_view Text)
	{
		constexpr size_t Shown = 40;
		FString Result = FString::FromUTF8(std::string(Text.substr(0, Shown)).c_str());
		return Text.size() > Shown ? Result + TEXT("...") : Result;
	}

	class FParser
	{
	public:
		FParser(const uint8* Data, int64 Size, FRideCsvError& InError)
			: Text(reinterpret_cast<const char*>(Data), static_cast<size_t>(Size)), Error(InError)
		{
			// A UTF-8 byte order mark would otherwise stick to the first column name, and
			// "seconds" would not be recognised.
			if (Text.substr(0, 3) == "\xEF\xBB\xBF")
			{
				Text.remove_prefix(3);
			}
		}

		bool Parse(FRideCsv& Out)
		{
			// Samples gather in a local ride, so a failure halfway leaves Out as the caller passed
			// it.
			FRideCsv Ride;
			std::vector<std::string> Fields;
			bool bHeader = true;
			while (NextLine())
			{
				// Blank lines are skipped, even before the header, but NextLine has already
				// counted them, so error lines still match the file.
				if (Trim(Line).empty())
				{
					continue;
				}
				if (!SplitFields(Fields))
				{
					return false;
				}
				if (bHeader)
				{
					if (!ReadHeader(Fields, Ride))
					{
						return false;
					}
					HeaderLine = LineNumber;
					bHeader = false;
				}
				else if (!ReadSample(Fields, Ride))
				{
					return false;
				}
			}
			if (bHeader)
			{
				LineNumber = 0;
				return Fail(0, TEXT("no header line: the file is empty"));
			}
			if (Ride.Samples.IsEmpty())
			{
				LineNumber = HeaderLine;
				return Fail(0, TEXT("no samples after the header"));
			}
			Out = MoveTemp(Ride);
			return true;
		}

	private:
		// Ends a line at "\n", "\r" or the pair "\r\n", which counts as one ending so that line
		// numbers do not double. A last line without an ending is still returned.
		bool NextLine()
		{
			if (Position >= Text.size())
			{
				return false;
			}
			++LineNumber;
			const size_t End = Text.find_first_of("\r\n", Position);
			if (End == std::string_view::npos)
			{
				Line = Text.substr(Position);
				Position = Text.size();
				return true;
			}
			Line = Text.substr(Position, End - Position);
			Position = End + 1;
			if (Text[End] == '\r' && Position < Text.size() && Text[Position] == '\n')
			{
				++Position;
			}
			return true;
		}

		// Returns false so that callers can report and leave in one statement. Columns count from
		// 1, and 0 means that the error concerns no single field.
		bool Fail(int32 Column, const FString& Message)
		{
			Error.Line = LineNumber;
			Error.Column = Column;
			Error.Message = Message;
			return false;
		}

		// Comma-separated fields, trimmed; a field in double quotes keeps its commas and
		// reads "" as one quote.
		bool SplitFields(std::vector<std::string>& Fields)
		{
			Fields.clear();
			size_t i = 0;
			// Each pass takes one field and ends on its comma or at npos. A comma at the end of
			// the line leads to one more pass, so "5,200," gives three fields, the last one empty.
			while (true)
			{
				std::string Field;
				while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t'))
				{
					++i;
				}
				if (i < Line.size() && Line[i] == '"')
				{
					++i;
					bool bClosed = false;
					while (i < Line.size())
					{
						if (Line[i] == '"')
						{
							// The doubled quote has to be tested before the closing one: "a""b" in
							// quotes reads as a"b instead of ending after the a.
							if (i + 1 < Line.size() && Line[i + 1] == '"')
							{
								Field += '"';
								i += 2;
								continue;
							}
							++i;
							bClosed = true;
							break;
						}
						Field += Line[i++];
					}
					if (!bClosed)
					{
						return Fail(static_cast<int32>(Fields.size()) + 1, TEXT("a quoted field is not closed on its line"));
					}
					// Only blanks may stand between the closing quote and the next comma.
					const size_t Next = Line.find(',', i);
					if (!Trim(Line.substr(i, Next == std::string_view::npos ? std::string_view::npos : Next - i)).empty())
					{
						return Fail(static_cast<int32>(Fields.size()) + 1, TEXT("text after a quoted field"));
					}
					i = Next;
				}
				else
				{
					const size_t Next = Line.find(',', i);
					Field = std::string(Trim(Line.substr(i, Next == std::string_view::npos ? std::string_view::npos : Next - i)));
					i = Next;
				}
				Fields.push_back(std::move(Field));
				if (i == std::string_view::npos)
				{
					return true;
				}
				++i;
			}
		}

		bool ReadHeader(const std::vector<std::string>& Fields, FRideCsv& Ride)
		{
			bool bSeen[7] = {};
			for (size_t i = 0; i < Fields.size(); ++i)
			{
				EColumn Column = EColumn::Ignored;
				for (const FColumnName& Known : ColumnNames)
				{
					if (EqualsIgnoringCase(Fields[i], Known.Name))
					{
						Column = Known.Column;
					}
				}
				const int32 Index = static_cast<int32>(Column);
				// Unknown columns may repeat freely, but two columns for one value would leave it
				// unclear which of them counts.
				if (Column != EColumn::Ignored && bSeen[Index])
				{
					return Fail(static_cast<int32>(i) + 1,
						FString::Printf(TEXT("column '%s' repeats a value an earlier column already gives"), *Printable(Fields[i])));
				}
				bSeen[Index] = true;
				// One entry is added per field, ignored ones included, so that positions in
				// Columns match those in every sample line.
				Columns.push_back(Column);
			}
			if (!bSeen[static_cast<int32>(EColumn::Seconds)])
			{
				return Fail(0, TEXT("the header has no time column ('seconds' or 'secs')"));
			}
			Ride.bHasPower = bSeen[static_cast<int32>(EColumn::Power)];
			Ride.bHasCadence = bSeen[static_cast<int32>(EColumn::Cadence)];
			Ride.bHasHeartRate = bSeen[static_cast<int32>(EColumn::HeartRate)];
			Ride.bHasSpeed = bSeen[static_cast<int32>(EColumn::Speed)];
			Ride.bHasGrade = bSeen[static_cast<int32>(EColumn::Grade)];
			return true;
		}

		bool ReadSample(const std::vector<std::string>& Fields, FRideCsv& Ride)
		{
			if (Fields.size() != Columns.size())
			{
				// Points at the first missing or first extra field: 3 fields under a header of 5
				// give column 4, and 6 fields give column 6.
				const int32 Column = static_cast<int32>(std::min(Fields.size(), Columns.size())) + 1;
				return Fail(Column, FString::Printf(TEXT("%d fields where the header has %d"), static_cast<int32>(Fields.size()),
										static_cast<int32>(Columns.size())));
			}
			FRideSample Sample;
			for (size_t i = 0; i < Fields.size(); ++i)
			{
				const EColumn Column = Columns[i];
				// An empty field keeps the default of a new FRideSample and takes nothing from the
				// sample before. An empty time goes on to the number check and fails there.
				if (Column == EColumn::Ignored || (Fields[i].empty() && Column != EColumn::Seconds))
				{
					continue;
				}
				const int32 ColumnNumber = static_cast<int32>(i) + 1;
				double Value = 0.0;
				if (!ParseDecimalNumber(Fields[i].data(), Fields[i].data() + Fields[i].size(), Value))
				{
					return Fail(ColumnNumber, FString::Printf(TEXT("not a number: '%s'"), *Printable(Fields[i])));
				}
				const FRange Range = RangeOf(Column);
				// Checked before the conversions below, so the rounded values fit an int32; a
				// power of 249.5 becomes 250.
				if (Value < Range.Min || Value > Range.Max)
				{
					return Fail(ColumnNumber, FString::Printf(TEXT("%s is outside %s to %s"), *Printable(Fields[i]),
												  *FString::SanitizeFloat(Range.Min), *FString::SanitizeFloat(Range.Max)));
				}
				switch (Column)
				{
					case EColumn::Seconds: Sample.Seconds = Value; break;
					case EColumn::Power: Sample.Power = static_cast<int32>(std::lround(Value)); break;
					case EColumn::Cadence: Sample.Cadence = static_cast<int32>(std::lround(Value)); break;
					case EColumn::HeartRate: Sample.HeartRate = static_cast<int32>(std::lround(Value)); break;
					case EColumn::Speed: Sample.SpeedKmh = static_cast<float>(Value); break;
					case EColumn::Grade: Sample.GradePercent = static_cast<float>(Value); break;
					default: break;
				}
				// Equal times are allowed, and only a step back fails. ReplayRide depends on this
				// order when it walks the samples once and takes the last one as the end.
				if (Column == EColumn::Seconds && !Ride.Samples.IsEmpty() && Value < Ride.Samples.Last().Seconds)
				{
					return Fail(ColumnNumber, FString::Printf(TEXT("the time goes back, from %s to %s"),
												  *FString::SanitizeFloat(Ride.Samples.Last().Seconds), *Printable(Fields[i])));
				}
			}
			Ride.Samples.Add(Sample);
			return true;
		}

		std::string_view Text;
		FRideCsvError& Error;
		size_t Position = 0;
		int32 LineNumber = 0;
		int32 HeaderLine = 0;
		std::string_view Line;
		std::vector<EColumn> Columns;
	};
}

// Accepts the text only if all of it is one finite decimal number: "1e3" passes, while "12abc" and
// "" fail. Value is written only on success.
bool ParseDecimalNumber(const char* Begin, const char* End, double& Value)
{
	// std::from_chars does not take a leading plus, so it is skipped here.
	if (Begin != End && *Begin == '+')
	{
		++Begin;
	}
	// Turns away words such as "inf" and "nan", which from_chars would read as numbers. The
	// isfinite test below catches "-inf".
	if (Begin == End || !((*Begin >= '0' && *Begin <= '9') || *Begin == '.' || *Begin == '-'))
	{
		return false;
	}
	double Parsed = 0.0;
	const std::from_chars_result Result = std::from_chars(Begin, End, Parsed, std::chars_format::general);
	if (Result.ec != std::errc() || Result.ptr != End || !std::isfinite(Parsed))
	{
		return false;
	}
	Value = Parsed;
	return true;
}

// Gives the form file:line:column: message, for example "ride.csv:12:3: not a number: 'x'".
FString FRideCsvError::ToString(const FString& File) const
{
	return FString::Printf(TEXT("%s:%d:%d: %s"), *File, Line, Column, *Message);
}

bool ReadRideCsv(const uint8* Data, int64 Size, FRideCsv& Out, FRideCsvError& Error)
{
	// A null pointer with size 0 passes, and the parser then reports the missing header.
	if (Size < 0 || (Size > 0 && Data == nullptr))
	{
		Error = {0, 0, TEXT("no data")};
		return false;
	}
	FParser Parser(Data, Size, Error);
	return Parser.Parse(Out);
}
