/*
 * Registers the plug-in's enums, structs and widget class with the reflection system, and
 * implements the widget's editing calls, its curve queries and its link to the Slate painter.
 * SplineInfo holds the edited points, and UpdateSpline() turns them into SplineCurves, which the
 * location, tangent, direction, angle, key and distance queries read. An edit made without an
 * update therefore leaves those queries answering for the previous shape. The Slate widget does
 * not use SplineCurves: it fetches SplineInfo through bound attributes, so it can show an edit
 * before the queries do.
 */
#include "SplineWidget.h"

#include "Blueprint/SlateBlueprintLibrary.h"
#include "Materials/MaterialInterface.h"
#include "SplineWidget/SWSpline.h"
#include "SplineWidget/SplineSubdivision.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"

#include <cmath>

// This has to stay a plain string literal, because TEXT() puts its literal prefix directly on what
// the macro expands to.
#define UMGSPLINE_PACKAGE "/Script/UMGSpline"

// The coordinate-space enumeration lives in a namespace; it is reflected under the
// namespace's name, so its entries read "EUMGSplineCoordinateSpace::Local".
UEnum* TKestoEnumInfo<EUMGSplineCoordinateSpace::Type>::Get()
{
	// A function-local static is constructed on first use, so State is ready even if the first
	// call comes while another translation unit's statics are still being initialised.
	static ::KestoReflection::TLazyState<UEnum> State;
	return ::KestoReflection::GetOrBuildEnum<EUMGSplineCoordinateSpace::Type>(State, TEXT(UMGSPLINE_PACKAGE), TEXT("EUMGSplineCoordinateSpace"));
}
// The registrar receives a function instead of the enum itself, so constructing this static does
// not in itself need the enum to be built.
static ::KestoReflection::FRegistrar KestoRegistrar_EUMGSplineCoordinateSpace(TEXT(UMGSPLINE_PACKAGE), TEXT("EUMGSplineCoordinateSpace"),
	[]() -> UObject* { return TKestoEnumInfo<EUMGSplineCoordinateSpace::Type>::Get(); });
void KestoRegisterReflection(TEnumBuilder<EUMGSplineCoordinateSpace::Type>& B)
{
	B.CppForm(UEnum::ECppForm::Namespaced);
	B.Value(EUMGSplineCoordinateSpace::Local, "Local");
	B.Value(EUMGSplineCoordinateSpace::Viewport, "Viewport");
	B.Value(EUMGSplineCoordinateSpace::Screen, "Screen");
}

KESTO_IMPLEMENT_ENUM(EUMGSplineType, UMGSPLINE_PACKAGE)
{
	B.Value(EUMGSplineType::Linear, "Linear");
	B.Value(EUMGSplineType::Curve, "Curve");
}

KESTO_IMPLEMENT_STRUCT(FUMGSplinePoint, UMGSPLINE_PACKAGE)
{
	B.Property(&FUMGSplinePoint::Location, "Location", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FUMGSplinePoint::Direction, "Direction", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_STRUCT(FUMGSplineInfo, UMGSPLINE_PACKAGE)
{
	const auto Flags = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&FUMGSplineInfo::SplineType, "SplineType", Flags);
	B.Property(&FUMGSplineInfo::Thickness, "Thickness", Flags);
	B.Property(&FUMGSplineInfo::Points, "Points", Flags);
	B.Property(&FUMGSplineInfo::bClosedLoop, "bClosedLoop", Flags);
	B.Property(&FUMGSplineInfo::TintColor, "TintColor", Flags);
	B.Property(&FUMGSplineInfo::BuildCustomVerts, "BuildCustomVerts", Flags);
	B.Property(&FUMGSplineInfo::CustomVertsBrush, "CustomVertsBrush", Flags);
	B.Property(&FUMGSplineInfo::CustomVertsVCoordScale, "CustomVertsVCoordScale", Flags);
}

KESTO_IMPLEMENT_STRUCT(FUMGSplineDebugInfo, UMGSPLINE_PACKAGE)
{
	B.Property(&FUMGSplineDebugInfo::bDrawWidgetBoarder, "bDrawWidgetBoarder", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FUMGSplineDebugInfo::BoarderColor, "BoarderColor", UP::EditAnywhere | UP::BlueprintReadWrite);
}

// The interpolation curves have no reflected form; the counters are transient.
KESTO_IMPLEMENT_STRUCT(FUMGSplineCurves, UMGSPLINE_PACKAGE)
{
	B.Property(&FUMGSplineCurves::Version, "Version", UP::Transient);
	B.Property(&FUMGSplineCurves::ReparamStepsPerSegment, "ReparamStepsPerSegment", UP::Transient);
}

KESTO_IMPLEMENT_CLASS(USplineWidget, UMGSPLINE_PACKAGE, CLASS_None)
{
	B.Property(&USplineWidget::SplineInfo, "SplineInfo", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&USplineWidget::SplineDebugInfo, "SplineDebugInfo", UP::EditAnywhere | UP::BlueprintReadWrite);
	// Transient because it is derived data: UpdateSpline() can recompute it from SplineInfo at any
	// time, and OnWidgetRebuilt() does so.
	B.Property(&USplineWidget::SplineCurves, "SplineCurves", UP::Transient);

	// Functions that change the spline or rebuild its curves are registered with Call, the const
	// queries with Pure. The names in braces follow the order of the C++ parameters, so reordering
	// a signature means reordering its list here.
	const auto Call = FUNC_BlueprintCallable;
	const auto Pure = FUNC_BlueprintCallable | FUNC_BlueprintPure;
	B.Function<&USplineWidget::AddSplinePoint>("AddSplinePoint", Call, {"SplinePoint", "bUpdateSpline"});
	B.Function<&USplineWidget::AddSplinePointAtIndex>("AddSplinePointAtIndex", Call, {"SplinePoint", "Index", "bUpdateSpline"});
	B.Function<&USplineWidget::ChangeSplinePointAtIndex>("ChangeSplinePointAtIndex", Call, {"SplinePoint", "Index", "bUpdateSpline"});
	B.Function<&USplineWidget::RemoveSplinePoint>("RemoveSplinePoint", Call, {"Index", "bUpdateSpline"});
	B.Function<&USplineWidget::RemoveAllSplinePoint>("RemoveAllSplinePoint", Call, {"bUpdateSpline"});
	B.Function<&USplineWidget::UpdateSpline>("UpdateSpline", Call, {});
	B.Function<&USplineWidget::GetNumberOfSplinePoints>("GetNumberOfSplinePoints", Pure, {});
	B.Function<&USplineWidget::GetSplineLength>("GetSplineLength", Pure, {});
	B.Function<&USplineWidget::GetSplineThickness>("GetSplineThickness", Pure, {});
	B.Function<&USplineWidget::SetSplineThickness>("SetSplineThickness", Call, {"Thickness"});
	B.Function<&USplineWidget::GetSplineType>("GetSplineType", Pure, {});
	B.Function<&USplineWidget::SetSplineType>("SetSplineType", Call, {"Type"});
	B.Function<&USplineWidget::GetSplineMaterial>("GetSplineMaterial", Pure, {});
	B.Function<&USplineWidget::SetSplineMaterial>("SetSplineMaterial", Call, {"Material"});
	B.Function<&USplineWidget::GetLocationAtSplineInputKey>("GetLocationAtSplineInputKey", Pure, {"InKey", "CoordinateSpace"});
	B.Function<&USplineWidget::GetLocationAtDistanceAlongSpline>("GetLocationAtDistanceAlongSpline", Pure, {"Distance", "CoordinateSpace"});
	B.Function<&USplineWidget::GetLocationAtSplinePoint>("GetLocationAtSplinePoint", Pure, {"PointIndex", "CoordinateSpace"});
	B.Function<&USplineWidget::GetTangentAtSplineInputKey>("GetTangentAtSplineInputKey", Pure, {"InKey", "CoordinateSpace"});
	B.Function<&USplineWidget::GetTangentAtDistanceAlongSpline>("GetTangentAtDistanceAlongSpline", Pure, {"Distance", "CoordinateSpace"});
	B.Function<&USplineWidget::GetTangentAtSplinePoint>("GetTangentAtSplinePoint", Pure, {"PointIndex", "CoordinateSpace"});
	B.Function<&USplineWidget::GetDirectionAtSplineInputKey>("GetDirectionAtSplineInputKey", Pure, {"InKey", "CoordinateSpace"});
	B.Function<&USplineWidget::GetDirectionAtDistanceAlongSpline>("GetDirectionAtDistanceAlongSpline", Pure, {"Distance", "CoordinateSpace"});
	B.Function<&USplineWidget::GetDirectionAtSplinePoint>("GetDirectionAtSplinePoint", Pure, {"PointIndex", "CoordinateSpace"});
	B.Function<&USplineWidget::GetRotationAngleAtSplineInputKey>("GetRotationAngleAtSplineInputKey", Pure, {"InKey", "CoordinateSpace"});
	B.Function<&USplineWidget::GetRotationAngleAtDistanceAlongSpline>("GetRotationAngleAtDistanceAlongSpline", Pure, {"Distance", "CoordinateSpace"});
	B.Function<&USplineWidget::GetInputKeyAtDistanceAlongSpline>("GetInputKeyAtDistanceAlongSpline", Pure, {"Distance", "CoordinateSpace"});
	B.Function<&USplineWidget::GetDistanceAlongSplineAtSplineInputKey>("GetDistanceAlongSplineAtSplineInputKey", Pure, {"InKey"});
}

namespace
{
	// LoadSplineMaterial() in SplineMaterialContent.cpp compares the requested path with its own
	// copy of this string, so the two literals must be changed together.
	const TCHAR* const DefaultMaterialPath = TEXT("/UMGSpline/Materials/M_Spline_AntiAliasing");

	using UMGSpline::SafeUnit;
	// Render transforms work on float vectors while the spline is kept in doubles. A value that
	// passes through Narrow() and back through Widen() keeps float precision only.
	FVector2f Narrow(const FVector2D& V) { return FVector2f(float(V.X), float(V.Y)); }
	FVector2D Widen(const FVector2f& V) { return FVector2D(V.X, V.Y); }
}

USplineWidget::USplineWidget()
{
	// The default shape runs from (0, 0) to (200, 200) and fills the painter's desired size of 200
	// by 200. Both tangents point right, so as a Curve it leaves and arrives horizontally, with
	// inner Bézier control points near (66.7, 0) and (133.3, 200).
	SplineInfo.Points.Add(FUMGSplinePoint(FVector2D(0, 0), FVector2D(200, 0)));
	SplineInfo.Points.Add(FUMGSplinePoint(FVector2D(200, 200), FVector2D(200, 0)));
	// If the load or the cast gives null, the brush keeps the resource it was constructed with.
	if (UMaterialInterface* Material = Cast<UMaterialInterface>(StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, DefaultMaterialPath)))
	{
		SplineInfo.CustomVertsBrush.SetResourceObject(Material);
	}
}

// ---- editing ----
void USplineWidget::AddSplinePoint(const FUMGSplinePoint& SplinePoint, bool bUpdateSpline)
{
	SplineInfo.Points.Add(SplinePoint);
	// For a batch of edits, pass false each time and call UpdateSpline() once at the end, which
	// avoids rebuilding the curves after every point.
	if (bUpdateSpline) UpdateSpline();
}

// Inserts before an existing point, so Index has to name one. With two points, 0 and 1 are
// accepted, while 2 and -1 insert nothing; use AddSplinePoint() to append. The rebuild depends on
// bUpdateSpline alone and runs even when nothing was inserted.
void USplineWidget::AddSplinePointAtIndex(const FUMGSplinePoint& SplinePoint, int32 Index, bool bUpdateSpline)
{
	if (Index >= 0 && Index < SplineInfo.Points.Num())
	{
		SplineInfo.Points.Insert(SplinePoint, Index);
	}
	if (bUpdateSpline) UpdateSpline();
}

// Replaces location and direction together. An index outside the array changes no point, though a
// requested rebuild still happens.
void USplineWidget::ChangeSplinePointAtIndex(const FUMGSplinePoint& SplinePoint, int32 Index, bool bUpdateSpline)
{
	if (SplineInfo.Points.IsValidIndex(Index))
	{
		SplineInfo.Points[Index] = SplinePoint;
	}
	if (bUpdateSpline) UpdateSpline();
}

void USplineWidget::RemoveSplinePoint(int32 Index, bool bUpdateSpline)
{
	if (SplineInfo.Points.IsValidIndex(Index))
	{
		// Later points move down by one, so indices a caller has stored beyond this one now refer
		// to the following point.
		SplineInfo.Points.RemoveAt(Index);
	}
	if (bUpdateSpline) UpdateSpline();
}

void USplineWidget::RemoveAllSplinePoint(bool bUpdateSpline)
{
	// Fewer than two points is a valid state: the painter then draws no spline, and
	// GetInputKeyAtDistanceAlongSpline() answers 0 once the curves are rebuilt.
	SplineInfo.Points.Empty();
	if (bUpdateSpline) UpdateSpline();
}

// Every rebuild in this class goes through here. Code that writes SplineInfo directly has to call
// it before relying on the curve queries.
void USplineWidget::UpdateSpline() { SplineCurves.UpdateSpline(SplineInfo); }

// ---- simple properties ----
int32 USplineWidget::GetNumberOfSplinePoints() const { return SplineInfo.Points.Num(); }
// Measured on the last rebuilt curves, unlike the point count and thickness, which are read from
// SplineInfo as it stands.
float USplineWidget::GetSplineLength() const { return SplineCurves.GetSplineLength(); }
float USplineWidget::GetSplineThickness() const { return SplineInfo.Thickness; }

void USplineWidget::SetSplineThickness(float Thickness)
{
	// Negative values and NaN fail this test and leave the old thickness in place. Zero is
	// accepted, and the strip painter widens it to at least one unit.
	if (Thickness >= 0.0f)
	{
		SplineInfo.Thickness = Thickness;
	}
}

EUMGSplineType USplineWidget::GetSplineType() const { return SplineInfo.SplineType; }
// The painter picks up the new type when it next reads SplineInfo, but the curves are not rebuilt
// here; call UpdateSpline() before querying them.
void USplineWidget::SetSplineType(EUMGSplineType Type) { SplineInfo.SplineType = Type; }

UMaterialInterface* USplineWidget::GetSplineMaterial() const
{
	// Null means either that the strip is switched off, so no material is in use, or that the
	// brush's resource is not a material.
	return SplineInfo.BuildCustomVerts ? Cast<UMaterialInterface>(SplineInfo.CustomVertsBrush.GetResourceObject()) : nullptr;
}

void USplineWidget::SetSplineMaterial(UMaterialInterface* Material)
{
	// Null is ignored rather than clearing the brush, so the strip keeps its previous material.
	if (SplineInfo.BuildCustomVerts && Material != nullptr)
	{
		SplineInfo.CustomVertsBrush.SetResourceObject(Material);
	}
}

// ---- coordinate spaces ----
FVector2D USplineWidget::ConvertLocation(const FVector2D& Local, EUMGSplineCoordinateSpace::Type Space) const
{
	switch (Space)
	{
	case EUMGSplineCoordinateSpace::Screen:
		// The accumulated render transform includes the translation, scale and rotation inherited
		// from parent widgets, so the result is an absolute position.
		return Widen(GetCachedGeometry().GetAccumulatedRenderTransform().TransformPoint(Narrow(Local)));
	case EUMGSplineCoordinateSpace::Viewport:
	{
		FVector2D PixelPosition, ViewportPosition;
		// The call yields both a pixel position and a viewport position, and the latter is what
		// callers get. The const_cast is there because its context argument takes a non-const
		// object; the widget is not modified by this function itself.
		USlateBlueprintLibrary::LocalToViewport(const_cast<USplineWidget*>(this), GetCachedGeometry(), Widen(Narrow(Local)), PixelPosition,
			ViewportPosition);
		return ViewportPosition;
	}
	default:
		// Local, and any value outside the enum, comes back untouched and in full double
		// precision.
		return Local;
	}
}

// Converts tangents and directions. TransformVector() leaves out the translation, so moving the
// widget does not alter them, while scale and rotation do. Viewport and Screen share the same
// transform here.
FVector2D USplineWidget::ConvertVector(const FVector2D& Local, EUMGSplineCoordinateSpace::Type Space) const
{
	if (Space == EUMGSplineCoordinateSpace::Screen || Space == EUMGSplineCoordinateSpace::Viewport)
	{
		return Widen(GetCachedGeometry().GetAccumulatedRenderTransform().TransformVector(Narrow(Local)));
	}
	return Local;
}

// Gives the angle in degrees within -180 to 180. The derivative is brought to unit length first,
// so the 1e-4 test does not depend on how long the tangent was. A local derivative of (0, 5)
// becomes (0, 1) and gives 90, which is downwards because Slate's Y axis points down. A vanishing
// derivative has no angle and gives 0.
float USplineWidget::AngleOf(const FVector2D& Derivative, EUMGSplineCoordinateSpace::Type Space) const
{
	const FVector2f Direction = Narrow(ConvertVector(SafeUnit(Derivative), Space));
	if (std::abs(Direction.X) > 1e-4f || std::abs(Direction.Y) > 1e-4f)
	{
		return std::atan2(Direction.Y, Direction.X) * 57.295776f;
	}
	return 0.0f;
}

// ---- queries on the rebuilt curve ----
FVector2D USplineWidget::GetLocationAtSplineInputKey(float InKey, EUMGSplineCoordinateSpace::Type CoordinateSpace) const
{
	// The zero vector is the default handed to the evaluation, for a curve that has no points.
	return ConvertLocation(SplineCurves.Position.Eval(InKey, FVector2D::ZeroVector), CoordinateSpace);
}

FVector2D USplineWidget::GetLocationAtDistanceAlongSpline(float Distance, EUMGSplineCoordinateSpace::Type CoordinateSpace) const
{
	// Distance queries work in two steps: the distance is mapped to an input key, then the
	// key-based query does the evaluation and conversion. Both steps use the same rebuilt curves.
	return GetLocationAtSplineInputKey(SplineCurves.GetInputKeyAtDistance(Distance), CoordinateSpace);
}

FVector2D USplineWidget::GetLocationAtSplinePoint(int32 PointIndex, EUMGSplineCoordinateSpace::Type CoordinateSpace) const
{
	// The point comes from the last rebuild, but bClosedLoop is read from SplineInfo as it is now.
	// Call UpdateSpline() after changing the flag so that the two agree.
	return ConvertLocation(SplineCurves.GetPointAt(PointIndex, SplineInfo.bClosedLoop).OutVal, CoordinateSpace);
}

FVector2D USplineWidget::GetTangentAtSplineInputKey(float InKey, EUMGSplineCoordinateSpace::Type CoordinateSpace) const
{
	return ConvertVector(SplineCurves.Position.EvalDerivative(InKey, FVector2D::ZeroVector), CoordinateSpace);
}

FVector2D USplineWidget::GetTangentAtDistanceAlongSpline(float Distance, EUMGSplineCoordinateSpace::Type CoordinateSpace) const
{
	return GetTangentAtSplineInputKey(SplineCurves.GetInputKeyAtDistance(Distance), CoordinateSpace);
}

FVector2D USplineWidget::GetTangentAtSplinePoint(int32 PointIndex, EUMGSplineCoordinateSpace::Type CoordinateSpace) const
{
	// Uses the tangent on the outgoing side of the point, not the arriving one.
	return ConvertVector(SplineCurves.GetPointAt(PointIndex, SplineInfo.bClosedLoop).LeaveTangent, CoordinateSpace);
}

FVector2D USplineWidget::GetDirectionAtSplineInputKey(float InKey, EUMGSplineCoordinateSpace::Type CoordinateSpace) const
{
	// The vector is normalised in local space and converted afterwards, so its length follows the
	// geometry's scale: (1, 0) under a scale of 2 comes back as (2, 0) in Screen space.
	return ConvertVector(SafeUnit(SplineCurves.Position.EvalDerivative(InKey, FVector2D::ZeroVector)), CoordinateSpace);
}

FVector2D USplineWidget::GetDirectionAtDistanceAlongSpline(float Distance, EUMGSplineCoordinateSpace::Type CoordinateSpace) const
{
	return GetDirectionAtSplineInputKey(SplineCurves.GetInputKeyAtDistance(Distance), CoordinateSpace);
}

FVector2D USplineWidget::GetDirectionAtSplinePoint(int32 PointIndex, EUMGSplineCoordinateSpace::Type CoordinateSpace) const
{
	return ConvertVector(SafeUnit(SplineCurves.GetPointAt(PointIndex, SplineInfo.bClosedLoop).LeaveTangent), CoordinateSpace);
}

float USplineWidget::GetRotationAngleAtSplineInputKey(float InKey, EUMGSplineCoordinateSpace::Type CoordinateSpace) const
{
	return AngleOf(SplineCurves.Position.EvalDerivative(InKey, FVector2D::ZeroVector), CoordinateSpace);
}

float USplineWidget::GetRotationAngleAtDistanceAlongSpline(float Distance, EUMGSplineCoordinateSpace::Type CoordinateSpace) const
{
	return GetRotationAngleAtSplineInputKey(SplineCurves.GetInputKeyAtDistance(Distance), CoordinateSpace);
}

float USplineWidget::GetInputKeyAtDistanceAlongSpline(float Distance, EUMGSplineCoordinateSpace::Type) const
{
	// A key needs at least one segment to refer to, so fewer than two points gives 0. The
	// coordinate space is unnamed because a key is a curve parameter and does not vary with it.
	return SplineCurves.Position.Points.Num() < 2 ? 0.0f : SplineCurves.GetInputKeyAtDistance(Distance);
}

float USplineWidget::GetDistanceAlongSplineAtSplineInputKey(float InKey) const
{
	return SplineCurves.GetDistanceAtInputKey(InKey, SplineInfo.bClosedLoop);
}

// ---- the Slate widget ----
TSharedRef<SWidget> USplineWidget::RebuildWidget()
{
	// Other owners may keep the Slate widget alive after this object is gone, so the lambdas
	// capture a weak pointer instead of this. Once the object is invalid they supply
	// default-constructed settings.
	TWeakObjectPtr<USplineWidget> Self(this);
	MySpline = SNew(SWSpline)
		.SplineInfo(TAttribute<FUMGSplineInfo>::Create([Self]() { return Self.IsValid() ? Self->GetSplineInfo() : FUMGSplineInfo(); }))
		.SplineDebugInfo(TAttribute<FUMGSplineDebugInfo>::Create(
			[Self]() { return Self.IsValid() ? Self->GetSplineDebugInfo() : FUMGSplineDebugInfo(); }));
	return MySpline.ToSharedRef();
}

// The curves are not saved, so they are rebuilt here to make the queries match the points as soon
// as the Slate widget exists.
void USplineWidget::OnWidgetRebuilt() { UpdateSpline(); }

void USplineWidget::ReleaseSlateResources(bool bReleaseChildren)
{
	Super::ReleaseSlateResources(bReleaseChildren);
	// Drops this object's own reference; the Slate widget is destroyed once no other shared
	// reference to it remains.
	MySpline.Reset();
}
