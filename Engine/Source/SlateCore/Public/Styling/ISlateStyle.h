#pragma once

// A named collection of widget styles. Lookups are typed: asking for a text style under a
// name that holds an image style answers none (the type's default from GetWidgetStyle).

#include "CoreMinimal.h"
#include "Styling/SlateWidgetStyle.h"

class ISlateStyle
{
public:
	virtual ~ISlateStyle() = default;
	virtual const FName& GetStyleSetName() const = 0;
	// The style of that name when it is of that type, else none.
	virtual const FSlateWidgetStyle* FindWidgetStyleBase(FName TypeName, FName Name) const = 0;

	template <typename T>
	const T* FindWidgetStyle(FName Name) const
	{
		return static_cast<const T*>(FindWidgetStyleBase(T::TypeName, Name));
	}
	template <typename T>
	bool HasWidgetStyle(FName Name) const
	{
		return FindWidgetStyle<T>(Name) != nullptr;
	}
	// The style, or the type's default when the set has none of that name and type.
	template <typename T>
	const T& GetWidgetStyle(FName Name) const
	{
		const T* Found = FindWidgetStyle<T>(Name);
		return Found != nullptr ? *Found : T::GetDefault();
	}
};
