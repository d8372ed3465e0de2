// "CropperScene": the image cropper over a generated photo-like picture (sky, sun, hills,
// a lake, grain). "--cropper-zoom Z" and "--cropper-pan X,Y" set the view,
// "--cropper-overlay-everywhere" dims beyond the image too, "--cropper-export DIR" writes
// the cropped texture (512 x 512, with and without the circular alpha) as PNG when the
// program ends. With --window the picture drags and zooms with the mouse.

#include <cmath>
#include <cstdio>
#include <string>

#include "ContentScene.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "GameWindow.h"
#include "ImageCropperWidget.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Misc/Paths.h"
#include "Rendering/SlateRenderer.h"

namespace
{
	// The defaults show the whole picture unmoved; an empty ExportDir means that nothing is
	// written at the end.
	struct FCropperSceneSettings
	{
		float Zoom = 1.0f;
		FVector2D Pan = FVector2D::ZeroVector;
		bool bEverywhere = false;
		FString ExportDir;
	};

	FCropperSceneSettings& Settings()
	{
		static FCropperSceneSettings* Instance = new FCropperSceneSettings();
		return *Instance;
	}

	// Hands out a reference to the pointer, so StartCropperScene can store the widget that
	// FinishCropperScene later reads. It stays null if the scene never started.
	UImageCropperWidget*& SceneCropper()
	{
		static UImageCropperWidget* Cropper = nullptr;
		return Cropper;
	}

	// Hashes a grid point to a value from 0 to 1, both ends included. The arithmetic is unsigned,
	// so overflow wraps in a defined way and the same point gives the same value on every run; (0,
	// 0) gives 0.
	double Noise(int32 X, int32 Y)
	{
		uint32 H = uint32(X) * 374761393u + uint32(Y) * 668265263u;
		H = (H ^ (H >> 13)) * 1274126177u;
		return double((H ^ (H >> 16)) & 0xFFFF) / 65535.0;
	}

	// A landscape: a sky gradient with a sun, two ranges of hills, a lake that mirrors the
	// sky, and a little grain, so that zoom, pan and the crop are easy to follow by eye.
	UTexture2D* MakePicture(int32 W, int32 H)
	{
		// This pixel format has the byte order of FColor, which lets the locked mip be written as
		// an array of FColor.
		UTexture2D* Texture = UTexture2D::CreateTransient(W, H, PF_B8G8R8A8, FName(TEXT("Landscape")));
		FColor* Pixels = static_cast<FColor*>(Texture->GetPlatformData()->Mips[0]->BulkData.Lock(LOCK_READ_WRITE));
		for (int32 Y = 0; Y < H; ++Y)
		{
			for (int32 X = 0; X < W; ++X)
			{
				const double U = double(X) / W, V = double(Y) / H;
				double R = 0.35 + 0.4 * V, G = 0.55 + 0.3 * V, B = 0.95 - 0.1 * V;
				// Scaling the horizontal part by W / H measures the distance in picture heights,
				// so the sun is round in a picture that is not square. At 1024 x 768 its radius of
				// 0.06 is about 46 pixels.
				const double Sun = std::hypot((U - 0.72) * W / H, V - 0.22);
				// Around the disc a glow fades out: the blend K is 0.5 at the disc's edge, 0.25 at
				// a distance of 0.09 and 0 at 0.12.
				if (Sun < 0.06) { R = 1.0; G = 0.9; B = 0.55; }
				else if (Sun < 0.12) { const double K = (0.12 - Sun) / 0.06 * 0.5; R += (1.0 - R) * K; G += (0.9 - G) * K; B += (0.6 - B) * K; }
				// V grows downwards, so these are the heights below which each range of hills
				// starts: Far stays within 0.46 to 0.64, Near within 0.58 to 0.78.
				const double Far = 0.55 + 0.06 * std::sin(U * 9.0) + 0.03 * std::sin(U * 23.0 + 1.0);
				const double Near = 0.68 + 0.08 * std::sin(U * 5.0 + 2.0) + 0.02 * std::sin(U * 31.0);
				// The layers are painted from back to front, each overwriting the last, so the
				// order of these tests matters. The lake starts at 0.82, below the lowest crest of
				// the near hills, and so lies wholly within them.
				if (V > Far) { R = 0.35; G = 0.45; B = 0.55; }
				if (V > Near) { R = 0.2 + 0.2 * (V - Near); G = 0.45 + 0.3 * Noise(X / 4, Y / 4) * 0.3; B = 0.15; }
				if (V > 0.82 && U > 0.15 && U < 0.7) { R = 0.25; G = 0.45; B = 0.75 + 0.1 * std::sin(Y * 0.8); }
				// From -0.03 to 0.03, and the same for all three channels, so the grain changes
				// brightness and hardly touches the hue.
				const double Grain = (Noise(X, Y) - 0.5) * 0.06;
				// The clamp must come before the cast: a channel at 1.0 with grain 0.03 rounds to
				// 263, which as a byte would wrap to 7.
				auto Byte = [Grain](double C) { return uint8(FMath::Clamp(std::lround((C + Grain) * 255.0), 0L, 255L)); };
				Pixels[Y * W + X] = FColor(Byte(R), Byte(G), Byte(B), 255);
			}
		}
		// The mip is unlocked before UpdateResource, which rebuilds the render resource from it.
		// SaveTexture reads its pixels from that resource.
		Texture->GetPlatformData()->Mips[0]->BulkData.Unlock();
		Texture->UpdateResource();
		return Texture;
	}

	// A null texture counts as a failure, so the result of CreateCroppedTexture can be passed
	// straight in.
	bool SaveTexture(UTexture2D* Texture, const FString& File)
	{
		if (Texture == nullptr)
		{
			return false;
		}
		FSlateImage Image;
		Image.Width = Texture->GetSizeX();
		Image.Height = Texture->GetSizeY();
		Image.Pixels = Texture->GetResource()->Pixels;
		return Image.SavePng(File);
	}

	int32 StartCropperScene(FEngineLoop& Loop)
	{
		const FCropperSceneSettings& S = Settings();
		UImageCropperWidget* Cropper =
			NewObject<UImageCropperWidget>(Loop.GetWorld(), UImageCropperWidget::StaticClass(), FName(TEXT("Cropper")));
		Cropper->AddToRoot();
		SceneCropper() = Cropper;
		Cropper->SetSourceTexture(MakePicture(1024, 768), true);
		Cropper->BackgroundColor = FLinearColor(0.02f, 0.02f, 0.03f, 1.0f);
		Cropper->bOverlayOnlyOnImage = !S.bEverywhere;
		Cropper->BorderThickness = 2.0f;
		FGameWindow::Get().AddViewportWidgetContent(Cropper->TakeWidget(), 0);
		// The view is laid out for the window's size (the widget fills it).
		const FVector2D View = FGameWindow::Get().GetWindow()->GetSizeInScreen() / double(FGameWindow::Get().GetWindow()->GetDPIScaleFactor());
		// View is the window's size divided by its DPI scale: 1600 x 1200 at scale 2 becomes 800 x
		// 600. Half of it is the centre, so the zoom keeps the middle in place. The pan follows,
		// because zooming about a point would also scale an offset already there.
		Cropper->ZoomAt(S.Zoom, View * 0.5, View);
		Cropper->PanBy(S.Pan, View);
		return 0;
	}

	// Runs at the end of the program, so the crop shows the view as the user left it, with any
	// dragging and zooming by mouse.
	void FinishCropperScene(FEngineLoop&)
	{
		UImageCropperWidget* Cropper = SceneCropper();
		if (Cropper == nullptr || Settings().ExportDir.IsEmpty())
		{
			return;
		}
		const FString Dir = Settings().ExportDir;
		// Stops at the first file that fails, so later ones may be missing although earlier ones
		// were written.
		const bool bOk = SaveTexture(Cropper->CreateCroppedTexture(512, false), FPaths::Combine(Dir, TEXT("Cropped.png"))) &&
			SaveTexture(Cropper->CreateCroppedTexture(512, true), FPaths::Combine(Dir, TEXT("CroppedCircle.png"))) &&
			SaveTexture(Cropper->SourceTexture, FPaths::Combine(Dir, TEXT("Source.png")));
		if (!bOk)
		{
			std::fprintf(stderr, "KESTO: could not write the cropped textures to %s\n", TCHAR_TO_UTF8(*Dir));
			// This handler returns nothing, so the exit code is its way to report the failure to
			// the caller of the program.
			SetProgramExitCode(1);
		}
	}

	FRegisterContentScene GCropperScene({TEXT("CropperScene"),
		TEXT("the image cropper over a generated picture; --cropper-zoom Z, --cropper-pan X,Y, --cropper-overlay-everywhere, --cropper-export DIR"),
		&StartCropperScene, &FinishCropperScene});
	FRegisterProgramOption GZoom({"--cropper-zoom", "Z", "CropperScene: the zoom (1 to 8)", [](const std::string& V) -> std::string {
		char* End = nullptr;
		const float Zoom = std::strtof(V.c_str(), &End);
		// The whole text must be a number: "2x" leaves End on the x and is refused. The range test
		// is negated so that NaN, which fails both comparisons, is refused too.
		if (End == V.c_str() || *End != '\0' || !(Zoom >= 1.0f && Zoom <= 8.0f))
		{
			return "--cropper-zoom takes a number from 1 to 8";
		}
		Settings().Zoom = Zoom;
		return {};
	}});
	FRegisterProgramOption GPan({"--cropper-pan", "X,Y", "CropperScene: move the picture by X, Y units", [](const std::string& V) -> std::string {
		double X = 0, Y = 0;
		char Tail = 0;
		// The extra %c catches trailing text: "10,20" fills two values and passes, "10,20z" fills
		// three and does not. The isfinite tests are needed because %lf also reads "inf" and
		// "nan".
		if (std::sscanf(V.c_str(), "%lf,%lf%c", &X, &Y, &Tail) != 2 || !std::isfinite(X) || !std::isfinite(Y))
		{
			return "--cropper-pan takes two numbers, X,Y";
		}
		Settings().Pan = FVector2D(X, Y);
		return {};
	}});
	FRegisterProgramOption GEverywhere({"--cropper-overlay-everywhere", "", "CropperScene: dim beyond the picture too",
		[](const std::string&) -> std::string {
			Settings().bEverywhere = true;
			return {};
		}});
	// Like the other cropper options it only stores its value and does not select the scene.
	FRegisterProgramOption GExport({"--cropper-export", "DIR", "CropperScene: write the cropped textures as PNG into DIR at the end",
		[](const std::string& V) -> std::string {
			if (V.empty()) return "--cropper-export takes a folder";
			Settings().ExportDir = FString::FromUTF8(V.c_str());
			return {};
		}});
}
