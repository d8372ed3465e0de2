#pragma once

// Codes made by qrencode and zint, changed by ImageMagick, read by zbarimg as a peer.

#include <string>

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

	inline bool LoadPng(const std::string& Path, FSlateImage& Out)
	{
		return FSlateImage::LoadPng(FString::FromUTF8(Path), Out);
	}
}
