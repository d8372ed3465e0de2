/*
 * Describes the core value types (vectors, rotations, colors, boxes, times, identifiers) to the
 * reflection system, each block listing a struct's members by member pointer. Dates, time spans,
 * GUIDs and soft object paths also get a text form of their own. Their export appends ToString to
 * the output; their import cuts the value out of the surrounding text with ReadValueText, lets a
 * type's parser read it, and stores it only on success.
 */
#include "ObjectInternals.h"

#define KESTO_CORE_PACKAGE "/Script/CoreUObject"

namespace
{
	// The text of a value inside a containing text: quoted, or up to ',' or ')'.
	const TCHAR* ReadValueText(const TCHAR* Buffer, FString& Out)
	{
		// Returns where reading goes on after the value, or null if a quote is left open.
		Out.Empty();
		while (*Buffer == TEXT(' '))
		{
			++Buffer;
		}
		if (*Buffer == TEXT('"'))
		{
			++Buffer;
			// Commas and brackets are ordinary characters inside quotes. There is no escape
			// sequence, so a quoted value cannot itself contain a quote.
			while (*Buffer && *Buffer != TEXT('"'))
			{
				Out.AppendChar(*Buffer++);
			}
			// The closing quote is consumed, unlike the delimiter of an unquoted value.
			return *Buffer == TEXT('"') ? Buffer + 1 : nullptr;
		}
		// The delimiter is left for the caller: "12,Y=3)" yields "12" and a pointer to the comma.
		// The end of the text also ends the value, so an empty value is possible.
		while (*Buffer && *Buffer != TEXT(',') && *Buffer != TEXT(')'))
		{
			Out.AppendChar(*Buffer++);
		}
		return Buffer;
	}

	// The shared import step of the text forms below. It parses into a local first, so a failed
	// import returns null and leaves the value at Value as it was.
	template <typename T>
	const TCHAR* ImportByParse(const TCHAR* Buffer, void* Value, bool (*Parse)(const FString&, T&))
	{
		FString Text;
		const TCHAR* End = ReadValueText(Buffer, Text);
		T Parsed;
		// An open quote is refused before the parser runs. Trimming removes the spaces that may
		// stand before a delimiter.
		if (!End || !Parse(Text.TrimStartAndEnd(), Parsed))
		{
			return nullptr;
		}
		*static_cast<T*>(Value) = Parsed;
		return End;
	}

	// Tries the type's own format first and falls back to ISO 8601, so both spellings can be
	// imported.
	bool ParseDateTime(const FString& Text, FDateTime& Out)
	{
		return FDateTime::Parse(Text, Out) || FDateTime::ParseIso8601(*Text, Out);
	}

	bool ParseGuid(const FString& Text, FGuid& Out)
	{
		return FGuid::Parse(Text, Out);
	}

	bool ParseTimespan(const FString& Text, FTimespan& Out)
	{
		return FTimespan::Parse(Text, Out);
	}

	// Takes any text as a path without checking it, so importing a path fails only on an open
	// quote.
	bool ParseSoftPath(const FString& Text, FSoftObjectPath& Out)
	{
		Out.SetPath(Text);
		return true;
	}

	// The transform keeps its parts protected; a derived type may name them.
	struct FTransformFields : FTransform
	{
		// Naming the member through the derived type is what gives access to it. The pointer still
		// has the type "member of FTransform", because the member is declared there, so it fits
		// the description of FTransform below.
		static constexpr FQuat FTransform::*RotationField = &FTransformFields::Rotation;
		static constexpr FVector FTransform::*TranslationField = &FTransformFields::Translation;
		static constexpr FVector FTransform::*Scale3DField = &FTransformFields::Scale3D;
	};
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FVector, "Vector", KESTO_CORE_PACKAGE)
{
	B.Property(&FVector::X, "X", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FVector::Y, "Y", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FVector::Z, "Z", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FVector2D, "Vector2D", KESTO_CORE_PACKAGE)
{
	B.Property(&FVector2D::X, "X", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FVector2D::Y, "Y", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FVector2f, "Vector2f", KESTO_CORE_PACKAGE)
{
	B.Property(&FVector2f::X, "X", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FVector2f::Y, "Y", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FVector4, "Vector4", KESTO_CORE_PACKAGE)
{
	B.Property(&FVector4::X, "X", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FVector4::Y, "Y", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FVector4::Z, "Z", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FVector4::W, "W", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FPlane, "Plane", KESTO_CORE_PACKAGE)
{
	// X, Y and Z come from the Vector description; only W is added here.
	B.Super<FVector>();
	B.Property(&FPlane::W, "W", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FRotator, "Rotator", KESTO_CORE_PACKAGE)
{
	B.Property(&FRotator::Pitch, "Pitch", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FRotator::Yaw, "Yaw", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FRotator::Roll, "Roll", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FQuat, "Quat", KESTO_CORE_PACKAGE)
{
	B.Property(&FQuat::X, "X", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FQuat::Y, "Y", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FQuat::Z, "Z", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FQuat::W, "W", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FTransform, "Transform", KESTO_CORE_PACKAGE)
{
	// The parts cannot be named directly from here, so the pointers come from FTransformFields.
	B.Property(FTransformFields::RotationField, "Rotation", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(FTransformFields::TranslationField, "Translation", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(FTransformFields::Scale3DField, "Scale3D", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FLinearColor, "LinearColor", KESTO_CORE_PACKAGE)
{
	B.Property(&FLinearColor::R, "R", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FLinearColor::G, "G", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FLinearColor::B, "B", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FLinearColor::A, "A", UP::EditAnywhere | UP::BlueprintReadWrite);
}

// Declared in the engine's order (B, G, R, A: the memory order).
KESTO_IMPLEMENT_EXTERNAL_STRUCT(FColor, "Color", KESTO_CORE_PACKAGE)
{
	B.Property(&FColor::B, "B", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FColor::G, "G", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FColor::R, "R", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FColor::A, "A", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FIntPoint, "IntPoint", KESTO_CORE_PACKAGE)
{
	B.Property(&FIntPoint::X, "X", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FIntPoint::Y, "Y", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FIntVector, "IntVector", KESTO_CORE_PACKAGE)
{
	B.Property(&FIntVector::X, "X", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FIntVector::Y, "Y", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FIntVector::Z, "Z", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FBox, "Box", KESTO_CORE_PACKAGE)
{
	B.Property(&FBox::Min, "Min", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FBox::Max, "Max", UP::EditAnywhere | UP::BlueprintReadWrite);
	// Described, so that reflection knows the member, but with no edit or Blueprint access, unlike
	// the corners.
	B.Property(&FBox::IsValid, "IsValid", UP::None);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FBox2D, "Box2D", KESTO_CORE_PACKAGE)
{
	B.Property(&FBox2D::Min, "Min", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FBox2D::Max, "Max", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FBox2D::bIsValid, "bIsValid", UP::None);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FRandomStream, "RandomStream", KESTO_CORE_PACKAGE)
{
	B.Property(&FRandomStream::InitialSeed, "InitialSeed", UP::EditAnywhere | UP::BlueprintReadWrite);
	// The running state of the stream; only the initial seed is open to editing and Blueprints.
	B.Property(&FRandomStream::Seed, "Seed", UP::None);
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FDateTime, "DateTime", KESTO_CORE_PACKAGE)
{
	// Registered without access flags; as text the value appears as a date, not as a tick count.
	B.Property(&FDateTime::Ticks, "Ticks");
	// Export appends to Out, because the value may be one part of a longer text already begun.
	B.TextForm([](FString& Out, const void* Value) { Out += static_cast<const FDateTime*>(Value)->ToString(); },
		[](const TCHAR* Buffer, void* Value) { return ImportByParse<FDateTime>(Buffer, Value, &ParseDateTime); });
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FTimespan, "Timespan", KESTO_CORE_PACKAGE)
{
	B.Property(&FTimespan::Ticks, "Ticks");
	B.TextForm([](FString& Out, const void* Value) { Out += static_cast<const FTimespan*>(Value)->ToString(); },
		[](const TCHAR* Buffer, void* Value) { return ImportByParse<FTimespan>(Buffer, Value, &ParseTimespan); });
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FGuid, "Guid", KESTO_CORE_PACKAGE)
{
	B.Property(&FGuid::A, "A", UP::EditAnywhere);
	B.Property(&FGuid::B, "B", UP::EditAnywhere);
	B.Property(&FGuid::C, "C", UP::EditAnywhere);
	B.Property(&FGuid::D, "D", UP::EditAnywhere);
	// The four parts are separate properties, but as text the value is written and read as one
	// GUID.
	B.TextForm([](FString& Out, const void* Value) { Out += static_cast<const FGuid*>(Value)->ToString(); },
		[](const TCHAR* Buffer, void* Value) { return ImportByParse<FGuid>(Buffer, Value, &ParseGuid); });
}

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FSoftObjectPath, "SoftObjectPath", KESTO_CORE_PACKAGE)
{
	// No member is registered, so this description offers the path only through its text form.
	B.TextForm([](FString& Out, const void* Value) { Out += static_cast<const FSoftObjectPath*>(Value)->ToString(); },
		[](const TCHAR* Buffer, void* Value) { return ImportByParse<FSoftObjectPath>(Buffer, Value, &ParseSoftPath); });
}

KESTO_IMPLEMENT_ENUM(ESearchCase, KESTO_CORE_PACKAGE)
{
	B.Value(ESearchCase::CaseSensitive, "CaseSensitive");
	B.Value(ESearchCase::IgnoreCase, "IgnoreCase");
}
