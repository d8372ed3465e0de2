#pragma once

// What the cropper's tests share: textures made from a fill function, and a listener
// (a content class) that writes down every event the cropper broadcasts.

#include "Engine/Texture2D.h"
#include "ImageCropperWidget.h"
#include "UObject/Class.h"
#include "UObject/Reflection.h"

#include <string>
#include <vector>

namespace CropperTest
{
	// A W x H texture whose pixels are Fill(x, y).
	template <typename FFill>
	UTexture2D* MakeTexture(int32 W, int32 H, bool bSRGB, FFill Fill)
	{
		UTexture2D* Texture = UTexture2D::CreateTransient(W, H, PF_B8G8R8A8);
		if (Texture == nullptr) return nullptr;
		Texture->SRGB = bSRGB;
		FColor* Pixels = static_cast<FColor*>(Texture->GetPlatformData()->Mips[0]->BulkData.Lock(LOCK_READ_WRITE));
		for (int32 Y = 0; Y < H; ++Y)
		{
			for (int32 X = 0; X < W; ++X) Pixels[int64(Y) * W + X] = Fill(X, Y);
		}
		Texture->GetPlatformData()->Mips[0]->BulkData.Unlock();
		Texture->UpdateResource();
		return Texture;
	}

	inline UTexture2D* MakePlainTexture(int32 W, int32 H, FColor Colour = FColor(200, 150, 100, 255))
	{
		return MakeTexture(W, H, true, [Colour](int32, int32) { return Colour; });
	}

	// "T <zoom> <pan x> <pan y>" and "Z <zoom> <normalized>", rounded to 1e-3.
	struct FEventLog
	{
		std::vector<std::string> Events;
		void Clear() { Events.clear(); }
		int32 Count(char Kind) const
		{
			int32 N = 0;
			for (const std::string& E : Events) N += E[0] == Kind ? 1 : 0;
			return N;
		}
	};

	inline std::string Format(const char* Kind, double A, double B, double C = 0.0, bool bThree = false)
	{
		char Buffer[128];
		if (bThree)
			std::snprintf(Buffer, sizeof Buffer, "%s %.3f %.3f %.3f", Kind, A, B, C);
		else
			std::snprintf(Buffer, sizeof Buffer, "%s %.3f %.3f", Kind, A, B);
		return Buffer;
	}

	// Binds a listener object to both events of the widget.
	inline void Listen(UImageCropperWidget* Widget, FEventLog& Log)
	{
		static UClass* Class = [] {
			UClass* C = UClass::CreateRuntimeClass(FName(TEXT("CropperEventListener")), UObject::StaticClass());
			return C;
		}();
		static FEventLog* Current = nullptr;
		static bool bFunctions = false;
		if (!bFunctions)
		{
			AddScriptFunction(Class, FName(TEXT("OnTransform")), FUNC_BlueprintCallable, {"Zoom", "PanOffset"},
				[](UObject*, float Zoom, FVector2D Pan) { Current->Events.push_back(Format("T", Zoom, Pan.X, Pan.Y, true)); });
			AddScriptFunction(Class, FName(TEXT("OnZoom")), FUNC_BlueprintCallable, {"Zoom", "NormalizedZoom"},
				[](UObject*, float Zoom, float Normalized) { Current->Events.push_back(Format("Z", Zoom, Normalized)); });
			bFunctions = true;
		}
		Current = &Log;
		UObject* Listener = NewObject<UObject>(Widget, Class);
		FScriptDelegate Transform, ZoomBinding;
		Transform.BindUFunction(Listener, FName(TEXT("OnTransform")));
		ZoomBinding.BindUFunction(Listener, FName(TEXT("OnZoom")));
		Widget->OnTransformChanged.Add(Transform);
		Widget->OnZoomChanged.Add(ZoomBinding);
	}
}
