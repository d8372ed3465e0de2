// The log window, the spline widget and the rich-text block.
//
// The landscape log window over 100,000 logged entries, auto refresh and scroll to bottom
// on, 100 new entries a second. A frame ticks, lays out, paints and renders the window
// into a 1920x1080 image. Counters: the median frame and the reload frame (all entries
// reloaded and re-filtered, once a second) in milliseconds, and, at 10,000 entries, how
// much longer a reload takes when the list makes a row for every item (measured in the
// same run) than with the list that makes rows only for the items in view.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <vector>

#include "BLoggerSystem.h"
#include "Framework/Application/SlateApplication.h"
#include "LogWidget.h"
#include "Misc/Clock.h"
#include "Rendering/SlateRenderer.h"
#include "SplineWidget.h"
#include "UObject/UObjectGlobals.h"
#include "Brushes/SlateBorderBrush.h"
#include "Brushes/SlateImageBrush.h"
#include "Brushes/SlateNoResource.h"
#include "Styling/SlateStyle.h"
#include "Widgets/Layout/SBoxPanel.h"
#include "Widgets/Text/SRichTextBlock.h"

namespace
{
	using FClock = std::chrono::steady_clock;

	double Milliseconds(FClock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

	double Median(std::vector<double> V)
	{
		std::sort(V.begin(), V.end());
		return V.empty() ? 0.0 : V[V.size() / 2];
	}

	const TCHAR* const Categories[] = {TEXT("Game"), TEXT("Network"), TEXT("Audio"), TEXT("Physics"), TEXT("Locale")};
	const EVerbosity Verbosities[] = {EVerbosity::Info, EVerbosity::Warning, EVerbosity::Error, EVerbosity::Debug, EVerbosity::Verbose};

	void AddEntries(int32 Count, int32& Serial, double Seconds)
	{
		for (int32 I = 0; I < Count; ++I, ++Serial)
		{
			FLogEntry Entry;
			Entry.LogCategory = Categories[Serial % 5];
			Entry.Verbosity = Verbosities[Serial % 5];
			Entry.Content = FString::Printf(TEXT("Entry %d: the rider holds %d W at %d rpm"), Serial, 150 + Serial % 200, 80 + Serial % 20);
			Entry.TimeStamp = FTimespan::FromSeconds(Seconds);
			UBLoggerSystem::AddEntry(Entry, false);
		}
	}

	struct FScene
	{
		FScopedTestClock Clock;
		TSharedPtr<SWindow> Window;
		TSharedPtr<SLogWidgetSwitcher> Switcher;
		int32 Serial = 0;

		explicit FScene(int32 Entries)
		{
			ProcessNewlyLoadedUObjects();
			UBLoggerSystem::ClearLog();
			AddEntries(Entries, Serial, 0.0);
			FSlateApplication::Create();
			Switcher = SNew(SLogWidgetSwitcher).bPortrait(false);
			Window = SNew(SWindow).ClientSize(FVector2D(1920, 1080))[Switcher.ToSharedRef()];
			FSlateApplication::Get().AddWindow(Window.ToSharedRef());
			FSlateApplication::Get().Tick();
			FSlateApplication::Get().Tick();
		}
		~FScene()
		{
			Switcher.Reset();
			Window.Reset();
			FSlateApplication::Shutdown();
			UBLoggerSystem::ClearLog();
		}
	};

	void BM_LogWindowFrames(benchmark::State& State)
	{
		FScene Scene(100000);
		std::vector<double> Frames;
		std::vector<double> Reloads;
		int32 Frame = 0;
		for (auto _ : State)
		{
			// 60 frames a second; the logger gets 100 entries over each second.
			Scene.Clock.AdvanceSeconds(1.0 / 60.0);
			const int32 Due = (Frame + 1) * 100 / 60 - Frame * 100 / 60;
			AddEntries(Due, Scene.Serial, Frame / 60.0);
			const int32 Loaded = Scene.Switcher->GetLogWidget(false)->TotalEntries;
			const FClock::time_point Start = FClock::now();
			FSlateApplication::Get().Tick();
			const double Ms = Milliseconds(FClock::now() - Start);
			(Scene.Switcher->GetLogWidget(false)->TotalEntries != Loaded ? Reloads : Frames).push_back(Ms);
			++Frame;
		}
		State.counters["median_frame_ms"] = Median(Frames);
		State.counters["reload_frame_ms"] = Median(Reloads);
	}
	BENCHMARK(BM_LogWindowFrames)->Iterations(240)->Unit(benchmark::kMillisecond);

	// A list that makes a row (the log window's own row widget) for every item.
	class SEveryRowList : public STableViewBase
	{
	public:
		SLATE_BEGIN_ARGS(SEveryRowList) {}
		SLATE_END_ARGS()
		void Construct(const FArguments&, const TArray<TSharedPtr<FLogEntry>>* InItems, TSharedPtr<SHeaderRow> Header)
		{
			Items = InItems;
			ConstructBase(Header, 24.0f);
		}
		// Every row is made again, as a list without virtualisation does on a refresh.
		void Rebuild()
		{
			Rows.Reset();
			for (const TSharedPtr<FLogEntry>& Item : *Items)
			{
				TSharedRef<SLogEntriesListViewRow> Row = SNew(SLogEntriesListViewRow, StaticCastSharedRef<STableViewBase>(AsShared())).Entry(Item);
				Row->SlatePrepass(1.5f);
				Rows.Add(Row);
			}
		}
		int32 GetNumItems() const override { return Items->Num(); }
		bool IsIndexSelected(int32) const override { return false; }
		void OnIndexClicked(int32, const FModifierKeysState&) override {}

	protected:
		TSharedRef<SWidget> GetRowForIndex(int32 Index) override { return Rows[Index]; }
		void ReleaseRowsNotIn(const TArray<int32>&) override {}
		void DropAllRows() override {}

	private:
		const TArray<TSharedPtr<FLogEntry>>* Items = nullptr;
		TArray<TSharedRef<SWidget>> Rows;
	};

	void BM_ReloadAgainstEveryRow(benchmark::State& State)
	{
		FScene Scene(10000);
		TSharedPtr<SLogWidget> Window = Scene.Switcher->GetLogWidget(false);
		TSharedRef<SEveryRowList> Everything = SNew(SEveryRowList, &Window->FilteredEntries, Window->HeaderRow);
		double Ours = 0.0;
		double Every = 0.0;
		for (auto _ : State)
		{
			AddEntries(1, Scene.Serial, 0.0);
			Scene.Clock.AdvanceSeconds(1.01);
			FClock::time_point Start = FClock::now();
			FSlateApplication::Get().Tick();
			Ours += Milliseconds(FClock::now() - Start);
			Start = FClock::now();
			Everything->Rebuild();
			Every += Milliseconds(FClock::now() - Start);
		}
		State.counters["reload_ms"] = Ours / State.iterations();
		State.counters["every_row_reload_ms"] = Every / State.iterations();
		State.counters["every_row_ratio"] = Ours > 0.0 ? Every / Ours : 0.0;
	}
	BENCHMARK(BM_ReloadAgainstEveryRow)->Iterations(5)->Unit(benchmark::kMillisecond);
}

// ---- the spline widget ----
namespace
{
	// A closed curve of 1,000 points (a five-lobed ring over most of the image), painted by the
	// spline widget's strip path into a 1920x1080 image each frame: the strip built and then
	// rasterised with the anti-aliasing material. The baseline, measured in the same run, is
	// cairo stroking the same Béziers at the same width into an image of the same size.
	// Counters: both median frames in milliseconds and their ratio (the goal is at most 2).
	void BM_SplineStripFrames(benchmark::State& State)
	{
		ProcessNewlyLoadedUObjects();
		USplineWidget* Widget = NewObject<USplineWidget>();
		Widget->AddToRoot();
		Widget->RemoveAllSplinePoint(false);
		constexpr int32 Points = 1000;
		const double Step = 2.0 * UE_DOUBLE_PI / Points;
		for (int32 I = 0; I < Points; ++I)
		{
			const double T = I * Step;
			const double Radius = 380.0 + 90.0 * std::sin(5.0 * T);
			const double DRadius = 450.0 * std::cos(5.0 * T);
			const FVector2D P(960.0 + Radius * std::cos(T), 540.0 + Radius * std::sin(T));
			const FVector2D D(DRadius * std::cos(T) - Radius * std::sin(T), DRadius * std::sin(T) + Radius * std::cos(T));
			Widget->AddSplinePoint(FUMGSplinePoint(P, D * Step), false);
		}
		Widget->SplineInfo.bClosedLoop = true;
		Widget->SplineInfo.Thickness = 4.0f;
		const TSharedRef<SWidget> Spline = Widget->TakeWidget();
		const FGeometry Geometry(FVector2D(1920, 1080), 1.0f, FVector2D::ZeroVector);

		FSlateWindowElementList List;
		FHittestGrid Grid;
		FPaintArgs Args;
		Args.Grid = &Grid;
		FSlateImage Image;
		cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
		std::vector<double> Strip, Cairo;
		for (auto _ : State)
		{
			FClock::time_point Start = FClock::now();
			List.Reset();
			Spline->Paint(Args, Geometry, Geometry.GetLayoutBoundingRect(), List, 0, FWidgetStyle(), true);
			FSlateCairoRenderer::Render(List, 1920, 1080, FLinearColor::Black, Image);
			Strip.push_back(Milliseconds(FClock::now() - Start));

			Start = FClock::now();
			cairo_t* Cr = cairo_create(Surface);
			cairo_set_source_rgba(Cr, 0, 0, 0, 1);
			cairo_paint(Cr);
			cairo_set_source_rgba(Cr, 1, 1, 1, 1);
			cairo_set_line_width(Cr, Widget->SplineInfo.Thickness);
			const TArray<FUMGSplinePoint>& P = Widget->SplineInfo.Points;
			cairo_move_to(Cr, P[0].Location.X, P[0].Location.Y);
			for (int32 I = 0; I < Points; ++I)
			{
				const FUMGSplinePoint& A = P[I];
				const FUMGSplinePoint& B = P[(I + 1) % Points];
				const FVector2D C1 = A.Location + A.Direction / 3.0, C2 = B.Location - B.Direction / 3.0;
				cairo_curve_to(Cr, C1.X, C1.Y, C2.X, C2.Y, B.Location.X, B.Location.Y);
			}
			cairo_close_path(Cr);
			cairo_stroke(Cr);
			cairo_destroy(Cr);
			cairo_surface_flush(Surface);
			Cairo.push_back(Milliseconds(FClock::now() - Start));
		}
		cairo_surface_destroy(Surface);
		State.counters["median_frame_ms"] = Median(Strip);
		State.counters["cairo_frame_ms"] = Median(Cairo);
		State.counters["ratio_to_cairo"] = Median(Cairo) > 0.0 ? Median(Strip) / Median(Cairo) : 0.0;
	}
	BENCHMARK(BM_SplineStripFrames)->Iterations(60)->Unit(benchmark::kMillisecond);

	// 200 runs of markup (20 links, 10 inline images, the rest in three text styles) wrapped
	// at 600 units and painted into an 800x600 image; each frame moves the pointer onto the
	// next link. Hover only changes the underline brush, so the text is laid out once. The
	// baseline, in the same run, makes the block again every frame (layout every frame).
	// Counters: both median frames in milliseconds (the goal is under 2 ms), their ratio, and
	// how many layouts the hovered block made.
	void BM_RichTextHoverFrames(benchmark::State& State)
	{
		FSlateStyleSet Style(FName(TEXT("BenchRichText")));
		const FLinearColor Colors[] = {FLinearColor(1, 0.4f, 0.1f, 1), FLinearColor(0.2f, 0.9f, 0.3f, 1), FLinearColor(0.7f, 0.7f, 0.75f, 1)};
		for (int32 I = 0; I < 3; ++I)
		{
			FTextBlockStyle Text;
			Text.SetFont(FSlateFontInfo(FName(I == 0 ? TEXT("Bold") : TEXT("Regular")), 12.0f)).SetColorAndOpacity(FSlateColor(Colors[I]));
			Style.Set(FName(*FString::Printf(TEXT("S%d"), I)), Text);
		}
		FInlineTextImageStyle Image;
		Image.SetImage(FSlateImageBrush(FName(TEXT("Icon")), FVector2D(16, 16), FSlateColor(FLinearColor(0.9f, 0.1f, 0.2f, 1))));
		Style.Set(FName(TEXT("Icon")), Image);
		FButtonStyle Underline;
		Underline.SetNormal(FSlateNoResource()).SetHovered(FSlateBorderBrush(NAME_None, FMargin(0, 0, 0, 0.1f), FSlateColor(FLinearColor(0.1f, 0.6f, 1, 1))));
		FHyperlinkStyle Link;
		Link.SetUnderlineStyle(Underline);
		Link.TextStyle.SetFont(FSlateFontInfo(FName(TEXT("Regular")), 12.0f)).SetColorAndOpacity(FSlateColor(FLinearColor(0.1f, 0.6f, 1, 1)));
		Style.Set(FName(TEXT("Hyperlink")), Link);
		FString Markup;
		for (int32 I = 0; I < 200; ++I)
		{
			if (I % 10 == 0) Markup += FString::Printf(TEXT("<a id=\"L\" href=\"%d\">link %d</> "), I, I);
			else if (I % 20 == 5) Markup += TEXT("<img src=\"Icon\"/> ");
			else Markup += FString::Printf(TEXT("<S%d>run %d</> and "), I % 3, I);
		}
		FTextBlockStyle Default;
		Default.SetFont(FSlateFontInfo(FName(TEXT("Regular")), 12.0f)).SetColorAndOpacity(FSlateColor(FLinearColor::White));
		auto MakeBlock = [&] {
			SRichTextBlock::FArguments Args;
			Args.Text(FText::FromString(Markup)).TextStyle(Default).DecoratorStyleSet(&Style).WrapTextAt(600.0f);
			Args + SRichTextBlock::ImageDecorator() + SRichTextBlock::HyperlinkDecorator(TEXT("L"), FSlateHyperlinkRun::FOnClick());
			TSharedRef<SRichTextBlock> Block = MakeShared<SRichTextBlock>();
			Block->Construct(Args);
			return Block;
		};
		const FGeometry Geometry(FVector2D(800, 600), 1.0f, FVector2D::ZeroVector);
		FSlateWindowElementList List;
		FHittestGrid Grid;
		FPaintArgs PaintArgs;
		PaintArgs.Grid = &Grid;
		FSlateImage Out;
		auto Frame = [&](const TSharedRef<SRichTextBlock>& Block) {
			List.Reset();
			Block->SlatePrepass(1.0f);
			Block->Paint(PaintArgs, Geometry, Geometry.GetLayoutBoundingRect(), List, 0, FWidgetStyle(), true);
			FSlateCairoRenderer::Render(List, 800, 600, FLinearColor::Black, Out);
		};
		TSharedRef<SRichTextBlock> Hovered = MakeBlock();
		Frame(Hovered);
		TArray<FVector2D> LinkCentres;
		for (int32 Index = 0; Index < Hovered->GetRuns().Num(); ++Index)
		{
			if (Hovered->GetRuns()[Index].Kind != FRichTextRun::EKind::Link || Hovered->GetRunRects(Index).Num() == 0) continue;
			const FSlateRect R = Hovered->GetRunRects(Index)[0];
			LinkCentres.Add(R.GetTopLeft() + R.GetSize() * 0.5);
		}
		const int32 LayoutsBefore = Hovered->GetLayoutCount();
		std::vector<double> HoverFrames, LayoutFrames;
		int32 Next = 0;
		for (auto _ : State)
		{
			const FVector2D At = LinkCentres.Num() > 0 ? LinkCentres[Next++ % LinkCentres.Num()] : FVector2D::ZeroVector;
			const FPointerEvent Move(0, At, At, {}, EKeys::Invalid, 0.0f, FModifierKeysState());
			FClock::time_point Start = FClock::now();
			Hovered->OnMouseMove(Geometry, Move);
			Frame(Hovered);
			HoverFrames.push_back(Milliseconds(FClock::now() - Start));

			Start = FClock::now();
			TSharedRef<SRichTextBlock> Fresh = MakeBlock();
			Fresh->OnMouseMove(Geometry, Move);
			Frame(Fresh);
			LayoutFrames.push_back(Milliseconds(FClock::now() - Start));
		}
		State.counters["median_frame_ms"] = Median(HoverFrames);
		State.counters["layout_every_frame_ms"] = Median(LayoutFrames);
		State.counters["ratio_to_layout_every_frame"] = Median(LayoutFrames) > 0.0 ? Median(HoverFrames) / Median(LayoutFrames) : 0.0;
		State.counters["layouts_while_hovering"] = double(Hovered->GetLayoutCount() - LayoutsBefore);
		State.counters["links"] = double(LinkCentres.Num());
	}
	BENCHMARK(BM_RichTextHoverFrames)->Iterations(120)->Unit(benchmark::kMillisecond);
}
