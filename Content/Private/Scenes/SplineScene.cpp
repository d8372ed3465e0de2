// "SplineScene": the spline widget as content shows it. "--spline-shape default|loop|gap"
// picks the points (the widget's own two, a closed loop, a curve with a point marked not
// to be drawn), "--spline-segments" paints with the engine's spline elements instead of
// the strip, "--spline-scale S" shows it S times larger, "--spline-frame" draws the debug
// frame. scripts/screens writes each as a PNG.

#include <cfloat>
#include <string>

#include "ContentScene.h"
#include "GameWindow.h"
#include "Launch.h"
#include "SplineWidget.h"
#include "Widgets/Layout/SScaleBox.h"

namespace
{
	struct FSplineSceneSettings
	{
		std::string Shape = "default";
		bool bSegments = false;
		bool bFrame = false;
		float Scale = 1.0f;
	};

	FSplineSceneSettings& Settings()
	{
		static FSplineSceneSettings* Instance = new FSplineSceneSettings();
		return *Instance;
	}

	void SetPoints(USplineWidget* Widget, const std::string& Shape)
	{
		if (Shape == "loop")
		{
			Widget->RemoveAllSplinePoint(false);
			Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(100, 10), FVector2D(160, 0)), false);
			Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(190, 100), FVector2D(0, 160)), false);
			Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(100, 190), FVector2D(-160, 0)), false);
			Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(30, 110), FVector2D(40, -200)), false);
			Widget->SplineInfo.bClosedLoop = true;
		}
		else if (Shape == "gap")
		{
			// The middle point is marked not to be drawn: the strip runs straight past it.
			Widget->RemoveAllSplinePoint(false);
			Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(10, 40), FVector2D(80, 0)), false);
			Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(80, 60), FVector2D(60, 40)), false);
			Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(-FLT_MAX, 100), FVector2D()), false);
			Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(120, 150), FVector2D(60, 40)), false);
			Widget->AddSplinePoint(FUMGSplinePoint(FVector2D(190, 170), FVector2D(80, 0)), false);
		}
	}

	int32 StartSplineScene(FEngineLoop&)
	{
		const FSplineSceneSettings& S = Settings();
		if (S.Shape != "default" && S.Shape != "loop" && S.Shape != "gap")
		{
			std::fprintf(stderr, "KESTO: --spline-shape is default, loop or gap\n");
			return 2;
		}
		USplineWidget* Widget = NewObject<USplineWidget>(GetTransientPackage(), USplineWidget::StaticClass(), FName(TEXT("Spline")));
		Widget->AddToRoot();
		SetPoints(Widget, S.Shape);
		Widget->SplineInfo.Thickness = 3.0f;
		Widget->SplineInfo.TintColor = FLinearColor(1.0f, 0.55f, 0.1f, 1.0f);
		Widget->SplineInfo.BuildCustomVerts = !S.bSegments;
		Widget->SplineDebugInfo.bDrawWidgetBoarder = S.bFrame;
		Widget->SplineDebugInfo.BoarderColor = FLinearColor(0.3f, 0.8f, 1.0f, 1.0f);
		FGameWindow::Get().AddViewportWidgetContent(
			SNew(SScaleBox).Stretch(EStretch::UserSpecified).UserSpecifiedScale(S.Scale)[Widget->TakeWidget()], 0);
		return 0;
	}

	FRegisterContentScene GSplineScene({TEXT("SplineScene"),
		TEXT("the spline widget; --spline-shape default|loop|gap, --spline-segments, --spline-scale S, --spline-frame"), &StartSplineScene,
		nullptr});
	FRegisterProgramOption GShape({"--spline-shape", "NAME", "SplineScene: default, loop or gap", [](const std::string& V) -> std::string {
		Settings().Shape = V;
		return {};
	}});
	FRegisterProgramOption GSegments({"--spline-segments", "", "SplineScene: paint with spline elements instead of the strip",
		[](const std::string&) -> std::string {
			Settings().bSegments = true;
			return {};
		}});
	FRegisterProgramOption GFrame({"--spline-frame", "", "SplineScene: draw the debug frame", [](const std::string&) -> std::string {
		Settings().bFrame = true;
		return {};
	}});
	FRegisterProgramOption GScale({"--spline-scale", "S", "SplineScene: the widget's scale (0.25 to 8)", [](const std::string& V) -> std::string {
		char* End = nullptr;
		const float Scale = std::strtof(V.c_str(), &End);
		if (End == V.c_str() || *End != '\0' || !(Scale >= 0.25f && Scale <= 8.0f))
		{
			return "--spline-scale takes a number from 0.25 to 8";
		}
		Settings().Scale = Scale;
		return {};
	}});
}
