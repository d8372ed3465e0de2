/*
 * Lays out text with Pango and answers questions about the result: size, lines, hit tests, range,
 * caret and inline shape rectangles. The constructor converts the UTF-16 text to UTF-8, records an
 * offset table, and configures one PangoLayout on the shared font context; the query methods then
 * read that layout. Callers speak in UTF-16 indices and unscaled units with margins included,
 * Pango in byte offsets and scaled units without margins. ByteOffset, Utf16Index and FromPango
 * convert between the two. FSlateFontMeasure builds on the same parts, so its measurements match
 * what a layout with the same font gives.
 */
#include "Fonts/SlateTextLayout.h"

#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogSlateFonts, Log, All);

namespace
{
	// The folders our fonts come from, first found wins; no system configuration is read.
	const char* const FontFolders[] = {
		"/usr/share/fonts/truetype/roboto/unhinted",
		"/usr/share/fonts/truetype/roboto",
		"/usr/share/fonts/truetype/dejavu",
	};

	// Process-wide Pango state: our fontconfig, a font map on it, one context with hinting
	// and glyph-position rounding off. Never destroyed (libraries keep caches in it).
	struct FFontServices
	{
		FcConfig* Config = nullptr;
		PangoFontMap* FontMap = nullptr;
		PangoContext* Context = nullptr;
		FString Family;

		FFontServices()
		{
			// Our configuration: one font folder and the user's font cache, nothing else.
			const char* Chosen = nullptr;
			// The order of FontFolders is the order of preference, and a path that exists but is
			// not a directory is passed over.
			for (const char* Folder : FontFolders)
			{
				struct stat Info;
				if (stat(Folder, &Info) == 0 && S_ISDIR(Info.st_mode))
				{
					Chosen = Folder;
					break;
				}
			}
			if (Chosen == nullptr)
			{
				UE_LOG(LogSlateFonts, Error, TEXT("No font folder found (fonts-roboto-unhinted is not installed)"));
				// Work goes on after the error with the first path, so Chosen is never null when
				// the configuration text is built from it.
				Chosen = FontFolders[0];
			}
			// The family has to agree with the folder, since no other fonts are configured: the
			// dejavu folder gives "DejaVu Sans", either roboto folder gives "Roboto".
			Family = FString(Chosen).Contains(TEXT("roboto")) ? TEXT("Roboto") : TEXT("DejaVu Sans");
			const std::string Xml = std::string("<?xml version=\"1.0\"?><fontconfig><dir>") + Chosen
				+ "</dir><cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>";
			Config = FcConfigCreate();
			FcConfigParseAndLoadFromMemory(Config, reinterpret_cast<const FcChar8*>(Xml.c_str()), FcTrue);
			// Scans the folders named in the parsed configuration, so it has to come after the
			// parse and before the font map uses the fonts.
			FcConfigBuildFonts(Config);
			// The FreeType kind of map is the one backed by fontconfig, which the
			// PANGO_FC_FONT_MAP cast below depends on.
			FontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
			// Without this the map would use fontconfig's default configuration and pick up the
			// system's fonts.
			pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(FontMap), Config);
			Context = pango_font_map_create_context(FontMap);
			cairo_font_options_t* Options = cairo_font_options_create();
			cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_NONE);
			cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_OFF);
			cairo_font_options_set_antialias(Options, CAIRO_ANTIALIAS_GRAY);
			pango_cairo_context_set_font_options(Context, Options);
			cairo_font_options_destroy(Options);
			// Keeps glyph positions fractional; rounding them to whole pixels would make widths at
			// different scales drift from proportion.
			pango_context_set_round_glyph_positions(Context, FALSE);
		}

		// Turns a font into a Pango description that the caller must free. Weight and slant come
		// from words inside the typeface name, and the first matching weight wins: "BoldItalic"
		// gives bold and italic, "SemiBold" also counts as bold, and a name with none of the words
		// gives normal weight.
		PangoFontDescription* Describe(const FSlateFontInfo& Font, float Scale) const
		{
			PangoFontDescription* Description = pango_font_description_new();
			pango_font_description_set_family(Description, TCHAR_TO_UTF8(*Family));
			const FString Typeface = Font.TypefaceFontName.ToString();
			PangoWeight Weight = PANGO_WEIGHT_NORMAL;
			if (Typeface.Contains(TEXT("Bold"))) Weight = PANGO_WEIGHT_BOLD;
			else if (Typeface.Contains(TEXT("Light"))) Weight = PANGO_WEIGHT_LIGHT;
			else if (Typeface.Contains(TEXT("Medium"))) Weight = PANGO_WEIGHT_MEDIUM;
			pango_font_description_set_weight(Description, Weight);
			pango_font_description_set_style(Description, Typeface.Contains(TEXT("Italic")) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
			// An absolute size is in device units rather than points, with PANGO_SCALE (1024) to
			// the pixel: 16 pixels become 16384.
			pango_font_description_set_absolute_size(Description, double(Font.GetPixelSize(Scale)) * PANGO_SCALE);
			return Description;
		}
	};

	FFontServices& Services()
	{
		static FFontServices* Instance = new FFontServices();
		return *Instance;
	}

	// Undoes both the Pango units and the layout scale: 20480 at Scale 2 is 20 pixels, thus 10
	// unscaled units. Scale must not be zero, which the constructor ensures.
	float FromPango(int Value, float Scale) { return float(Value) / float(PANGO_SCALE) / Scale; }
}

bool FTextLayoutParams::operator==(const FTextLayoutParams& O) const
{
	// Equal counts are what make O.Runs[I] a valid access in the loop.
	if (Runs.Num() != O.Runs.Num()) return false;
	for (int32 I = 0; I < Runs.Num(); ++I)
	{
		const FTextRunStyle& A = Runs[I];
		const FTextRunStyle& B = O.Runs[I];
		if (A.Start != B.Start || A.End != B.End || A.Font != B.Font || A.Color != B.Color || A.bUnderline != B.bUnderline
			|| A.ShapeSize != B.ShapeSize || A.ShapeBaseline != B.ShapeBaseline)
			return false;
	}
	// Case matters because "ag" and "AG" have different glyphs and widths. Numbers are compared
	// exactly, with no tolerance.
	return Text.Equals(O.Text, ESearchCase::CaseSensitive) && Font == O.Font && WrapWidth == O.WrapWidth
		&& JustifyWidth == O.JustifyWidth && Justification == O.Justification && Margin == O.Margin
		&& LineHeightPercentage == O.LineHeightPercentage;
}

struct FSlateTextLayout::FImpl
{
	PangoLayout* Layout = nullptr;
	// Kept after the layout is built, because HitTest steps through its characters.
	std::string Utf8;
	// Byte offset of every UTF-16 index (one more at the end).
	std::vector<int32> Offsets;
	~FImpl()
	{
		if (Layout != nullptr) g_object_unref(Layout);
	}
};

// Any scale that is not positive becomes 1, since later conversions divide by it. The offset table
// must be complete before the runs are applied, as they go through ByteOffset.
FSlateTextLayout::FSlateTextLayout(const FTextLayoutParams& InParams, float InScale)
	: Params(InParams), Scale(InScale > 0.0f ? InScale : 1.0f), Impl(new FImpl())
{
	FFontServices& Fonts = Services();
	// UTF-16 to UTF-8 with a map of offsets; lone surrogates become U+FFFD.
	const FString& Text = Params.Text;
	Impl->Offsets.reserve(Text.Len() + 1);
	for (int32 I = 0; I < Text.Len(); ++I)
	{
		Impl->Offsets.push_back(int32(Impl->Utf8.size()));
		uint32 Code = uint16(Text[I]);
		// A valid pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
		// 0x1F600. Both halves record the same byte offset, so the table keeps one entry per
		// UTF-16 unit and an index in the middle of a pair maps to the character's start.
		if (Code >= 0xD800 && Code < 0xDC00 && I + 1 < Text.Len() && uint16(Text[I + 1]) >= 0xDC00 && uint16(Text[I + 1]) < 0xE000)
		{
			Code = 0x10000 + ((Code - 0xD800) << 10) + (uint16(Text[I + 1]) - 0xDC00);
			Impl->Offsets.push_back(int32(Impl->Utf8.size()));
			++I;
		}
		else if (Code >= 0xD800 && Code < 0xE000)
		{
			Code = 0xFFFD;
		}
		// A NUL would end the text early wherever it is handled as a C string, leaving later
		// offsets beyond the end.
		if (Code == 0) Code = 0xFFFD;
		// Six bytes is the most g_unichar_to_utf8 writes; it adds no terminator, hence the
		// explicit length in the append.
		char Buffer[6];
		const int Length = g_unichar_to_utf8(Code, Buffer);
		Impl->Utf8.append(Buffer, size_t(Length));
	}
	// Lets the end of the text be addressed as an index, and keeps the table from being empty for
	// empty text. For "aé" the table is 0, 1, 3.
	Impl->Offsets.push_back(int32(Impl->Utf8.size()));

	Impl->Layout = pango_layout_new(Fonts.Context);
	pango_layout_set_text(Impl->Layout, Impl->Utf8.data(), int(Impl->Utf8.size()));
	PangoFontDescription* Description = Fonts.Describe(Params.Font, Scale);
	pango_layout_set_font_description(Impl->Layout, Description);
	// The layout made its own copy of the description.
	pango_font_description_free(Description);
	// The wrap width takes precedence, and the justify width counts only when there is none.
	const float Width = Params.WrapWidth > 0.0f ? Params.WrapWidth : Params.JustifyWidth;
	if (Width > 0.0f)
	{
		// Margins come off before scaling because Pango knows nothing of them: width 200 with
		// margins of 10 at Scale 2 gives 180 * 2 * 1024 = 368640.
		pango_layout_set_width(Impl->Layout, int((Width - Params.Margin.Left - Params.Margin.Right) * Scale * PANGO_SCALE));
		// Breaks between words, and inside a word only when it doesn't fit on a line by itself.
		pango_layout_set_wrap(Impl->Layout, PANGO_WRAP_WORD_CHAR);
	}
	if (Params.WrapWidth <= 0.0f && Width > 0.0f)
	{
		// Justified in a width without wrapping: one paragraph line each.
		pango_layout_set_ellipsize(Impl->Layout, PANGO_ELLIPSIZE_NONE);
	}
	pango_layout_set_alignment(Impl->Layout, Params.Justification == ETextJustify::Center ? PANGO_ALIGN_CENTER
			: Params.Justification == ETextJustify::Right                                  ? PANGO_ALIGN_RIGHT
																						   : PANGO_ALIGN_LEFT);
	if (Params.LineHeightPercentage != 1.0f)
	{
		pango_layout_set_line_spacing(Impl->Layout, Params.LineHeightPercentage);
	}
	if (Params.Runs.Num() > 0)
	{
		PangoAttrList* Attributes = pango_attr_list_new();
		for (const FTextRunStyle& Run : Params.Runs)
		{
			const guint Start = guint(ByteOffset(Run.Start));
			const guint End = guint(ByteOffset(Run.End));
			// Pango attributes cover the whole text when created, so each is narrowed to the run's
			// bytes, end excluded. Inserting hands ownership to the list, so attributes are not
			// freed here.
			auto Insert = [&](PangoAttribute* Attribute) {
				Attribute->start_index = Start;
				Attribute->end_index = End;
				pango_attr_list_insert(Attributes, Attribute);
			};
			if (Run.Font.IsSet())
			{
				PangoFontDescription* RunFont = Fonts.Describe(Run.Font.GetValue(), Scale);
				Insert(pango_attr_font_desc_new(RunFont));
				pango_font_description_free(RunFont);
			}
			if (Run.Color.IsSet())
			{
				const FColor C = Run.Color.GetValue().ToFColor(true);
				// Multiplying by 257 spreads 8 bits over Pango's 16 exactly: 0 stays 0 and 255
				// becomes 65535.
				Insert(pango_attr_foreground_new(guint16(C.R * 257), guint16(C.G * 257), guint16(C.B * 257)));
				Insert(pango_attr_foreground_alpha_new(guint16(C.A * 257)));
			}
			if (Run.bUnderline)
			{
				Insert(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
			}
			if (Run.ShapeSize.IsSet())
			{
				const FVector2D Size = Run.ShapeSize.GetValue();
				PangoRectangle Box;
				Box.x = 0;
				Box.width = int(Size.X * Scale * PANGO_SCALE);
				Box.height = int(Size.Y * Scale * PANGO_SCALE);
				// Pango measures y downwards from the baseline, so a box above it has a negative
				// top. Height 16 with ShapeBaseline 4 gives -12: 12 units above the baseline and 4
				// below. GetShapeRect follows the same convention.
				Box.y = int((Run.ShapeBaseline - Size.Y) * Scale * PANGO_SCALE);
				Insert(pango_attr_shape_new(&Box, &Box));
			}
		}
		pango_layout_set_attributes(Impl->Layout, Attributes);
		// The layout holds its own reference by now, so this drops only the local one.
		pango_attr_list_unref(Attributes);
	}
}

FSlateTextLayout::~FSlateTextLayout() = default;

// The pointer stays owned by this object; a caller that needs it for longer must take its own
// reference.
void* FSlateTextLayout::GetNativeLayout() const { return Impl->Layout; }

// Out-of-range indices are clamped: a negative one gives the first byte, one past the end gives
// the end of the text.
int32 FSlateTextLayout::ByteOffset(int32 Index) const
{
	Index = FMath::Clamp(Index, 0, int32(Impl->Offsets.size()) - 1);
	return Impl->Offsets[size_t(Index)];
}

int32 FSlateTextLayout::Utf16Index(int32 Byte) const
{
	// The offsets never decrease, as a binary search requires. The first of equal entries is
	// found, so a surrogate pair yields its first half, and a byte inside a character yields the
	// next index: with offsets 0, 2, 3, byte 1 gives index 1.
	const auto It = std::lower_bound(Impl->Offsets.begin(), Impl->Offsets.end(), Byte);
	return int32(It - Impl->Offsets.begin());
}

FVector2D FSlateTextLayout::GetSize() const
{
	PangoRectangle Logical;
	pango_layout_get_extents(Impl->Layout, nullptr, &Logical);
	float Width = FromPango(Logical.x + Logical.width, Scale);
	if (Params.JustifyWidth > 0.0f && Params.Justification != ETextJustify::Left)
	{
		// Centred or right-aligned text claims the full justify width, or more if the text is
		// wider. Margins are subtracted here because the return adds them back.
		Width = FMath::Max(Width, Params.JustifyWidth - Params.Margin.Left - Params.Margin.Right);
	}
	return FVector2D(Width + Params.Margin.Left + Params.Margin.Right,
		FromPango(Logical.height, Scale) + Params.Margin.Top + Params.Margin.Bottom);
}

TArray<FTextLineInfo> FSlateTextLayout::GetLines() const
{
	TArray<FTextLineInfo> Lines;
	PangoLayoutIter* Iter = pango_layout_get_iter(Impl->Layout);
	// Even empty text has one line in Pango, so the body can run before the first advance.
	do
	{
		PangoLayoutLine* Line = pango_layout_iter_get_line_readonly(Iter);
		PangoRectangle Logical;
		pango_layout_iter_get_line_extents(Iter, nullptr, &Logical);
		FTextLineInfo Info;
		Info.Start = Utf16Index(Line->start_index);
		// End is exclusive and leaves out the line break: "a\nb" gives 0 to 1 and 2 to 3.
		Info.End = Utf16Index(Line->start_index + Line->length);
		Info.Rect = FSlateRect(FromPango(Logical.x, Scale) + Params.Margin.Left, FromPango(Logical.y, Scale) + Params.Margin.Top,
			FromPango(Logical.x + Logical.width, Scale) + Params.Margin.Left,
			FromPango(Logical.y + Logical.height, Scale) + Params.Margin.Top);
		Lines.Add(Info);
	} while (pango_layout_iter_next_line(Iter));
	pango_layout_iter_free(Iter);
	return Lines;
}

int32 FSlateTextLayout::HitTest(const FVector2D& LocalPoint) const
{
	int Index = 0;
	int Trailing = 0;
	pango_layout_xy_to_index(Impl->Layout, int((LocalPoint.X - Params.Margin.Left) * Scale * PANGO_SCALE),
		int((LocalPoint.Y - Params.Margin.Top) * Scale * PANGO_SCALE), &Index, &Trailing);
	int32 Result = Utf16Index(Index);
	// Trailing is zero on a character's leading half, otherwise the number of characters to step
	// over to get past the cluster. For "e" plus a combining accent it is 2, so the caret lands
	// after both. The length test prevents a step beyond the end of the text.
	if (Trailing > 0 && Result < Params.Text.Len())
	{
		const gchar* Next = g_utf8_offset_to_pointer(Impl->Utf8.data() + Index, Trailing);
		Result = Utf16Index(int32(Next - Impl->Utf8.data()));
	}
	return Result;
}

TArray<FSlateRect> FSlateTextLayout::GetRangeRects(int32 Start, int32 End) const
{
	TArray<FSlateRect> Rects;
	if (End <= Start)
	{
		return Rects;
	}
	const int32 StartByte = ByteOffset(Start);
	const int32 EndByte = ByteOffset(End);
	PangoLayoutIter* Iter = pango_layout_get_iter(Impl->Layout);
	do
	{
		PangoLayoutLine* Line = pango_layout_iter_get_line_readonly(Iter);
		const int32 LineStart = Line->start_index;
		const int32 LineEnd = Line->start_index + Line->length;
		const int32 From = FMath::Max(StartByte, LineStart);
		const int32 To = FMath::Min(EndByte, LineEnd);
		// Skips lines that the range doesn't touch, including empty ones.
		if (From < To)
		{
			PangoRectangle Logical;
			pango_layout_iter_get_line_extents(Iter, nullptr, &Logical);
			int* Ranges = nullptr;
			int RangeCount = 0;
			// One logical range can be several visual pieces where text directions mix, so a line
			// may yield more than one rectangle. The values are start and end pairs relative to
			// the layout, so the line's own x must not be added.
			pango_layout_line_get_x_ranges(Line, From, To, &Ranges, &RangeCount);
			for (int R = 0; R < RangeCount; ++R)
			{
				Rects.Add(FSlateRect(FromPango(Ranges[R * 2], Scale) + Params.Margin.Left, FromPango(Logical.y, Scale) + Params.Margin.Top,
					FromPango(Ranges[R * 2 + 1], Scale) + Params.Margin.Left,
					FromPango(Logical.y + Logical.height, Scale) + Params.Margin.Top));
			}
			// Pango allocates the array for each call and leaves it to the caller to free.
			g_free(Ranges);
		}
	} while (pango_layout_iter_next_line(Iter));
	pango_layout_iter_free(Iter);
	return Rects;
}

FSlateRect FSlateTextLayout::GetCaretRect(int32 Index) const
{
	PangoRectangle Strong;
	// The strong position is where text of the layout's base direction would be inserted; the weak
	// one is not requested.
	pango_layout_get_cursor_pos(Impl->Layout, ByteOffset(Index), &Strong, nullptr);
	const float X = FromPango(Strong.x, Scale) + Params.Margin.Left;
	const float Y = FromPango(Strong.y, Scale) + Params.Margin.Top;
	// The width is one pixel after scaling, so 0.5 units at Scale 2.
	return FSlateRect(X, Y, X + 1.0f / Scale, Y + FromPango(Strong.height, Scale));
}

FVector2D FSlateFontMeasure::Measure(const FString& Text, const FSlateFontInfo& Font, float Scale)
{
	FTextLayoutParams Params;
	Params.Text = Text;
	Params.Font = Font;
	return FSlateTextLayout(Params, Scale).GetSize();
}

float FSlateFontMeasure::GetMaxCharacterHeight(const FSlateFontInfo& Font, float Scale)
{
	// GetSize reads logical extents, so this is a line's height, not the ink height of these two
	// letters.
	return float(Measure(TEXT("Ag"), Font, Scale).Y);
}

// Describes the font just as a layout does, but at scale 1, and asks the font map which file it
// resolves to. The result is empty if no font loads or its pattern names no file.
FString FSlateFontMeasure::GetFontFile(const FSlateFontInfo& Font)
{
	FFontServices& Fonts = Services();
	PangoFontDescription* Description = Fonts.Describe(Font, 1.0f);
	PangoFont* Loaded = pango_font_map_load_font(Fonts.FontMap, Fonts.Context, Description);
	pango_font_description_free(Description);
	FString Result;
	if (Loaded != nullptr)
	{
		FcPattern* Pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(Loaded));
		FcChar8* File = nullptr;
		if (Pattern != nullptr && FcPatternGetString(Pattern, FC_FILE, 0, &File) == FcResultMatch)
		{
			// The string belongs to the font's pattern, so it is copied before the font is
			// released.
			Result = FString(reinterpret_cast<const char*>(File));
		}
		g_object_unref(Loaded);
	}
	return Result;
}

FSlateRect FSlateTextLayout::GetShapeRect(int32 Index, const FVector2D& ShapeSize, float ShapeBaseline) const
{
	PangoRectangle Position;
	pango_layout_index_to_pos(Impl->Layout, ByteOffset(Index), &Position);
	int Line = 0;
	int X = 0;
	pango_layout_index_to_line_x(Impl->Layout, ByteOffset(Index), FALSE, &Line, &X);
	PangoLayoutIter* Iter = pango_layout_get_iter(Impl->Layout);
	for (int I = 0; I < Line && pango_layout_iter_next_line(Iter); ++I)
	{
	}
	const float Baseline = FromPango(pango_layout_iter_get_baseline(Iter), Scale) + Params.Margin.Top;
	pango_layout_iter_free(Iter);
	const float Left = FromPango(Position.x, Scale) + Params.Margin.Left;
	// Mirrors the box reserved in the constructor: baseline 20, ShapeBaseline 4 and height 16 give
	// a bottom of 24 and a top of 8.
	const float Bottom = Baseline + ShapeBaseline;
	return FSlateRect(Left, Bottom - float(ShapeSize.Y), Left + float(ShapeSize.X), Bottom);
}
