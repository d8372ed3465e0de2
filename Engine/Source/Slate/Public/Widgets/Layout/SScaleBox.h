#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

namespace EStretch
{
	enum Type : uint8
	{
		None,
		Fill,
		ScaleToFit,
		UserSpecified,
	};
}

// Scales its child: by a fixed user scale (its content's units are then that many of
// the box's), or to fit the room keeping the aspect.
class SScaleBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SScaleBox) : _HAlign(HAlign_Center), _VAlign(VAlign_Center), _Stretch(EStretch::ScaleToFit), _UserSpecifiedScale(1.0f) {}
	SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
	SLATE_ARGUMENT(EVerticalAlignment, VAlign)
	SLATE_ATTRIBUTE(EStretch::Type, Stretch)
	SLATE_ATTRIBUTE(float, UserSpecifiedScale)
	SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	float GetContentScale(const FVector2D& AllottedSize) const;

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

private:
	TAttribute<EStretch::Type> Stretch;
	TAttribute<float> UserSpecifiedScale;
};
