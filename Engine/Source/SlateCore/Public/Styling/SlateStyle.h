#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"
#include "Templates/SharedPointer.h"

// A style set: every widget style in one map by name (names ignore case), so a second
// Set under a name replaces what was there, whatever its type.
class FSlateStyleSet : public ISlateStyle
{
public:
	explicit FSlateStyleSet(const FName& InStyleSetName) : StyleSetName(InStyleSetName) {}

	const FName& GetStyleSetName() const override { return StyleSetName; }
	const FSlateWidgetStyle* FindWidgetStyleBase(FName TypeName, FName Name) const override;

	template <typename T>
	void Set(FName Name, const T& WidgetStyle)
	{
		WidgetStyleValues.Add(Name, MakeShared<T>(WidgetStyle));
	}
	int32 NumWidgetStyles() const { return WidgetStyleValues.Num(); }

private:
	FName StyleSetName;
	TMap<FName, TSharedRef<FSlateWidgetStyle>> WidgetStyleValues;
};
