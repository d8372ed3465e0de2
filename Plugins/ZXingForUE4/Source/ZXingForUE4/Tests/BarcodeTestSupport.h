#pragma once

// Codes made by qrencode and zint, changed by ImageMagick, read by zbarimg as a peer.

#include <string>

#include <cstring>

#include "Engine/Texture2D.h"
#include "FileTestSupport.h"
#include "Rendering/SlateRenderer.h"

namespace BarcodeTest
{
	using KestoTest::Quote;
	using KestoTest::RunCommand;

	// Runs a generator that writes Path; empty when it failed.
	inline bool Generate(const std::string& Command)
	{
		return RunCommand(Command + " >/dev/null 2>&1").ExitCode == 0;
	}

	// ImageMagick's options applied to a picture in place (flattened onto white first, so
	// rotations keep a light ground).
	inline bool Transform(const std::string& Path, const std::string& Options)
	{
		if (Options.empty())
		{
			return true;
		}
		return RunCommand("convert " + Quote(Path) + " -background white -flatten " + Options + " PNG32:" + Quote(Path) + " 2>/dev/null").ExitCode == 0;
	}

	// What zbarimg reads ("" for nothing), type prefixes left out, one line per code.
	inline std::string Zbar(const std::string& Path)
	{
		const std::string Out = RunCommand("zbarimg -q --raw " + Quote(Path) + " 2>/dev/null").Output;
		return Out.empty() || Out.back() != '\n' ? Out : Out.substr(0, Out.size() - 1);
	}

	// A texture of the picture's pixels in the format given (B, G, R, A bytes as loaded, or
	// R, G, B, A for PF_R8G8B8A8, as a camera texture holds them).
	inline UTexture2D* TextureOf(const FSlateImage& Image, EPixelFormat Format = PF_B8G8R8A8)
	{
		UTexture2D* Texture = UTexture2D::CreateTransient(Image.Width, Image.Height, Format);
		uint8* Data = static_cast<uint8*>(Texture->GetPlatformData()->Mips[0]->BulkData.Lock(LOCK_READ_WRITE));
		for (int32 i = 0; i < Image.Pixels.Num(); ++i)
		{
			const FColor& C = Image.Pixels[i];
			const uint8 Bytes[4] = {Format == PF_R8G8B8A8 ? C.R : C.B, C.G, Format == PF_R8G8B8A8 ? C.B : C.R, C.A};
			std::memcpy(Data + i * 4, Bytes, 4);
		}
		Texture->GetPlatformData()->Mips[0]->BulkData.Unlock();
		Texture->UpdateResource();
		return Texture;
	}

	inline bool LoadPng(const std::string& Path, FSlateImage& Out)
	{
		return FSlateImage::LoadPng(FString::FromUTF8(Path), Out);
	}
}
