#pragma once

// A widget for choosing a circular part of an image: the image lies behind a dimmed overlay
// with a circular window in the middle; the user pans it with the mouse or one finger and
// zooms with the wheel or a pinch. Zoom and pan live here (the Slate widget keeps only its
// input state), so they survive a rebuild of the Slate widget.

#include "Components/Widget.h"
#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Math/Vector2D.h"
#include "UObject/Reflection.h"

class SImageCropper;
class UTexture2D;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FImageCropperTransformChanged, float, Zoom, FVector2D, PanOffset);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FImageCropperZoomChanged, float, Zoom, float, NormalizedZoom);

// Where things are for one view size; made on demand, never stored.
struct FCropLayout
{
	FVector2D ViewSize = FVector2D::ZeroVector;
	// The centre of the crop circle (the view's centre).
	FVector2D Center = FVector2D::ZeroVector;
	float CropDiameter = 0.0f;
	// The displayed size and top-left corner of the whole image.
	FVector2D ImageSize = FVector2D::ZeroVector;
	FVector2D ImageTopLeft = FVector2D::ZeroVector;
	// The pan after clamping.
	FVector2D Pan = FVector2D::ZeroVector;
	// False without a texture, for a texture without size or for a view not larger than 1 x 1.
	bool bValid = false;
};

class UImageCropperWidget : public UWidget
{
	KESTO_DECLARE_CLASS(UImageCropperWidget, UWidget)

public:
	UImageCropperWidget();

	UTexture2D* SourceTexture = nullptr;
	// The circle's diameter as a share of the view's shorter side (used within 0.1 .. 1).
	float CropDiameterRatio = 0.9f;
	FLinearColor BackgroundColor = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
	FLinearColor OverlayColor = FLinearColor(0.0f, 0.0f, 0.0f, 0.58f);
	// The overlay only where the image is (else over the whole widget).
	bool bOverlayOnlyOnImage = true;
	FLinearColor BorderColor = FLinearColor(0.1f, 0.55f, 1.0f, 1.0f);
	// The outline's thickness; 0 or less draws none.
	float BorderThickness = 1.5f;
	// Segments of the outline and slices of the overlay (used within 24 .. 256).
	int32 CircleSegments = 96;
	// Used as at least 1.
	float MaxZoom = 8.0f;
	// Zoom factor per wheel notch (used as at least 1.01).
	float MouseWheelZoomStep = 1.15f;
	// The desired size, and the view assumed before the widget has been painted.
	FVector2D PreviewDesiredSize = FVector2D(512.0, 512.0);
	// 1 = the image just covers the crop circle.
	float Zoom = 1.0f;
	// The image centre's offset from the view centre, in local units.
	FVector2D PanOffset = FVector2D::ZeroVector;

	FImageCropperTransformChanged OnTransformChanged;
	FImageCropperZoomChanged OnZoomChanged;

	void SetSourceTexture(UTexture2D* InTexture, bool bResetView);
	void SetBackgroundColor(FLinearColor InBackgroundColor);
	// Zooms about the view's centre.
	void SetZoom(float InZoom);
	// 0 .. 1 over 1 .. MaxZoom.
	void SetZoomNormalized(float Alpha);
	float GetZoom() const { return Zoom; }
	float GetZoomNormalized() const;
	void ResetView();
	// The part of the image inside the crop circle as a new OutputSize x OutputSize texture
	// (OutputSize 16 .. 8192), the outside made transparent when asked; null on any failure.
	UTexture2D* CreateCroppedTexture(int32 OutputSize, bool bApplyCircularAlpha);

	void SynchronizeProperties() override;
	void ReleaseSlateResources(bool bReleaseChildren) override;

	// The geometry of the crop for a view size, with the current zoom and pan unless an
	// override is given (a zoom override counts when above 0).
	FCropLayout ComputeLayout(const FVector2D& ViewSize, float ZoomOverride = -1.0f, const FVector2D* PanOverride = nullptr) const;
	// The pan brought within the limits that keep the crop square covered at zoom Z.
	FVector2D ClampPan(const FVector2D& Pan, const FVector2D& ViewSize, float Z) const;
	// Zooms to RequestedZoom keeping the image point under Focus (local units) where it is,
	// as far as the pan limits allow.
	void ZoomAt(float RequestedZoom, const FVector2D& Focus, const FVector2D& ViewSize);
	// Moves the image by Delta (local units), clamped.
	void PanBy(const FVector2D& Delta, const FVector2D& ViewSize);
	// The zoom a request gives: within 1 .. max(MaxZoom, 1).
	float GetEffectiveZoom(float RequestedZoom) const;
	// The view the crop is computed for outside input: the painted size, else PreviewDesiredSize.
	FVector2D GetViewSize() const;
	TSharedPtr<SImageCropper> GetImageCropper() const { return MyImageCropper; }

	// The largest OutputSize CreateCroppedTexture makes.
	static constexpr int32 MaxOutputSize = 8192;

protected:
	TSharedRef<SWidget> RebuildWidget() override;

private:
	void Repaint();
	void BroadcastTransform();
	void BroadcastZoom();

	TSharedPtr<SImageCropper> MyImageCropper;
};
