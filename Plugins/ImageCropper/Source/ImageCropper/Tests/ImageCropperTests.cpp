/*
 * Checks the cropper's layout maths, zoom and pan functions, events, input handlers and reflected
 * names without painting or an application. Tests call SImageCropper's handlers directly with
 * hand-made pointer events and a fixed geometry, then read the resulting zoom and pan from
 * UImageCropperWidget, which holds that state. TakeWidget has to come before GetImageCropper,
 * since it builds the Slate side. Tests about events attach an FEventLog through Listen and
 * compare its text lines, clearing it between steps so that a setup call's events don't count.
 */
#include "CropperTestSupport.h"
#include "ImageCropperWidget/SImageCropper.h"
#include "Math/RandomStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace CropperTest;

namespace
{
	// Runs the reflection registration before a test body, because the tests create their widgets
	// with NewObject.
	struct FCropperTest : ::testing::Test
	{
		void SetUp() override { ProcessNewlyLoadedUObjects(); }

		// The current and the last position are the same point, so the event itself carries no
		// movement. A pan seen in these tests therefore comes from the positions the cropper
		// remembers between calls.
		static FPointerEvent Mouse(const FVector2D& At, FKey Button = EKeys::LeftMouseButton, float Wheel = 0.0f)
		{
			return FPointerEvent(0, At, At, {}, Button, Wheel, FModifierKeysState());
		}
		// The finger number takes the pointer index's place, and the final true marks the event as
		// a touch.
		static FPointerEvent Touch(uint32 Finger, const FVector2D& At)
		{
			return FPointerEvent(Finger, At, At, {}, FKey(), 0.0f, FModifierKeysState(), true);
		}
	};

	// The shorter side, 300, sets the crop circle: at the default ratio of 0.9 its diameter is
	// 270, the number behind most limits below.
	const FVector2D View(400, 300);
	// The widget's place in its window: at (30, 20), scale 1.
	const FGeometry Geometry(View, 1.0f, FVector2D(30, 20));
	// Turns a point in the widget's own units into the window position an event carries: At(200,
	// 150) is (230, 170).
	FVector2D At(double X, double Y) { return Geometry.LocalToAbsolute(FVector2D(X, Y)); }
}

// Follows one 1000 x 500 image through the layout. It is scaled until its shorter side fills the
// 270 circle: 270 / 500 = 0.54, giving 540 x 270. Centred on (200, 150), its corner is at 200 -
// 270 = -70 and 150 - 135 = 15.
TEST_F(FCropperTest, LayoutAndPanLimitsOfAWideImage)
{
	UImageCropperWidget* Widget = NewObject<UImageCropperWidget>();
	EXPECT_FALSE(Widget->ComputeLayout(View).bValid) << "no texture";
	Widget->SourceTexture = MakePlainTexture(1000, 500);

	const FCropLayout Layout = Widget->ComputeLayout(View);
	ASSERT_TRUE(Layout.bValid);
	EXPECT_FLOAT_EQ(Layout.CropDiameter, 270.0f);
	EXPECT_EQ(Layout.Center, FVector2D(200, 150));
	EXPECT_NEAR(Layout.ImageSize.X, 540.0, 1e-3);
	EXPECT_NEAR(Layout.ImageSize.Y, 270.0, 1e-3);
	EXPECT_NEAR(Layout.ImageTopLeft.X, -70.0, 1e-3);
	EXPECT_NEAR(Layout.ImageTopLeft.Y, 15.0, 1e-3);
	// Limits: +-135 across, none up and down.
	const FVector2D Far = Widget->ClampPan(FVector2D(1000, 1000), View, 1.0f);
	// The limit is half of what the image has beyond the circle: (540 - 270) / 2 = 135 across and
	// (270 - 270) / 2 = 0 down.
	EXPECT_NEAR(Far.X, 135.0, 1e-3);
	EXPECT_EQ(Far.Y, 0.0);
	EXPECT_NEAR(Widget->ClampPan(FVector2D(-1000, -3), View, 1.0f).X, -135.0, 1e-3);
	// At zoom 2: 1080 x 540, limits 405 and 135; the override counts only above 0.
	EXPECT_NEAR(Widget->ClampPan(FVector2D(1000, -1000), View, 2.0f).Y, -135.0, 1e-3);
	const FVector2D Pan(500, 500);
	// A pan handed in for a trial layout is clamped as well: 500 becomes (1080 - 270) / 2 = 405.
	const FCropLayout Zoomed = Widget->ComputeLayout(View, 2.0f, &Pan);
	EXPECT_NEAR(Zoomed.ImageSize.X, 1080.0, 1e-3);
	EXPECT_NEAR(Zoomed.Pan.X, 405.0, 1e-3);
	// A zoom of 0 means "use the widget's own", which is still 1, so the width is 540 again.
	EXPECT_NEAR(Widget->ComputeLayout(View, 0.0f).ImageSize.X, 540.0, 1e-3);
	// The ratio is used within 0.1 .. 1; the view must be larger than 1 x 1.
	Widget->CropDiameterRatio = 3.0f;
	EXPECT_FLOAT_EQ(Widget->ComputeLayout(View).CropDiameter, 300.0f);
	Widget->CropDiameterRatio = 0.01f;
	EXPECT_FLOAT_EQ(Widget->ComputeLayout(View).CropDiameter, 30.0f);
	EXPECT_FALSE(Widget->ComputeLayout(FVector2D(1, 300)).bValid);
	// NaN needs its own case: it compares false with everything, so a plain "is it too small" test
	// would let it through.
	EXPECT_FALSE(Widget->ComputeLayout(FVector2D(400, std::numeric_limits<double>::quiet_NaN())).bValid);

	// CreateTransient returns null for a 0 x 0 request, so the texture without a size has to come
	// from NewObject instead.
	Widget->SourceTexture = UTexture2D::CreateTransient(0, 0);
	EXPECT_EQ(Widget->SourceTexture, nullptr);
	Widget->SourceTexture = NewObject<UTexture2D>();
	EXPECT_FALSE(Widget->ComputeLayout(View).bValid) << "a texture without size";
	// With no valid layout there are no limits to clamp to, and the answer is a zero pan rather
	// than the input.
	EXPECT_EQ(Widget->ClampPan(FVector2D(50, 50), View, 2.0f), FVector2D::ZeroVector);
}

// Pins down which events fire and in what order. Once a texture is set, a call broadcasts the
// transform even if nothing moved; the zoom event follows it only when the zoom value really
// changed.
TEST_F(FCropperTest, EventsOfTheFunctions)
{
	UImageCropperWidget* Widget = NewObject<UImageCropperWidget>();
	FEventLog Log;
	Listen(Widget, Log);

	// Without a texture SetZoom changes nothing and fires nothing.
	Widget->SetZoom(3.0f);
	EXPECT_EQ(Widget->GetZoom(), 1.0f);
	EXPECT_TRUE(Log.Events.empty());

	Widget->SetSourceTexture(MakePlainTexture(1024, 1024), false);
	EXPECT_EQ(Log.Events, (std::vector<std::string>{"T 1.000 0.000 0.000"}));

	// Expected is compared as a whole, so a missing, extra or reordered event fails the case.
	struct FCase
	{
		const char* What;
		float Request;
		std::vector<std::string> Expected;
	};
	// The default 512 x 512 view (the widget never painted), MaxZoom 8.
	const FCase Cases[] = {
		{"above the max", 100.0f, {"T 8.000 0.000 0.000", "Z 8.000 1.000"}},
		{"the same again", 8.0f, {"T 8.000 0.000 0.000"}},
		{"below 1", 0.5f, {"T 1.000 0.000 0.000", "Z 1.000 0.000"}},
		{"1 again: the zoom did not change", 0.5f, {"T 1.000 0.000 0.000"}},
		{"NaN asks for nothing", std::numeric_limits<float>::quiet_NaN(), {"T 1.000 0.000 0.000"}},
		{"infinity is the max", std::numeric_limits<float>::infinity(), {"T 8.000 0.000 0.000", "Z 8.000 1.000"}},
		{"minus infinity is 1", -std::numeric_limits<float>::infinity(), {"T 1.000 0.000 0.000", "Z 1.000 0.000"}},
		{"halfway", 4.5f, {"T 4.500 0.000 0.000", "Z 4.500 0.500"}},
	};
	// The cases share one widget and start from the zoom the previous case left, so their order
	// matters: "the same again" proves the missing zoom event only because the case before it
	// ended at 8.
	for (const FCase& Case : Cases)
	{
		Log.Clear();
		Widget->SetZoom(Case.Request);
		EXPECT_EQ(Log.Events, Case.Expected) << Case.What;
	}

	Log.Clear();
	// Normalized zoom runs linearly from 1 to MaxZoom: 1 + 0.25 * (8 - 1) = 2.75.
	Widget->SetZoomNormalized(0.25f);
	EXPECT_EQ(Log.Events, (std::vector<std::string>{"T 2.750 0.000 0.000", "Z 2.750 0.250"}));
	EXPECT_FLOAT_EQ(Widget->GetZoomNormalized(), 0.25f);
	// Requests outside 0 .. 1 are clamped first, so 7 means the maximum.
	Widget->SetZoomNormalized(7.0f);
	EXPECT_EQ(Widget->GetZoom(), 8.0f);

	Log.Clear();
	Widget->ResetView();
	EXPECT_EQ(Log.Events, (std::vector<std::string>{"T 1.000 0.000 0.000", "Z 1.000 0.000"}));
	Log.Clear();
	Widget->ResetView();
	EXPECT_EQ(Log.Events, (std::vector<std::string>{"T 1.000 0.000 0.000"})) << "already at 1";

	// A new texture keeps or resets the view.
	Widget->SetZoom(2.0f);
	Log.Clear();
	// False keeps the zoom of 2, so there is a transform event but no zoom event; the true below
	// drops back to 1 and fires both.
	Widget->SetSourceTexture(MakePlainTexture(64, 64), false);
	EXPECT_EQ(Log.Events, (std::vector<std::string>{"T 2.000 0.000 0.000"}));
	Log.Clear();
	Widget->SetSourceTexture(MakePlainTexture(64, 64), true);
	EXPECT_EQ(Log.Events, (std::vector<std::string>{"T 1.000 0.000 0.000", "Z 1.000 0.000"}));

	// MaxZoom 1: nothing to normalize.
	Widget->MaxZoom = 1.0f;
	// The range MaxZoom - 1 is now 0, so reading the normalized zoom back must give 0 and not the
	// result of a division by zero.
	Widget->SetZoomNormalized(1.0f);
	EXPECT_EQ(Widget->GetZoom(), 1.0f);
	EXPECT_EQ(Widget->GetZoomNormalized(), 0.0f);
}

// Feeds out-of-range and NaN properties to SynchronizeProperties, then drops the Slate widget and
// builds another to show that the view lives in the UObject.
TEST_F(FCropperTest, SynchronizeClampsThePropertiesAndARebuildKeepsTheView)
{
	UImageCropperWidget* Widget = NewObject<UImageCropperWidget>();
	// One row of raw values and what they become: segments within 24 .. 256, MaxZoom at least 1,
	// ratio within 0.1 .. 1 and zoom within 1 .. MaxZoom. In the second row a zoom of 3 ends at 1,
	// because MaxZoom 0.5 has itself been raised to 1. NaN ends at 1 in the three float
	// properties.
	struct FCase
	{
		int32 Segments;
		float MaxZoom, Ratio, Zoom;
		int32 WantSegments;
		float WantMaxZoom, WantRatio, WantZoom;
	};
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	const FCase Cases[] = {
		{10, 8.0f, 0.9f, 3.0f, 24, 8.0f, 0.9f, 3.0f},
		{1000, 0.5f, 2.0f, 3.0f, 256, 1.0f, 1.0f, 1.0f},
		{96, 4.0f, 0.0f, 0.2f, 96, 4.0f, 0.1f, 1.0f},
		{96, NaN, NaN, NaN, 96, 1.0f, 1.0f, 1.0f},
	};
	for (const FCase& Case : Cases)
	{
		Widget->CircleSegments = Case.Segments;
		Widget->MaxZoom = Case.MaxZoom;
		Widget->CropDiameterRatio = Case.Ratio;
		Widget->Zoom = Case.Zoom;
		// Far beyond any limit on purpose. No texture is set yet, and ClampPan gives zero without
		// a valid layout, so clamping at this point would wipe out a stored pan.
		Widget->PanOffset = FVector2D(1e6, -1e6);
		Widget->SynchronizeProperties();
		EXPECT_EQ(Widget->CircleSegments, Case.WantSegments);
		EXPECT_EQ(Widget->MaxZoom, Case.WantMaxZoom);
		EXPECT_EQ(Widget->CropDiameterRatio, Case.WantRatio);
		EXPECT_EQ(Widget->Zoom, Case.WantZoom);
		EXPECT_EQ(Widget->PanOffset, FVector2D(1e6, -1e6)) << "the pan is not clamped here";
	}

	// The last row left MaxZoom at 1, which would hold the SetZoom(3) below at 1.
	Widget->MaxZoom = 8.0f;
	// Resetting the view also discards the huge pan left by the loop.
	Widget->SetSourceTexture(MakePlainTexture(800, 400), true);
	TSharedRef<SWidget> Slate = Widget->TakeWidget();
	EXPECT_EQ(Slate->GetClipping(), EWidgetClipping::ClipToBounds);
	// The desired size stays zero until a prepass computes it.
	EXPECT_EQ(Slate->GetDesiredSize(), FVector2D::ZeroVector);
	Slate->SlatePrepass();
	EXPECT_EQ(Slate->GetDesiredSize(), FVector2D(512, 512));
	Widget->SetZoom(3.0f);
	// The last row also left the ratio at 1, so the circle is 512 wide and the image at zoom 3 is
	// 3072 wide. The limit is 1280, and the 40 is kept whole.
	Widget->PanBy(FVector2D(40, 0), Widget->GetViewSize());
	const FVector2D Pan = Widget->PanOffset;
	Widget->ReleaseSlateResources(true);
	EXPECT_EQ(Widget->GetImageCropper(), nullptr);
	TSharedRef<SWidget> Again = Widget->TakeWidget();
	// Slate still holds the old widget, so its address can't have been reused and differing
	// addresses do mean a new widget.
	EXPECT_NE(&Again.Get(), &Slate.Get());
	EXPECT_EQ(Widget->GetZoom(), 3.0f);
	EXPECT_EQ(Widget->PanOffset, Pan);
}

// Drives the handlers in the order an application would: refusals without a texture, then a drag,
// the wheel and touches. The state carries on from one block to the next, with ResetView between
// them.
TEST_F(FCropperTest, MouseAndTouchRouting)
{
	UImageCropperWidget* Widget = NewObject<UImageCropperWidget>();
	TSharedRef<SWidget> Slate = Widget->TakeWidget();
	SImageCropper& Cropper = *Widget->GetImageCropper();
	FEventLog Log;
	Listen(Widget, Log);

	// Without a texture nothing is handled.
	EXPECT_FALSE(Cropper.OnMouseButtonDown(Geometry, Mouse(At(200, 150))).IsEventHandled());
	EXPECT_FALSE(Cropper.OnMouseWheel(Geometry, Mouse(At(200, 150), FKey(), 1.0f)).IsEventHandled());
	EXPECT_FALSE(Cropper.OnTouchStarted(Geometry, Touch(1, At(200, 150))).IsEventHandled());

	Widget->SetSourceTexture(MakePlainTexture(1000, 500), true);
	// Setting the texture broadcast a transform, which must not count towards the totals checked
	// after the drag.
	Log.Clear();
	EXPECT_FALSE(Cropper.OnMouseButtonDown(Geometry, Mouse(At(200, 150), EKeys::RightMouseButton)).IsEventHandled());
	EXPECT_FALSE(Cropper.IsDragging());
	EXPECT_FALSE(Cropper.OnMouseMove(Geometry, Mouse(At(210, 150))).IsEventHandled()) << "no drag";

	// A left drag pans by the cursor's moves in local units, clamped.
	const FReply Down = Cropper.OnMouseButtonDown(Geometry, Mouse(At(200, 150)));
	EXPECT_TRUE(Down.IsEventHandled());
	// The reply asks for mouse capture, so that moves outside the widget still reach it during the
	// drag.
	EXPECT_EQ(Down.GetMouseCaptor().Get(), &Slate.Get());
	EXPECT_TRUE(Cropper.OnMouseMove(Geometry, Mouse(At(230, 170))).IsEventHandled());
	// The cursor also went down by 20, but the image is exactly as tall as the circle, so nothing
	// is left of that.
	EXPECT_EQ(Widget->PanOffset, FVector2D(30, 0));
	Cropper.OnMouseMove(Geometry, Mouse(At(1000, 170)));
	EXPECT_NEAR(Widget->PanOffset.X, 135.0, 1e-3);
	Cropper.OnMouseMove(Geometry, Mouse(At(std::numeric_limits<double>::quiet_NaN(), 170)));
	EXPECT_NEAR(Widget->PanOffset.X, 135.0, 1e-3) << "a position that is not finite moves nothing";
	Cropper.OnMouseMove(Geometry, Mouse(At(990, 170)));
	// Moving back from 1000 to 990 takes 10 off at once: the overshoot past the limit isn't
	// stored, and the NaN position didn't replace the remembered one, or this difference would be
	// NaN too.
	EXPECT_NEAR(Widget->PanOffset.X, 125.0, 1e-3);
	EXPECT_FALSE(Cropper.OnMouseButtonUp(Geometry, Mouse(At(990, 170), EKeys::RightMouseButton)).IsEventHandled());
	const FReply Up = Cropper.OnMouseButtonUp(Geometry, Mouse(At(990, 170)));
	EXPECT_TRUE(Up.IsEventHandled());
	EXPECT_TRUE(Up.ShouldReleaseMouse());
	// The moves to 230, 1000 and 990 count; the NaN move and the button events broadcast nothing.
	EXPECT_EQ(Log.Count('T'), 3);
	EXPECT_EQ(Log.Count('Z'), 0);
	Cropper.OnMouseButtonDown(Geometry, Mouse(At(200, 150)));
	// Losing the capture has to end the drag, since the button-up may then go elsewhere.
	Cropper.OnMouseCaptureLost(FCaptureLostEvent(0, 0));
	EXPECT_FALSE(Cropper.IsDragging());

	// The wheel: 0 and non-finite deltas are no notch; -1 divides by the step.
	Widget->ResetView();
	EXPECT_FALSE(Cropper.OnMouseWheel(Geometry, Mouse(At(200, 150), FKey(), 0.0f)).IsEventHandled());
	EXPECT_FALSE(Cropper.OnMouseWheel(Geometry, Mouse(At(200, 150), FKey(), std::numeric_limits<float>::quiet_NaN())).IsEventHandled());
	EXPECT_TRUE(Cropper.OnMouseWheel(Geometry, Mouse(At(200, 150), FKey(), 2.0f)).IsEventHandled());
	// The delta is an exponent of the step, so two notches in one event equal two single ones.
	EXPECT_NEAR(Widget->Zoom, 1.15 * 1.15, 1e-5);
	Cropper.OnMouseWheel(Geometry, Mouse(At(200, 150), FKey(), -1.0f));
	EXPECT_NEAR(Widget->Zoom, 1.15, 1e-5);
	EXPECT_FALSE(Cropper.OnMouseWheel(Geometry, Mouse(At(200, 150), FKey(), std::numeric_limits<float>::infinity())).IsEventHandled());
	Cropper.OnMouseWheel(Geometry, Mouse(At(200, 150), FKey(), 100.0f));
	EXPECT_EQ(Widget->Zoom, 8.0f) << "a long turn stops at the max";
	// A position that is not finite zooms about the centre.
	Cropper.OnMouseWheel(Geometry, Mouse(At(std::numeric_limits<double>::infinity(), 0), FKey(), -3.0f));
	EXPECT_TRUE(std::isfinite(Widget->PanOffset.X) && std::isfinite(Widget->PanOffset.Y));
	EXPECT_NEAR(Widget->Zoom, 8.0 / (1.15 * 1.15 * 1.15), 1e-4);
	Widget->MouseWheelZoomStep = 1.0f;
	const float Before = Widget->Zoom;
	Cropper.OnMouseWheel(Geometry, Mouse(At(200, 150), FKey(), -1.0f));
	EXPECT_NEAR(Widget->Zoom, Before / 1.01f, 1e-4) << "the step is at least 1.01";

	// One finger pans; two pinch about their midpoint; a third changes nothing but still fires.
	Widget->ResetView();
	Widget->MouseWheelZoomStep = 1.15f;
	EXPECT_FALSE(Cropper.OnTouchMoved(Geometry, Touch(1, At(200, 150))).IsEventHandled()) << "a finger never started";
	EXPECT_TRUE(Cropper.OnTouchStarted(Geometry, Touch(1, At(150, 150))).IsEventHandled());
	Cropper.OnTouchMoved(Geometry, Touch(1, At(160, 150)));
	EXPECT_EQ(Widget->PanOffset, FVector2D(10, 0));
	Cropper.OnTouchStarted(Geometry, Touch(2, At(250, 150)));
	Cropper.OnTouchStarted(Geometry, Touch(7, At(50, 50)));
	EXPECT_EQ(Cropper.GetActiveTouchCount(), 3);
	Log.Clear();
	Cropper.OnTouchMoved(Geometry, Touch(7, At(80, 90)));
	// Finger 7 isn't one of the pinching pair, so its move leaves the numbers alone, yet the
	// transform is broadcast twice. The zoom stays 1, hence no Z line.
	EXPECT_EQ(Log.Events, (std::vector<std::string>{"T 1.000 10.000 0.000", "T 1.000 10.000 0.000"}));
	// Fingers 1 and 2 spread from 90 to 180 apart about (205, 150): zoom 2.
	Cropper.OnTouchMoved(Geometry, Touch(2, At(340, 150)));
	EXPECT_NEAR(Widget->Zoom, 2.0, 1e-5);
	EXPECT_TRUE(Cropper.OnTouchEnded(Geometry, Touch(2, At(340, 150))).IsEventHandled());
	EXPECT_TRUE(Cropper.OnTouchEnded(Geometry, Touch(9, At(340, 150))).IsEventHandled()) << "always handled";
	// Ending the unknown finger 9 removed nothing: fingers 1 and 7 remain.
	EXPECT_EQ(Cropper.GetActiveTouchCount(), 2);
}

// Any mix of input keeps the zoom in range, the pan finite and the crop square covered; a
// zoom whose pan was not clamped keeps the image point under its focus where it was.
TEST_F(FCropperTest, SeededRandomInputKeepsTheInvariants)
{
	// The fixed seed replays the same sequence, so the step number in a failure message leads back
	// to the same input.
	FRandomStream Random(2417);
	UImageCropperWidget* Widget = NewObject<UImageCropperWidget>();
	Widget->TakeWidget();
	SImageCropper& Cropper = *Widget->GetImageCropper();
	// SetZoom takes no view size, unlike ZoomAt. Giving the unpainted widget the same 400 x 300 as
	// Geometry makes all the steps clamp against the same limits.
	Widget->PreviewDesiredSize = View;
	Widget->SetSourceTexture(MakePlainTexture(640, 360), true);
	// Six values, drawn below by RandRange(0, 5), which includes both ends; a change in their
	// number must be made in both draws.
	const float Odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
		-std::numeric_limits<float>::infinity(), 0.0f, -5.0f, 1e30f};
	// Reaches 100 units past the view on all four sides, so input outside the widget is covered
	// too.
	auto Point = [&Random] { return At(Random.FRandRange(-100.0f, 500.0f), Random.FRandRange(-100.0f, 400.0f)); };

	int32 FixedChecks = 0;
	for (int32 Step = 0; Step < 3000; ++Step)
	{
		const int32 Kind = Random.RandRange(0, 4);
		if (Kind == 0)
		{
			Cropper.OnMouseButtonDown(Geometry, Mouse(Point()));
			for (int32 I = Random.RandRange(1, 4); I > 0; --I) Cropper.OnMouseMove(Geometry, Mouse(Point()));
			Cropper.OnMouseButtonUp(Geometry, Mouse(Point()));
		}
		else if (Kind == 1)
		{
			const float Delta = Random.RandRange(0, 9) == 0 ? Odd[Random.RandRange(0, 5)] : Random.FRandRange(-4.0f, 4.0f);
			Cropper.OnMouseWheel(Geometry, Mouse(Point(), FKey(), Delta));
		}
		else if (Kind == 2)
		{
			// B is A plus 1 to 3, so the two fingers never share a number. Both are lifted at the
			// end, leaving no touch for the next step.
			const uint32 A = uint32(Random.RandRange(0, 3)), B = A + 1 + uint32(Random.RandRange(0, 2));
			Cropper.OnTouchStarted(Geometry, Touch(A, Point()));
			Cropper.OnTouchStarted(Geometry, Touch(B, Point()));
			for (int32 I = Random.RandRange(1, 4); I > 0; --I) Cropper.OnTouchMoved(Geometry, Touch(Random.RandRange(0, 1) == 0 ? A : B, Point()));
			Cropper.OnTouchEnded(Geometry, Touch(A, Point()));
			Cropper.OnTouchEnded(Geometry, Touch(B, Point()));
		}
		else if (Kind == 3)
		{
			Widget->SetZoom(Random.RandRange(0, 9) == 0 ? Odd[Random.RandRange(0, 5)] : Random.FRandRange(0.0f, 12.0f));
		}
		else
		{
			// A zoom about a focus inside the view, checked against the image point under it.
			const FVector2D Focus(Random.FRandRange(0.0f, 400.0f), Random.FRandRange(0.0f, 300.0f));
			const FCropLayout Old = Widget->ComputeLayout(View);
			// The focus as a fraction of the image's size. The fraction doesn't depend on zoom or
			// pan, so after the zoom it must land on the focus again.
			const FVector2D U = (Focus - Old.ImageTopLeft) / Old.ImageSize;
			Widget->ZoomAt(Random.FRandRange(0.5f, 10.0f), Focus, View);
			const FCropLayout New = Widget->ComputeLayout(View);
			const double LimitX = (New.ImageSize.X - New.CropDiameter) * 0.5, LimitY = (New.ImageSize.Y - New.CropDiameter) * 0.5;
			// A pan at its limit may have been clamped, which moves the point under the focus, so
			// only pans clearly inside both limits are checked. At zoom 1 the vertical limit is 0
			// and the check is skipped.
			if (std::abs(New.Pan.X) < LimitX - 1e-3 && std::abs(New.Pan.Y) < LimitY - 1e-3)
			{
				const FVector2D Under = New.ImageTopLeft + U * New.ImageSize;
				EXPECT_NEAR(Under.X, Focus.X, 1e-2) << "step " << Step;
				EXPECT_NEAR(Under.Y, Focus.Y, 1e-2) << "step " << Step;
				++FixedChecks;
			}
		}

		ASSERT_GE(Widget->Zoom, 1.0f) << "step " << Step;
		ASSERT_LE(Widget->Zoom, 8.0f) << "step " << Step;
		ASSERT_TRUE(std::isfinite(Widget->PanOffset.X) && std::isfinite(Widget->PanOffset.Y)) << "step " << Step;
		const FCropLayout L = Widget->ComputeLayout(View);
		const double R = L.CropDiameter * 0.5;
		// R is half the crop square's side; these four lines require the image to reach past all
		// its edges, with 1e-3 for rounding.
		ASSERT_LE(L.ImageTopLeft.X, L.Center.X - R + 1e-3) << "step " << Step;
		ASSERT_LE(L.ImageTopLeft.Y, L.Center.Y - R + 1e-3) << "step " << Step;
		ASSERT_GE(L.ImageTopLeft.X + L.ImageSize.X, L.Center.X + R - 1e-3) << "step " << Step;
		ASSERT_GE(L.ImageTopLeft.Y + L.ImageSize.Y, L.Center.Y + R - 1e-3) << "step " << Step;
		// ComputeLayout clamps the stored pan, so exact equality means the clamp had nothing left
		// to do.
		ASSERT_EQ(L.Pan, Widget->PanOffset) << "input keeps the stored pan within its limits";
	}
	// Guards the test itself: if nearly all pans were clamped, the focus check would pass without
	// having run.
	EXPECT_GT(FixedChecks, 50);
}

// Content reaches the cropper by name: the class, its functions and its events' signatures.
TEST_F(FCropperTest, ReflectedNames)
{
	UClass* Class = UImageCropperWidget::StaticClass();
	EXPECT_EQ(Class->GetPathName(), FString(TEXT("/Script/ImageCropper.ImageCropperWidget")));
	const char* Callable[] = {"SetSourceTexture", "SetBackgroundColor", "SetZoom", "SetZoomNormalized", "GetZoom", "GetZoomNormalized",
		"ResetView", "CreateCroppedTexture"};
	for (const char* Name : Callable)
	{
		UFunction* Function = Class->FindFunctionByName(FName(Name));
		ASSERT_NE(Function, nullptr) << Name;
		EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_BlueprintCallable)) << Name;
		// rfind with position 0 is a "starts with" test: the two getters must be pure and the
		// other functions must not be.
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_BlueprintPure), std::string(Name).rfind("Get", 0) == 0) << Name;
	}
	EXPECT_EQ(FImageCropperTransformChanged::StaticSignature()->GetPathName(),
		FString(TEXT("/Script/ImageCropper.ImageCropperTransformChanged__DelegateSignature")));
	EXPECT_EQ(FImageCropperZoomChanged::StaticSignature()->GetPathName(),
		FString(TEXT("/Script/ImageCropper.ImageCropperZoomChanged__DelegateSignature")));
	const FProperty* Zoom = Class->FindPropertyByName(FName(TEXT("Zoom")));
	ASSERT_NE(Zoom, nullptr);
	EXPECT_TRUE(Zoom->HasAnyPropertyFlags(CPF_BlueprintReadOnly));
	// Content may read Zoom but not edit it, which leaves the functions that clamp and broadcast
	// as its way to change it.
	EXPECT_FALSE(Zoom->HasAnyPropertyFlags(CPF_Edit));
	const FProperty* Ratio = Class->FindPropertyByName(FName(TEXT("CropDiameterRatio")));
	ASSERT_NE(Ratio, nullptr);
	EXPECT_TRUE(Ratio->HasAnyPropertyFlags(CPF_Edit));
	EXPECT_TRUE(Class->FindPropertyByName(FName(TEXT("OnZoomChanged")))->HasAnyPropertyFlags(CPF_BlueprintAssignable));
}

// Input arrives in window pixels; pan and zoom are in the widget's own units.
TEST_F(FCropperTest, InputOnAScaledGeometryMovesInLocalUnits)
{
	UImageCropperWidget* Widget = NewObject<UImageCropperWidget>();
	Widget->TakeWidget();
	SImageCropper& Cropper = *Widget->GetImageCropper();
	Widget->SetSourceTexture(MakePlainTexture(1000, 500), true);
	// Still 400 x 300 in local units, but 800 x 600 window pixels.
	const FGeometry Scaled(View, 2.0f, FVector2D(100, 50));
	Cropper.OnMouseButtonDown(Scaled, Mouse(Scaled.LocalToAbsolute(FVector2D(200, 150))));
	// The 40 is added after the conversion, so it is in window pixels: at scale 2 it pans by 20.
	Cropper.OnMouseMove(Scaled, Mouse(Scaled.LocalToAbsolute(FVector2D(200, 150)) + FVector2D(40, 0)));
	EXPECT_NEAR(Widget->PanOffset.X, 20.0, 1e-4);
	// A wheel notch about the view's right edge at (400, 150) keeps that point still.
	Widget->ResetView();
	Cropper.OnMouseWheel(Scaled, Mouse(Scaled.LocalToAbsolute(FVector2D(400, 150)), FKey(), 1.0f));
	// The point is 200 right of the centre and would move out to 230 at zoom 1.15, so the pan
	// takes back 30, well inside the limit of 175.5.
	EXPECT_NEAR(Widget->PanOffset.X, (400.0 - 200.0) * (1.0 - 1.15), 1e-3);
}
