/*
 * Turns a ride's power samples, one per second, into a bar picture and saves it as a PNG.
 * DrawPowerChart checks its input, has the content classes made and raises DrawChart on a
 * temporary object; that function averages the samples into one value per pixel column, asks the
 * summary library for the axis, then paints background, grid and bars in that order. The picture
 * is built in a local result that reaches the caller on success alone. WritePowerChartPng encodes
 * such a result, and PowerChartPathFor derives a file name for it from the summary's path.
 */
#include "PowerChart.h"

#include "ContentScene.h"
#include "Misc/FileHelper.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"
#include "UObject/UObjectGlobals.h"
#include "WorldExport.h"

namespace
{
	const TCHAR* const ChartClassPath = TEXT("/Game/Summary.PowerChart");
	const TCHAR* const LibraryClassPath = TEXT("/Script/Zephyrun.CPP_FL_DataSummary");
	// Also keeps the int32 sums in range: 8192 x 8192 is 67,108,864 pixels, or 268,435,456 bytes
	// at four per pixel.
	constexpr int32 MaxSide = 8192;

	const FColor Background(16, 18, 24, 255);
	const FColor GridLine(58, 62, 74, 255);
	const FLinearColor BarBase(0.02f, 0.12f, 0.55f, 1.0f);
	const FLinearColor BarHighlight(1.0f, 0.32f, 0.02f, 1.0f);

	// The mean power of column Column's seconds.
	float ColumnWatts(const TArray<int32>& Watts, int32 Column, int32 Width)
	{
		const int64 Count = Watts.Num();
		// Count is 64-bit, so the product cannot overflow. Ten samples over 4 columns start at 0,
		// 2, 5 and 7, leaving no gap or overlap.
		const int64 Begin = Column * Count / Width;
		// With fewer samples than columns a slice would be empty and the mean a division by zero,
		// so it takes at least one sample: 3 samples over 8 columns show sample 0 in columns 0 to
		// 2.
		const int64 End = FMath::Max<int64>((Column + 1) * Count / Width, Begin + 1);
		double Sum = 0.0;
		for (int64 Second = Begin; Second < End; ++Second)
		{
			Sum += Watts[static_cast<int32>(Second)];
		}
		return static_cast<float>(Sum / static_cast<double>(End - Begin));
	}

	// The content class: clears the picture, draws a line at every axis step, then one
	// bar per column, calling the summary library by name as a content graph does.
	FRegisterContentClasses GChartClass([] {
		UClass* Class = UClass::CreateRuntimeClass(FName("PowerChart"), UObject::StaticClass(), CreatePackage(TEXT("/Game/Summary")));
		AddScriptFunction(Class, FName("DrawChart"), FUNC_BlueprintCallable,
			{"Watts", "Width", "Height", "Pixels", "AxisMin", "AxisMax", "AxisStep"},
			[](UObject*, const TArray<int32>& Watts, int32 Width, int32 Height, TArray<FColor>& Pixels, int32& AxisMin, int32& AxisMax,
				int32& AxisStep) {
				UClass* Library = StaticLoadClass(UObject::StaticClass(), nullptr, LibraryClassPath);
				UObject* Functions = Library ? Library->GetDefaultObject() : nullptr;
				TArray<float> Columns;
				float Highest = 0.0f;
				for (int32 Column = 0; Column < Width; ++Column)
				{
					Columns.Add(ColumnWatts(Watts, Column, Width));
					Highest = FMath::Max(Highest, Columns.Last());
				}
				RaiseEvent(Functions, FName("GetNiceYRange"), 0, FMath::CeilToInt32(Highest), AxisMin, AxisMax, AxisStep, 6);

				Pixels.Init(Background, Width * Height);
				// At least 1, because the row formula divides by it.
				const double Range = FMath::Max(AxisMax - AxisMin, 1);
				// A step of 0 would never end the loop, hence the test; Line is 64-bit so that
				// adding the step cannot wrap.
				for (int64 Line = AxisMin; AxisStep > 0 && Line <= AxisMax; Line += AxisStep)
				{
					const int32 Row = Height - 1 - FMath::FloorToInt32(static_cast<double>(Line - AxisMin) * Height / Range);
					for (int32 X = 0; Row >= 0 && Row < Height && X < Width; ++X)
					{
						Pixels[Row * Width + X] = GridLine;
					}
				}
				for (int32 Column = 0; Column < Width; ++Column)
				{
					RaiseEvent(Functions, FName("SetPixelBar"), Pixels, static_cast<float>(AxisMin), static_cast<float>(AxisMax), Columns[Column],
						Column, BarBase, BarHighlight, Height, Width, false);
				}
			});
	});
}

bool DrawPowerChart(const TArray<int32>& Watts, int32 Width, int32 Height, FPowerChart& Chart, FString& Error)
{
	if (Watts.IsEmpty())
	{
		Error = TEXT("the ride has no power to draw");
		return false;
	}
	if (Width < 1 || Height < 1 || Width > MaxSide || Height > MaxSide)
	{
		Error = FString::Printf(TEXT("a chart of %d x %d pixels cannot be drawn"), Width, Height);
		return false;
	}
	FContentClasses::MakeAll();
	UClass* ChartClass = StaticLoadClass(UObject::StaticClass(), nullptr, ChartClassPath);
	if (!ChartClass)
	{
		Error = TEXT("the chart's content class is missing");
		return false;
	}
	UObject* Drawer = NewObject<UObject>(GetTransientPackage(), ChartClass);
	FPowerChart Result;
	Result.Width = Width;
	Result.Height = Height;
	const bool bOk = RaiseEvent(Drawer, FName("DrawChart"), Watts, Width, Height, Result.Pixels, Result.AxisMin, Result.AxisMax, Result.AxisStep);
	// Released before the result is checked, so that success and failure both let go of it.
	Drawer->MarkAsGarbage();
	if (!bOk || Result.Pixels.Num() != Width * Height)
	{
		Error = TEXT("the chart's content could not draw");
		return false;
	}
	Chart = MoveTemp(Result);
	return true;
}

bool WritePowerChartPng(const FPowerChart& Chart, const FString& Path, FString& Error)
{
	TArray<uint8> Rgba;
	Rgba.Reserve(Chart.Pixels.Num() * 4);
	for (const FColor& Pixel : Chart.Pixels)
	{
		// Channels are appended by name because FColor's memory order on little-endian platforms
		// is B, G, R, A; a raw copy would swap red and blue.
		Rgba.Append({Pixel.R, Pixel.G, Pixel.B, Pixel.A});
	}
	const TArray<uint8> Png = FWorldExport::EncodePng(Rgba, Chart.Width, Chart.Height);
	if (Png.IsEmpty() || !FFileHelper::SaveArrayToFile(Png, *Path))
	{
		Error = FString::Printf(TEXT("cannot write the power chart '%s'"), *Path);
		return false;
	}
	return true;
}

FString PowerChartPathFor(const FString& SummaryFile)
{
	const int32 Slash = SummaryFile.FindLastCharByPredicate([](TCHAR C) { return C == TEXT('/') || C == TEXT('\\'); });
	int32 Dot = INDEX_NONE;
	// The dot must lie beyond the first character of the file name, so "a.b/ride" and "a/.ride"
	// count as having no extension. "out/ride.json" becomes "out/ridePower.png".
	const bool bExtension = SummaryFile.FindLastChar(TEXT('.'), Dot) && Dot > Slash + 1;
	return (bExtension ? SummaryFile.Left(Dot) : SummaryFile) + TEXT("Power.png");
}
