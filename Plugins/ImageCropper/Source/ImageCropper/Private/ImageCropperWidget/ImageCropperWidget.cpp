/*
 * Keeps the state of a crop view, a zoom factor and a pan offset in local units, and registers it
 * for Blueprint. ZoomAt and PanBy bring a request within the limits, store the result, repaint and
 * then send events; SetZoom and SetZoomNormalized end in ZoomAt. ComputeLayout derives the circle
 * and the image rectangle from that state for a given view size. It clamps a copy of the pan
 * again, since the stored one may stem from another size or texture.
 */
#include "ImageCropperWidget.h"

#include "Engine/Texture2D.h"
#include "ImageCropperWidget/SImageCropper.h"
#include "Modules/ModuleManager.h"

#include <cfloat>
#include <cmath>

#define IMAGECROPPER_PACKAGE "/Script/ImageCropper"

IMPLEMENT_MODULE(FDefaultModuleImpl, ImageCropper)

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FImageCropperTransformChanged, IMAGECROPPER_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FImageCropperZoomChanged, IMAGECROPPER_PACKAGE)

KESTO_IMPLEMENT_CLASS(UImageCropperWidget, IMAGECROPPER_PACKAGE, CLASS_None)
{
	const auto Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&UImageCropperWidget::SourceTexture, "SourceTexture", Edit);
	B.Property(&UImageCropperWidget::CropDiameterRatio, "CropDiameterRatio", Edit);
	B.Property(&UImageCropperWidget::BackgroundColor, "BackgroundColor", Edit);
	B.Property(&UImageCropperWidget::OverlayColor, "OverlayColor", Edit);
	B.Property(&UImageCropperWidget::bOverlayOnlyOnImage, "bOverlayOnlyOnImage", Edit);
	B.Property(&UImageCropperWidget::BorderColor, "BorderColor", Edit);
	B.Property(&UImageCropperWidget::BorderThickness, "BorderThickness", Edit);
	B.Property(&UImageCropperWidget::CircleSegments, "CircleSegments", Edit);
	B.Property(&UImageCropperWidget::MaxZoom, "MaxZoom", Edit);
	B.Property(&UImageCropperWidget::MouseWheelZoomStep, "MouseWheelZoomStep", Edit);
	B.Property(&UImageCropperWidget::PreviewDesiredSize, "PreviewDesiredSize", Edit);
	// Zoom and PanOffset are read-only to Blueprint: writing them directly would bypass the
	// clamping, the repaint and the events of the functions below.
	B.Property(&UImageCropperWidget::Zoom, "Zoom", UP::BlueprintReadOnly);
	B.Property(&UImageCropperWidget::PanOffset, "PanOffset", UP::BlueprintReadOnly);
	B.Property(&UImageCropperWidget::OnTransformChanged, "OnTransformChanged", UP::BlueprintAssignable);
	B.Property(&UImageCropperWidget::OnZoomChanged, "OnZoomChanged", UP::BlueprintAssignable);

	const auto Call = FUNC_BlueprintCallable;
	const auto Pure = FUNC_BlueprintCallable | FUNC_BlueprintPure;
	B.Function<&UImageCropperWidget::SetSourceTexture>("SetSourceTexture", Call, {"InTexture", "bResetView"});
	B.Function<&UImageCropperWidget::SetBackgroundColor>("SetBackgroundColor", Call, {"InBackgroundColor"});
	B.Function<&UImageCropperWidget::SetZoom>("SetZoom", Call, {"InZoom"});
	B.Function<&UImageCropperWidget::SetZoomNormalized>("SetZoomNormalized", Call, {"Alpha"});
	B.Function<&UImageCropperWidget::GetZoom>("GetZoom", Pure, {});
	B.Function<&UImageCropperWidget::GetZoomNormalized>("GetZoomNormalized", Pure, {});
	B.Function<&UImageCropperWidget::ResetView>("ResetView", Call, {});
	B.Function<&UImageCropperWidget::CreateCroppedTexture>("CreateCroppedTexture", Call, {"OutputSize", "bApplyCircularAlpha"});
}

namespace
{
	// Zooms closer than this count as equal and send no zoom event. Neighbouring floats from 1
	// upwards lie about 1.2e-7 or more apart, so two different zooms in that range still count as
	// a change.
	constexpr double ZoomEpsilon = 1e-8;

	// A non-finite or unset max zoom counts as 1 (+infinity as the largest float), so the zoom
	// and everything sized by it stay finite.
	float UsedMaxZoom(float MaxZoom)
	{
		return std::isnan(MaxZoom) ? 1.0f : FMath::Clamp(MaxZoom, 1.0f, FLT_MAX);
	}

	// Within -Limit .. Limit; a NaN component goes to the centre.
	double ClampAxis(double Value, double Limit)
	{
		return std::isnan(Value) ? 0.0 : FMath::Max(FMath::Min(Value, Limit), -Limit);
	}

	bool IsFiniteVector(const FVector2D& V) { return std::isfinite(V.X) && std::isfinite(V.Y); }
}

UImageCropperWidget::UImageCropperWidget()
{
	// Nothing painted outside the widget's bounds shows.
	SetClipping(EWidgetClipping::ClipToBounds);
}

// ---- geometry ----
float UImageCropperWidget::GetEffectiveZoom(float RequestedZoom) const
{
	return FMath::Max(FMath::Min(UsedMaxZoom(MaxZoom), RequestedZoom), 1.0f);
}

FVector2D UImageCropperWidget::GetViewSize() const
{
	const FVector2D Cached = GetCachedGeometry().GetLocalSize();
	return Cached.X > 1.0 && Cached.Y > 1.0 ? Cached : PreviewDesiredSize;
}

FCropLayout UImageCropperWidget::ComputeLayout(const FVector2D& ViewSize, float ZoomOverride, const FVector2D* PanOverride) const
{
	FCropLayout Layout;
	Layout.ViewSize = ViewSize;
	const int32 W = SourceTexture ? SourceTexture->GetSizeX() : 0;
	const int32 H = SourceTexture ? SourceTexture->GetSizeY() : 0;
	// The negated test also refuses NaN and infinite sides.
	if (W <= 0 || H <= 0 || !(ViewSize.X > 1.0 && ViewSize.Y > 1.0) || !IsFiniteVector(ViewSize))
	{
		return Layout;
	}
	// With a 1000 x 500 texture, a 400 x 300 view, ratio 0.9 and zoom 2: D = 270, S = max(0.27,
	// 0.54) = 0.54 and the image is 1080 x 540. At pan 0 its top-left corner is (200 - 540, 150 -
	// 270) = (-340, -120).
	const float D = FMath::Clamp(CropDiameterRatio, 0.1f, 1.0f) * float(FMath::Min(ViewSize.X, ViewSize.Y));
	const float Z = GetEffectiveZoom(ZoomOverride > 0.0f ? ZoomOverride : Zoom);
	// The larger ratio makes one image side equal D and the other at least D; the smaller one
	// would leave gaps in the circle unless the image is square.
	const float S = FMath::Max(D / float(W), D / float(H));
	Layout.CropDiameter = D;
	Layout.Center = ViewSize * 0.5;
	Layout.ImageSize = FVector2D(float(W) * S * Z, float(H) * S * Z);
	Layout.Pan = ClampPan(PanOverride ? *PanOverride : PanOffset, ViewSize, Z);
	Layout.ImageTopLeft = Layout.Center + Layout.Pan - Layout.ImageSize * 0.5;
	Layout.bValid = true;
	return Layout;
}

FVector2D UImageCropperWidget::ClampPan(const FVector2D& Pan, const FVector2D& ViewSize, float Z) const
{
	const int32 W = SourceTexture ? SourceTexture->GetSizeX() : 0;
	const int32 H = SourceTexture ? SourceTexture->GetSizeY() : 0;
	if (W <= 0 || H <= 0)
	{
		return FVector2D::ZeroVector;
	}
	// D and S repeat the formulas of ComputeLayout; if they differed, the limits would no longer
	// match the image as displayed.
	const float D = FMath::Clamp(CropDiameterRatio, 0.1f, 1.0f) * float(FMath::Min(ViewSize.X, ViewSize.Y));
	const float S = FMath::Max(D / float(W), D / float(H));
	const float EffectiveZ = GetEffectiveZoom(Z);
	// The image may move either way by half of what it exceeds the circle by: 1080 x 540 with D =
	// 270 allows 405 across and 135 down. The Max keeps rounding at zoom 1 from giving a negative
	// limit.
	const double LimitX = FMath::Max((float(W) * S * EffectiveZ - D) * 0.5f, 0.0f);
	const double LimitY = FMath::Max((float(H) * S * EffectiveZ - D) * 0.5f, 0.0f);
	return FVector2D(ClampAxis(Pan.X, LimitX), ClampAxis(Pan.Y, LimitY));
}

void UImageCropperWidget::ZoomAt(float RequestedZoom, const FVector2D& Focus, const FVector2D& ViewSize)
{
	if (SourceTexture == nullptr)
	{
		return;
	}
	// The stored zoom is clamped too, so it matches what ComputeLayout shows and the division
	// below has a divisor of at least 1.
	const float Old = GetEffectiveZoom(Zoom);
	// A NaN request asks for nothing; a focus that is not finite zooms about the centre.
	const float New = std::isnan(RequestedZoom) ? Old : GetEffectiveZoom(RequestedZoom);
	const FVector2D Centre = ViewSize * 0.5;
	const FVector2D F = IsFiniteVector(Focus) ? Focus : Centre;
	// The offset from the focus to the image centre scales by New / Old. In a view 400 wide with
	// pan 0, going from zoom 1 to 2 about x = 300 puts the image centre at 300 - 100 * 2 = 100, a
	// pan of -100 before clamping.
	if (FMath::Abs(double(Old) - double(New)) > ZoomEpsilon)
	{
		// The image point under F stays under F.
		const FVector2D Candidate = F - (F - (Centre + PanOffset)) * (double(New) / double(Old)) - Centre;
		Zoom = New;
		PanOffset = ClampPan(Candidate, ViewSize, New);
		Repaint();
		BroadcastTransform();
		BroadcastZoom();
	}
	else
	{
		// An unchanged zoom still brings the pan within the limits of this view size and sends the
		// transform event, but no zoom event.
		Zoom = New;
		PanOffset = ClampPan(PanOffset, ViewSize, New);
		Repaint();
		BroadcastTransform();
	}
}

void UImageCropperWidget::PanBy(const FVector2D& Delta, const FVector2D& ViewSize)
{
	// A delta that is not finite counts as no movement. Without a texture ClampPan returns zero,
	// which resets the stored pan.
	PanOffset = ClampPan(PanOffset + (IsFiniteVector(Delta) ? Delta : FVector2D::ZeroVector), ViewSize, Zoom);
	Repaint();
	BroadcastTransform();
}

// ---- functions ----
void UImageCropperWidget::SetSourceTexture(UTexture2D* InTexture, bool bResetView)
{
	const float OldZoom = Zoom;
	SourceTexture = InTexture;
	if (bResetView)
	{
		Zoom = 1.0f;
		PanOffset = FVector2D::ZeroVector;
	}
	Repaint();
	BroadcastTransform();
	if (FMath::Abs(double(Zoom) - double(OldZoom)) > ZoomEpsilon)
	{
		BroadcastZoom();
	}
}

void UImageCropperWidget::SetBackgroundColor(FLinearColor InBackgroundColor)
{
	BackgroundColor = InBackgroundColor;
	Repaint();
}

void UImageCropperWidget::SetZoom(float InZoom)
{
	const FVector2D View = GetViewSize();
	ZoomAt(InZoom, View * 0.5, View);
}

void UImageCropperWidget::SetZoomNormalized(float Alpha)
{
	if (std::isnan(Alpha))
	{
		return;
	}
	// Linear in Alpha: with a max zoom of 8, 0.5 gives 1 + 7 * 0.5 = 4.5, which GetZoomNormalized
	// turns back into 0.5.
	SetZoom(1.0f + (UsedMaxZoom(MaxZoom) - 1.0f) * FMath::Clamp(Alpha, 0.0f, 1.0f));
}

float UImageCropperWidget::GetZoomNormalized() const
{
	const float M = FMath::Max(UsedMaxZoom(MaxZoom) - 1.0f, 0.0f);
	return M > 1e-4f ? FMath::Clamp((Zoom - 1.0f) / M, 0.0f, 1.0f) : 0.0f;
}

void UImageCropperWidget::ResetView()
{
	const float OldZoom = Zoom;
	Zoom = 1.0f;
	PanOffset = FVector2D::ZeroVector;
	Repaint();
	BroadcastTransform();
	// The negated comparison also holds for an old zoom of NaN, so replacing that with 1 sends the
	// zoom event.
	if (!(FMath::Abs(double(OldZoom) - 1.0) <= ZoomEpsilon))
	{
		BroadcastZoom();
	}
}

// ---- the Slate widget ----
void UImageCropperWidget::SynchronizeProperties()
{
	Super::SynchronizeProperties();
	// The used values are written back, so the properties show what takes effect. The pan is left
	// to the clamp in ComputeLayout, and no event is sent.
	CircleSegments = FMath::Max(FMath::Min(CircleSegments, 256), 24);
	MaxZoom = UsedMaxZoom(MaxZoom);
	CropDiameterRatio = FMath::Max(FMath::Min(CropDiameterRatio, 1.0f), 0.1f);
	Zoom = GetEffectiveZoom(Zoom);
	Repaint();
}

TSharedRef<SWidget> UImageCropperWidget::RebuildWidget()
{
	MyImageCropper = SNew(SImageCropper).Owner(this);
	MyImageCropper->GetImageBrush().DrawAs = ESlateBrushDrawType::Image;
	MyImageCropper->GetImageBrush().Tiling = ESlateBrushTileType::NoTile;
	return MyImageCropper.ToSharedRef();
}

void UImageCropperWidget::ReleaseSlateResources(bool bReleaseChildren)
{
	Super::ReleaseSlateResources(bReleaseChildren);
	MyImageCropper.Reset();
}

void UImageCropperWidget::Repaint()
{
	if (MyImageCropper.IsValid())
	{
		MyImageCropper->Invalidate();
	}
}

// Handlers run inside Broadcast and may read the widget, so callers store both zoom and pan first.
void UImageCropperWidget::BroadcastTransform() { OnTransformChanged.Broadcast(Zoom, PanOffset); }
void UImageCropperWidget::BroadcastZoom() { OnZoomChanged.Broadcast(Zoom, GetZoomNormalized()); }
