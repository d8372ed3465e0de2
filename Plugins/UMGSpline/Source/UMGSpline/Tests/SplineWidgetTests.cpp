/*
 * Drives the spline widget from its defaults through edits, queries and coordinate spaces down to
 * painted pixels. Curve tests call the widget and compare with hand-computed values or with the
 * local Hermite functions. Paint tests build an SWSpline, directly or through TakeWidget, collect
 * its draw elements with Paint and, where pixels matter, rasterise them with Render. Both drawing
 * paths are covered: the vertex strip when BuildCustomVerts is true and one spline element per
 * segment when it is false. The coordinate-space test changes global application state and puts it
 * back at its end.
 */
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "GameWindow.h"
#include "Materials/MaterialInterface.h"
#include "Rendering/SlateRenderer.h"
#include "SplineWidget.h"
#include "SplineWidget/SWSpline.h"
#include "UObject/UObjectIterator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{
	// The same opaque black that Render clears to, so a pixel that differs from it has been
	// painted.
	const FColor Background(0, 0, 0, 255);

	// The Hermite segment's point and derivative, written out here from the basis functions.
	FVector2D Hermite(const FVector2D& P0, const FVector2D& T0, const FVector2D& P1, const FVector2D& T1, double T)
	{
		const double T2 = T * T, T3 = T2 * T;
		// At T = 0.5 the weights are 0.5 and 0.5 for the points, 0.125 for T0 and -0.125 for T1.
		return P0 * (2 * T3 - 3 * T2 + 1) + T0 * (T3 - 2 * T2 + T) + P1 * (-2 * T3 + 3 * T2) + T1 * (T3 - T2);
	}
	FVector2D HermiteDerivative(const FVector2D& P0, const FVector2D& T0, const FVector2D& P1, const FVector2D& T1, double T)
	{
		const double T2 = T * T;
		return P0 * (6 * T2 - 6 * T) + T0 * (3 * T2 - 4 * T + 1) + P1 * (-6 * T2 + 6 * T) + T1 * (3 * T2 - 2 * T);
	}

	// Keeps the draw elements together with the layer number that the paint call returned.
	struct FPainted
	{
		FSlateWindowElementList List;
		int32 Returned = 0;
	};

	FPainted Paint(const TSharedRef<SWSpline>& Spline, const FGeometry& Geometry, int32 Layer = 10, bool bParentEnabled = true)
	{
		FPainted Out;
		FHittestGrid Grid;
		FPaintArgs Args;
		// Args only points to the grid, so both stay on this stack frame until Paint has returned.
		Args.Grid = &Grid;
		Out.Returned = Spline->Paint(Args, Geometry, Geometry.GetLayoutBoundingRect(), Out.List, Layer, FWidgetStyle(), bParentEnabled);
		return Out;
	}

	FSlateImage Render(const FSlateWindowElementList& List, int32 Size = 600)
	{
		FSlateImage Image;
		// The default of 600 pixels holds the largest curve drawn here: at scale 2 with an offset
		// of 40 it ends at 40 + 200 * 2 = 440.
		FSlateCairoRenderer::Render(List, Size, Size, FLinearColor::Black, Image);
		return Image;
	}

	struct FSplineWidgetTest : ::testing::Test
	{
		// Registers the reflected classes before a test body creates objects or looks up functions
		// and enum names.
		void SetUp() override { ProcessNewlyLoadedUObjects(); }
	};
}

TEST_F(FSplineWidgetTest, ANewWidgetHasTwoPointsTheMaterialAndItsReflection)
{
	USplineWidget* Widget = NewObject<USplineWidget>();
	ASSERT_EQ(Widget->GetNumberOfSplinePoints(), 2);
	EXPECT_EQ(Widget->SplineInfo.Points[1].Location, FVector2D(200, 200));
	EXPECT_EQ(Widget->SplineInfo.Points[1].Direction, FVector2D(200, 0));
	UMaterialInterface* Material = Widget->GetSplineMaterial();
	ASSERT_NE(Material, nullptr);
	EXPECT_EQ(Material->GetName(), TEXT("M_Spline_AntiAliasing"));
	EXPECT_EQ(GetDefault<USplineWidget>()->GetSplineMaterial(), Material) << "the class default loads the same asset";
	// The material belongs to the strip path, so the getter answers null once that path is
	// switched off, although the brush was not changed.
	Widget->SplineInfo.BuildCustomVerts = false;
	EXPECT_EQ(Widget->GetSplineMaterial(), nullptr);
	// A plain structure has no points and no material.
	EXPECT_EQ(FUMGSplineInfo().Points.Num(), 0);
	EXPECT_EQ(FUMGSplineInfo().CustomVertsBrush.GetResourceObject(), nullptr);

	UClass* Class = USplineWidget::StaticClass();
	EXPECT_EQ(Class->GetName(), TEXT("SplineWidget"));
	int32 Callable = 0;
	for (TFieldIterator<UFunction> It(Class); It; ++It)
	{
		Callable += (It->FunctionFlags & FUNC_BlueprintCallable) != 0 ? 1 : 0;
	}
	// Equals the header's methods from AddSplinePoint to GetDistanceAlongSplineAtSplineInputKey: 6
	// that edit or rebuild, 8 for the count, length and styling, and 13 that query the curve. A
	// new callable method changes this number.
	EXPECT_EQ(Callable, 27);
	UFunction* Get = Class->FindFunctionByName(FName(TEXT("GetSplineLength")));
	ASSERT_NE(Get, nullptr);
	EXPECT_NE(Get->FunctionFlags & FUNC_BlueprintPure, 0u);
	EXPECT_EQ(StaticEnum<EUMGSplineCoordinateSpace::Type>()->GetNameByValue(2).ToString(), TEXT("EUMGSplineCoordinateSpace::Screen"));
	EXPECT_EQ(StaticEnum<EUMGSplineType>()->GetNameByValue(0).ToString(), TEXT("EUMGSplineType::Linear"));
}

TEST_F(FSplineWidgetTest, EditsQueriesAndTheRebuildOfTheSlateWidget)
{
	USplineWidget* Widget = NewObject<USplineWidget>();
	EXPECT_EQ(Widget->GetSplineLength(), 0.0f) << "no curve before the first build";
	Widget->TakeWidget();
	// Building the Slate widget also built the curve: two open points make one segment, so 1 * 10
	// + 1 rows.
	EXPECT_EQ(Widget->GetSplineCurves().ReparamTable.Points.Num(), 11);
	// Key 1 is the end of the only segment, so this takes the branch that returns the whole length
	// instead of integrating.
	EXPECT_FLOAT_EQ(Widget->GetDistanceAlongSplineAtSplineInputKey(1.0f), Widget->GetSplineLength());

	// The version goes up by one on each rebuild, which shows a rebuild even when the points stay
	// the same.
	const uint32 Version = Widget->GetSplineCurves().Version;
	Widget->AddSplinePointAtIndex(FUMGSplinePoint(FVector2D(5, 5), FVector2D()), 2, true);
	EXPECT_EQ(Widget->GetNumberOfSplinePoints(), 2) << "the index equal to the count inserts nothing";
	EXPECT_EQ(Widget->GetSplineCurves().Version, Version + 1) << "but the curve is rebuilt";
	Widget->AddSplinePointAtIndex(FUMGSplinePoint(FVector2D(5, 5), FVector2D()), 1, false);
	EXPECT_EQ(Widget->SplineInfo.Points[1].Location, FVector2D(5, 5));
	// Index 9 is past the end and -1 is before the start; both edits are ignored, so the count
	// stays at the 3 reached by the insertion.
	Widget->ChangeSplinePointAtIndex(FUMGSplinePoint(FVector2D(7, 7), FVector2D()), 9, false);
	Widget->RemoveSplinePoint(-1, false);
	EXPECT_EQ(Widget->GetNumberOfSplinePoints(), 3);

	// A negative value is refused and the default of 1 stays, while 0 below is stored as given.
	Widget->SetSplineThickness(-1.0f);
	EXPECT_EQ(Widget->GetSplineThickness(), 1.0f);
	Widget->SetSplineThickness(0.0f);
	EXPECT_EQ(Widget->GetSplineThickness(), 0.0f);
	// Null is refused too, so the material set at construction remains.
	Widget->SetSplineMaterial(nullptr);
	EXPECT_NE(Widget->GetSplineMaterial(), nullptr);

	// Linear from (0, 0) to (300, 400): length 500, direction (0.6, 0.8), angle atan2(0.8, 0.6).
	Widget->RemoveAllSplinePoint(false);
	// The tangents are deliberately not along the line: a Linear curve has to ignore them for the
	// length to be exactly 500.
	Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(0, 0), FVector2D(50, -20)), false);
	Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(300, 400), FVector2D(-10, 90)), false);
	Widget->SetSplineType(EUMGSplineType::Linear);
	// The three edits above rebuilt nothing, so this one call has to bring the curve up to date.
	Widget->UpdateSpline();
	EXPECT_FLOAT_EQ(Widget->GetSplineLength(), 500.0f);
	const FVector2D Direction = Widget->GetDirectionAtDistanceAlongSpline(123.0f, EUMGSplineCoordinateSpace::Local);
	EXPECT_NEAR(Direction.X, 0.6, 1e-6);
	EXPECT_NEAR(Direction.Y, 0.8, 1e-6);
	EXPECT_NEAR(Widget->GetRotationAngleAtSplineInputKey(0.5f, EUMGSplineCoordinateSpace::Local), std::atan2(0.8, 0.6) * 180.0 / M_PI, 1e-4);
	// Distance 250 is half of 500, hence the midpoint (150, 200).
	const FVector2D Half = Widget->GetLocationAtDistanceAlongSpline(250.0f, EUMGSplineCoordinateSpace::Local);
	EXPECT_NEAR(Half.X, 150.0, 1e-3);
	EXPECT_NEAR(Half.Y, 200.0, 1e-3);

	// Back to Curve without a rebuild: the queries still follow the straight line.
	Widget->SetSplineType(EUMGSplineType::Curve);
	EXPECT_NEAR(Widget->GetLocationAtSplineInputKey(0.5f, EUMGSplineCoordinateSpace::Local).X, 150.0, 1e-3);
	Widget->UpdateSpline();
	// The tangents count now: X = 0.5 * 300 + 0.125 * 50 - 0.125 * -10 = 157.5, clearly apart from
	// the 150 of the straight line.
	EXPECT_NEAR(Widget->GetLocationAtSplineInputKey(0.5f, EUMGSplineCoordinateSpace::Local).X,
		Hermite(FVector2D(0, 0), FVector2D(50, -20), FVector2D(300, 400), FVector2D(-10, 90), 0.5).X, 1e-3);

	// A zero derivative has angle 0 and direction zero.
	Widget->RemoveAllSplinePoint(false);
	// Two equal points with zero tangents make the derivative zero along the whole segment, so
	// there is nothing to normalise.
	Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(4, 4), FVector2D()), false);
	Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(4, 4), FVector2D()), true);
	EXPECT_EQ(Widget->GetRotationAngleAtSplineInputKey(0.5f, EUMGSplineCoordinateSpace::Local), 0.0f);
	EXPECT_EQ(Widget->GetDirectionAtSplinePoint(0, EUMGSplineCoordinateSpace::Local), FVector2D::ZeroVector);

	Widget->ReleaseSlateResources(true);
	EXPECT_EQ(Widget->GetNumberOfSplinePoints(), 2) << "the points stay with the object";
	EXPECT_EQ(Widget->GetCachedWidget(), nullptr);
}

TEST_F(FSplineWidgetTest, ScreenAndViewportSpacesUnderATranslatedScaledGeometryAndDPI)
{
	// A 1.5 DPI scale for the game window.
	FOffscreenApplication& Platform = static_cast<FOffscreenApplication&>(FPlatformApplication::Get());
	FDisplayMetrics Metrics;
	Platform.GetDisplayMetrics(Metrics);
	const FDisplayMetrics Saved = Metrics;
	// 144 / 96 gives the scale of 1.5 that is asserted below.
	Metrics.MonitorInfo[0].DPI = 144;
	Platform.SetDisplayMetrics(Metrics);
	GEngine = NewObject<UGameEngine>();
	// The window has to exist with the new metrics before the scale is read, so the tick comes
	// after SetDisplayMetrics.
	FGameWindow::Get().Tick(0.0f);
	ASSERT_FLOAT_EQ(FGameWindow::Get().GetWindow()->GetDPIScaleFactor(), 1.5f);

	UWorld* World = UWorld::CreateWorld();
	USplineWidget* Widget = NewObject<USplineWidget>(World);
	// A vertical tangent gives 90 degrees and keeps X at zero, so swapped axes or a leaked offset
	// would show.
	Widget->SplineInfo.Points[1].Direction = FVector2D(0, 200);
	const TSharedRef<SWSpline> Spline = StaticCastSharedRef<SWSpline>(Widget->TakeWidget());
	// Scale 2 and offset (100, 50) take the local point (200, 200) to (200 * 2 + 100, 200 * 2 +
	// 50) = (500, 450).
	const FGeometry Geometry(FVector2D(300, 300), 2.0f, FVector2D(100, 50));
	// Painting stores the geometry that the Screen and Viewport conversions use, so it has to come
	// before those queries.
	Paint(Spline, Geometry);
	ASSERT_EQ(Widget->GetCachedGeometry(), Geometry);

	const FVector2D Origin = FGameWindow::Get().GetViewportOrigin();
	const struct
	{
		EUMGSplineCoordinateSpace::Type Space;
		FVector2D Location, Tangent, Direction;
		float Angle;
	} Cases[] = {
		{EUMGSplineCoordinateSpace::Local, FVector2D(200, 200), FVector2D(0, 200), FVector2D(0, 1), 90.0f},
		{EUMGSplineCoordinateSpace::Screen, FVector2D(500, 450), FVector2D(0, 400), FVector2D(0, 2), 90.0f},
		// Locations in viewport units, vectors as on the screen.
		{EUMGSplineCoordinateSpace::Viewport, (FVector2D(500, 450) - Origin) / 1.5, FVector2D(0, 400), FVector2D(0, 2), 90.0f},
	};
	for (const auto& C : Cases)
	{
		const FVector2D L = Widget->GetLocationAtSplinePoint(1, C.Space);
		EXPECT_NEAR(L.X, C.Location.X, 1e-3) << int32(C.Space);
		EXPECT_NEAR(L.Y, C.Location.Y, 1e-3) << int32(C.Space);
		// Vectors take the scale but not the offset: (0, 200) becomes (0, 400). The unit direction
		// likewise becomes (0, 2).
		EXPECT_EQ(Widget->GetTangentAtSplinePoint(1, C.Space), C.Tangent) << int32(C.Space);
		EXPECT_EQ(Widget->GetDirectionAtSplinePoint(1, C.Space), C.Direction) << int32(C.Space);
		EXPECT_NEAR(Widget->GetRotationAngleAtSplineInputKey(1.0f, C.Space), C.Angle, 1e-4) << int32(C.Space);
	}
	// Without a world the viewport conversion has nothing to convert against.
	USplineWidget* Orphan = NewObject<USplineWidget>();
	Paint(StaticCastSharedRef<SWSpline>(Orphan->TakeWidget()), Geometry);
	EXPECT_EQ(Orphan->GetLocationAtSplinePoint(1, EUMGSplineCoordinateSpace::Viewport), FVector2D::ZeroVector);

	// The window, the Slate application, the metrics and GEngine are global, so they are reset
	// here for the tests that run afterwards.
	FGameWindow::Destroy();
	FSlateApplication::Shutdown();
	Platform.SetDisplayMetrics(Saved);
	GEngine = nullptr;
}

TEST_F(FSplineWidgetTest, StripTopologyAndHalfThickness)
{
	FUMGSplineInfo Info;
	Info.CustomVertsVCoordScale = 2.0f;
	// Both tangents equal the chord (300, 400), so the segment is straight at constant speed and
	// needs just one pair of vertices at each end.
	Info.Points = {FUMGSplinePoint(FVector2D(0, 0), FVector2D(300, 400)), FUMGSplinePoint(FVector2D(300, 400), FVector2D(300, 400))};
	TArray<FSlateVertex> Vertices;
	TArray<uint32> Indices;
	const FGeometry Unit(FVector2D(400, 400), 1.0f, FVector2D(0, 0));
	SWSpline::BuildStrip(Info, Unit, FColor::White, Vertices, Indices);
	ASSERT_EQ(Vertices.Num(), 4);
	// Two triangles share the edge between vertices 1 and 2 and cover the quad between the two
	// pairs.
	EXPECT_EQ(Indices, (TArray<uint32>{1, 0, 2, 1, 2, 3}));
	EXPECT_EQ(Vertices[0].TexCoords[1], 0.0f);
	// The coordinate along the strip grows with arc length: 500 * 0.01 * 2 = 10. The one across it
	// is 1 on even vertices and 0 on odd ones.
	EXPECT_FLOAT_EQ(Vertices[3].TexCoords[1], 500.0f * 0.01f * 2.0f);
	EXPECT_EQ(Vertices[0].TexCoords[0], 1.0f);
	EXPECT_EQ(Vertices[1].TexCoords[0], 0.0f);
	// The + side is along the normal (-0.8, 0.6), the half thickness away.
	const float H = SWSpline::HalfThickness(1.0f, 1.0f);
	EXPECT_NEAR(Vertices[0].Position.X, -0.8f * H, 1e-4);
	EXPECT_NEAR(Vertices[0].Position.Y, 0.6f * H, 1e-4);

	const struct
	{
		// Half the thickness is divided by the scale and a fixed margin is added: 10 / 2 / 2 = 2.5
		// and 1 / 2 / 0.5 = 1. A thickness of 0 still gives 0.5.
		float Thickness, Scale, Expected;
	} Halves[] = {{0.0f, 1.0f, 0.5f + 2.4142137f}, {10.0f, 2.0f, 2.5f + 2.4142137f}, {1.0f, 0.5f, 1.0f + 2.4142137f}};
	for (const auto& C : Halves)
	{
		EXPECT_FLOAT_EQ(SWSpline::HalfThickness(C.Thickness, C.Scale), C.Expected);
	}
	// A zero or broken scale keeps the width finite.
	for (const float Scale : {0.0f, -1.0f, NAN})
	{
		EXPECT_TRUE(std::isfinite(SWSpline::HalfThickness(1.0f, Scale))) << Scale;
	}

	// A closed curve's last pair lies on its first.
	Info.bClosedLoop = true;
	Info.Points = {FUMGSplinePoint(FVector2D(0, 0), FVector2D()), FUMGSplinePoint(FVector2D(100, 0), FVector2D()),
		FUMGSplinePoint(FVector2D(50, 80), FVector2D())};
	Vertices.Reset();
	Indices.Reset();
	SWSpline::BuildStrip(Info, Unit, FColor::White, Vertices, Indices);
	ASSERT_GE(Vertices.Num(), 6);
	// Vertices come in pairs, so Last(1) is the first vertex of the final pair and matches vertex
	// 0; Last() matches vertex 1.
	EXPECT_EQ(Vertices.Last(1).Position, Vertices[0].Position);
	EXPECT_EQ(Vertices.Last().Position, Vertices[1].Position);
	// Each pair after the first adds one quad of six indices: 3 pairs give 2 * 6 = 12.
	EXPECT_EQ(Indices.Num(), (Vertices.Num() / 2 - 1) * 6);
}

TEST_F(FSplineWidgetTest, LayersAndEffectsOfBothPaintPaths)
{
	const struct
	{
		bool bFrame, bStrip, bEnabled;
		// Layers for a paint that starts at 10. The frame takes 11 and pushes the line up by one;
		// -1 marks a case without a frame, where that value is not compared.
		int32 FrameLayer, LineLayer, Returned;
	} Cases[] = {
		{true, true, true, 11, 12, 12},
		{false, true, true, -1, 11, 11},
		// The segments draw one layer up, and that is what the paint answers.
		{true, false, true, 11, 13, 13},
		{false, false, false, -1, 12, 12},
		{true, true, false, 11, 12, 12},
	};
	for (const auto& C : Cases)
	{
		FUMGSplineInfo Info;
		Info.Points = {FUMGSplinePoint(FVector2D(0, 0), FVector2D(200, 0)), FUMGSplinePoint(FVector2D(200, 200), FVector2D(200, 0))};
		Info.BuildCustomVerts = C.bStrip;
		FUMGSplineDebugInfo Debug;
		Debug.bDrawWidgetBoarder = C.bFrame;
		const TSharedRef<SWSpline> Spline = SNew(SWSpline).SplineInfo(Info).SplineDebugInfo(Debug);
		Spline->SetEnabled(C.bEnabled);
		const FPainted P = Paint(Spline, FGeometry(FVector2D(300, 300), 1.0f, FVector2D(0, 0)), 10);
		EXPECT_EQ(P.Returned, C.Returned);
		int32 Frames = 0, Lines = 0;
		for (const FSlateDrawElement& E : P.List.Elements)
		{
			if (E.Type == ESlateDrawElementType::Lines)
			{
				++Frames;
				EXPECT_EQ(E.Layer, C.FrameLayer);
				EXPECT_EQ(E.Effect, C.bEnabled ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect);
				// Five points are what a closed rectangle takes: four corners and the first one
				// again.
				EXPECT_EQ(E.Points.Num(), 5);
			}
			else
			{
				++Lines;
				EXPECT_EQ(E.Layer, C.LineLayer);
				EXPECT_EQ(E.Type, C.bStrip ? ESlateDrawElementType::CustomVerts : ESlateDrawElementType::Spline);
				// The strip is never dimmed.
				EXPECT_EQ(E.Effect, C.bEnabled || C.bStrip ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect);
			}
		}
		EXPECT_EQ(Frames, C.bFrame ? 1 : 0);
		// Two points on an open curve are one segment, so both paths produce a single element.
		EXPECT_EQ(Lines, 1);
	}
}

TEST_F(FSplineWidgetTest, PaintedPixelsFollowTheHermiteCurve)
{
	USplineWidget* Widget = NewObject<USplineWidget>();
	Widget->SplineInfo.Thickness = 2.0f;
	const TSharedRef<SWSpline> Spline = StaticCastSharedRef<SWSpline>(Widget->TakeWidget());
	const FVector2D P0(0, 0), T0(200, 0), P1(200, 200), T1(200, 0);
	for (const bool bStrip : {true, false})
	{
		for (const float Scale : {1.0f, 2.0f})
		{
			// Set between paints without UpdateSpline; the same Slate widget has to pick up the
			// change on its next paint.
			Widget->SplineInfo.BuildCustomVerts = bStrip;
			const FVector2D Offset(40, 40);
			const FSlateImage Image = Render(Paint(Spline, FGeometry(FVector2D(300, 300), Scale, Offset)).List);
			// Samples from 0.05 to about 0.95 stay clear of the two ends of the curve.
			for (double T = 0.05; T < 1.0; T += 0.1)
			{
				const FVector2D On = Offset + Hermite(P0, T0, P1, T1, T) * double(Scale);
				// The derivative turned by 90 degrees, so the samples below leave the curve at a
				// right angle on either side.
				const FVector2D Normal = FVector2D(-HermiteDerivative(P0, T0, P1, T1, T).Y, HermiteDerivative(P0, T0, P1, T1, T).X).GetSafeNormal();
				EXPECT_NE(Image.GetPixel(int32(On.X), int32(On.Y)), Background) << "on the curve at t " << T << " scale " << Scale << " strip " << bStrip;
				for (const double Side : {5.0, -5.0})
				{
					// Side is in local units, so at scale 2 the sample lies 10 pixels from the
					// curve. Paint there would mean the line is too wide or off its path.
					const FVector2D Off = On + Normal * (Side * Scale);
					EXPECT_EQ(Image.GetPixel(int32(Off.X), int32(Off.Y)), Background) << "5 units off at t " << T << " scale " << Scale;
				}
			}
		}
	}
}

TEST_F(FSplineWidgetTest, ASentinelPointLeavesAGapTheStripBridgesStraight)
{
	const float Sentinel = -FLT_MAX;
	FUMGSplineInfo Info;
	Info.SplineType = EUMGSplineType::Linear;
	Info.Thickness = 2.0f;
	// The third point has the sentinel in X only, which is enough to mark it. Of the four
	// segments, the two that touch it can't be drawn, leaving the first and the last.
	Info.Points = {FUMGSplinePoint(FVector2D(20, 100), FVector2D()), FUMGSplinePoint(FVector2D(100, 100), FVector2D()),
		FUMGSplinePoint(FVector2D(Sentinel, 300), FVector2D()), FUMGSplinePoint(FVector2D(200, 200), FVector2D()),
		FUMGSplinePoint(FVector2D(280, 200), FVector2D())};
	Info.CustomVertsBrush.SetResourceObject(NewObject<USplineWidget>()->GetSplineMaterial());
	const FGeometry Geometry(FVector2D(300, 300), 1.0f, FVector2D(0, 0));
	// The middle of the straight line across the gap, (150, 150).
	const FVector2D Bridge = (FVector2D(100, 100) + FVector2D(200, 200)) * 0.5;
	for (const bool bStrip : {true, false})
	{
		Info.BuildCustomVerts = bStrip;
		const FSlateImage Image = Render(Paint(SNew(SWSpline).SplineInfo(Info), Geometry).List, 300);
		// The midpoints of the first and last segments, which both paths have to draw.
		EXPECT_NE(Image.GetPixel(60, 100), Background) << bStrip;
		EXPECT_NE(Image.GetPixel(240, 200), Background) << bStrip;
		// The strip runs straight across the gap; the segments leave it open.
		EXPECT_EQ(Image.GetPixel(int32(Bridge.X), int32(Bridge.Y)) != Background, bStrip);
	}
	// Only the two drawable segments become spline elements.
	Info.BuildCustomVerts = false;
	EXPECT_EQ(Paint(SNew(SWSpline).SplineInfo(Info), Geometry).List.Elements.Num(), 2);
	// A first or last point that is not to be drawn: the strip starts and ends at drawn points.
	for (const int32 Marked : {0, 4})
	{
		// A copy, so Info keeps its marked third point and its segment path for the final check.
		FUMGSplineInfo Ends = Info;
		Ends.BuildCustomVerts = true;
		// The middle point becomes drawable again, so the marked end is the only one to skip.
		Ends.Points[2].Location = FVector2D(150, 150);
		Ends.Points[Marked].Location = FVector2D(Sentinel, Sentinel);
		TArray<FSlateVertex> Vertices;
		TArray<uint32> Indices;
		SWSpline::BuildStrip(Ends, Geometry, FColor::White, Vertices, Indices);
		ASSERT_GT(Vertices.Num(), 4) << Marked;
		for (const FSlateVertex& V : Vertices)
		{
			// Drawable points span 20 to 280, so these bounds leave room for the line's width,
			// while a vertex made from the sentinel falls far outside. A NaN position fails too,
			// as its comparisons are false.
			EXPECT_TRUE(V.Position.X > -10.0f && V.Position.X < 310.0f && V.Position.Y > -10.0f && V.Position.Y < 310.0f)
				<< "marked point " << Marked << " vertex at " << V.Position.X << "," << V.Position.Y;
		}
		// Closing adds a segment between the last and first points, one of which is marked, so the
		// wrap has to skip it as well.
		Ends.bClosedLoop = true;
		Vertices.Reset();
		Indices.Reset();
		SWSpline::BuildStrip(Ends, Geometry, FColor::White, Vertices, Indices);
		for (const FSlateVertex& V : Vertices)
		{
			EXPECT_TRUE(V.Position.X > -10.0f && V.Position.X < 310.0f) << "closed, marked point " << Marked;
		}
	}
	// Content coordinates that are not finite are skipped the same way.
	Info.Points[2].Location = FVector2D(INFINITY, 0);
	// Infinity in the third point rules out the same two middle segments as the sentinel did, so
	// two elements remain.
	EXPECT_EQ(Paint(SNew(SWSpline).SplineInfo(Info), Geometry).List.Elements.Num(), 2);
}
