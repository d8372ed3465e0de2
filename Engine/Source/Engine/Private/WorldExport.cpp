/*
 * Turns a world's registered components into polylines, boxes and triangle meshes in world space,
 * and writes them as Wavefront OBJ text or a PNG picture. The constructor fills the three lists by
 * component type; AddSpline and AddArrow append more polylines. ToObj and Render only read the
 * lists, so everything to be shown must be added first. Render fits the box from GetSceneBox into
 * a canvas seen from above or from the side and returns RGBA bytes, which EncodePng compresses.
 * WriteObj and WritePng add the file step and an error text.
 */
#include "WorldExport.h"

#include <png.h>

#include <algorithm>
#include <cmath>

#include "Components/InstancedStaticMeshComponent.h"
#include "Components/ShapeComponent.h"
#include "Components/SplineComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Misc/FileHelper.h"
#include "ProceduralMeshComponent.h"

namespace
{
	const FColor TrackColor(200, 30, 30, 255);
	const FColor MeshColor(120, 120, 130, 255);
	const FColor InstanceColor(40, 150, 60, 255);
	const FColor ShapeColor(40, 90, 200, 255);
	const FColor SectionColor(200, 170, 110, 255);

	FString ComponentName(const UActorComponent* Component)
	{
		const AActor* Owner = Component->GetOwner();
		return (Owner ? Owner->GetName() + TEXT(".") : FString()) + Component->GetName();
	}
}

// Scale goes into the extent and rotation is kept apart, so the box stays oriented instead of
// growing to an axis-aligned one. The extent takes absolute scale, because a mirrored axis would
// make it negative: X from 0 to 2 with scale -3 has its centre at -3 and extent 3, which covers -6
// to 0.
FWorldExportBox FWorldExportBox::FromBounds(const FBox& Local, const FTransform& ToWorld, const FColor& Color, const FString& Name)
{
	FWorldExportBox Box;
	const FVector Scale = ToWorld.GetScale3D();
	Box.Center = ToWorld.TransformPosition(Local.GetCenter());
	Box.Rotation = ToWorld.GetRotation();
	Box.Extent = Local.GetExtent() * FVector(FMath::Abs(Scale.X), FMath::Abs(Scale.Y), FMath::Abs(Scale.Z));
	Box.Color = Color;
	Box.Name = Name;
	return Box;
}

void FWorldExportBox::GetCorners(FVector OutCorners[8]) const
{
	for (int32 i = 0; i < 8; ++i)
	{
		// Bit 0 of the index picks the X side, bit 1 Y and bit 2 Z, so corner 5 is (+X, -Y, +Z).
		// The face table in ToObj depends on this numbering.
		const FVector Local((i & 1) ? Extent.X : -Extent.X, (i & 2) ? Extent.Y : -Extent.Y, (i & 4) ? Extent.Z : -Extent.Z);
		OutCorners[i] = Center + Rotation.RotateVector(Local);
	}
}

FWorldExport::FWorldExport(const UWorld* World, double SplineStep)
{
	if (World == nullptr)
	{
		return;
	}
	SplineStep = FMath::Max(SplineStep, 1.0);
	for (const AActor* Actor : World->GetActors())
	{
		if (!IsValid(Actor) || Actor->IsActorBeingDestroyed())
		{
			continue;
		}
		for (const UActorComponent* Component : Actor->GetComponents())
		{
			if (!IsValid(Component) || !Component->IsRegistered())
			{
				continue;
			}
			const FString Name = ComponentName(Component);
			// The order of these tests matters. In Unreal's class tree spline meshes and instanced
			// meshes are themselves static mesh components, so testing for the plain kind first
			// would turn each of them into a single box.
			if (const USplineComponent* Spline = Cast<USplineComponent>(Component))
			{
				AddSpline(*Spline, SplineStep, TrackColor, Name);
			}
			else if (const USplineMeshComponent* Piece = Cast<USplineMeshComponent>(Component))
			{
				FWorldExportPolyline Line;
				Line.Name = Name;
				Line.Color = MeshColor;
				const FTransform ToWorld = Piece->GetComponentTransform();
				// Seventeen points make sixteen straight pieces, with the parameter running from 0
				// to 1 inclusive; i = 8 gives 0.5.
				for (int32 i = 0; i <= 16; ++i)
				{
					Line.Points.Add(ToWorld.TransformPosition(Piece->EvalPosition(i / 16.0)));
				}
				Polylines.Add(MoveTemp(Line));
			}
			else if (const UInstancedStaticMeshComponent* Instances = Cast<UInstancedStaticMeshComponent>(Component))
			{
				// Without a mesh the box has no size, but each instance still shows its place and
				// name.
				const FBox MeshBox = Instances->GetStaticMesh() ? Instances->GetStaticMesh()->GetBoundingBox() : FBox(FVector::ZeroVector, FVector::ZeroVector);
				for (int32 i = 0; i < Instances->GetInstanceCount(); ++i)
				{
					FTransform T;
					Instances->GetInstanceTransform(i, T, true);
					Boxes.Add(FWorldExportBox::FromBounds(MeshBox, T, InstanceColor, FString::Printf(TEXT("%s.%d"), *Name, i)));
				}
			}
			else if (const UStaticMeshComponent* Mesh = Cast<UStaticMeshComponent>(Component))
			{
				const FBox MeshBox = Mesh->GetStaticMesh() ? Mesh->GetStaticMesh()->GetBoundingBox() : FBox(FVector::ZeroVector, FVector::ZeroVector);
				Boxes.Add(FWorldExportBox::FromBounds(MeshBox, Mesh->GetComponentTransform(), MeshColor, Name));
			}
			else if (const UProceduralMeshComponent* Procedural = Cast<UProceduralMeshComponent>(Component))
			{
				const FTransform ToWorld = Procedural->GetComponentTransform();
				for (int32 s = 0; s < Procedural->GetNumSections(); ++s)
				{
					const FProcMeshSection* Section = Procedural->GetProcMeshSection(s);
					if (Section == nullptr || Section->ProcVertexBuffer.Num() == 0)
					{
						continue;
					}
					FWorldExportMesh Out;
					Out.Name = FString::Printf(TEXT("%s.%d"), *Name, s);
					Out.Color = SectionColor;
					for (const FProcMeshVertex& V : Section->ProcVertexBuffer)
					{
						Out.Vertices.Add(ToWorld.TransformPosition(V.Position));
					}
					for (uint32 Index : Section->ProcIndexBuffer)
					{
						// Indices stay relative to this section's own vertices; ToObj adds the
						// offset into the whole file.
						Out.Triangles.Add(static_cast<int32>(Index));
					}
					Meshes.Add(MoveTemp(Out));
				}
			}
			else if (const UShapeComponent* Shape = Cast<UShapeComponent>(Component))
			{
				TArray<FPlacedCollisionShape> Placed;
				Shape->GetWorldCollisionShapes(Placed);
				for (const FPlacedCollisionShape& P : Placed)
				{
					// Only the extents are used, so a shape of any kind is shown as a box.
					const FVector Extent = P.Shape.GetExtent();
					Boxes.Add(FWorldExportBox::FromBounds(FBox(-Extent, Extent), FTransform(P.Rotation, P.Location), ShapeColor, Name));
				}
			}
		}
	}
}

void FWorldExport::AddSpline(const USplineComponent& Spline, double Step, const FColor& Color, const FString& Name)
{
	FWorldExportPolyline Line;
	Line.Name = Name;
	Line.Color = Color;
	const double Length = Spline.GetSplineLength();
	// The step is shortened so that the points are evenly spaced and the last one lands on the
	// end. A length of 250 with Step 100 gives 3 pieces and points at 0, 83.3, 166.7 and 250. A
	// length of zero still gives one piece, so the division below is by at least 1.
	const int32 Steps = FMath::Clamp(static_cast<int32>(std::ceil(Length / FMath::Max(Step, 1.0))), 1, 100000);
	for (int32 i = 0; i <= Steps; ++i)
	{
		Line.Points.Add(Spline.GetLocationAtDistanceAlongSpline(static_cast<float>(Length * i / Steps), ESplineCoordinateSpace::World));
	}
	Polylines.Add(MoveTemp(Line));
}

void FWorldExport::AddArrow(const FTransform& Pose, double Length, const FColor& Color, const FString& Name)
{
	const FVector Tail = Pose.GetLocation();
	const FVector Forward = Pose.GetRotation().GetForwardVector();
	const FVector Right = Pose.GetRotation().GetRightVector() * (Length * 0.2);
	const FVector Up = Pose.GetRotation().GetUpVector() * (Length * 0.2);
	const FVector Tip = Tail + Forward * Length;
	const FVector Back = Tip - Forward * (Length * 0.3);
	FWorldExportPolyline Line;
	// One unbroken stroke that returns to Tip between the four barbs. With Length 100 each barb
	// ends 30 behind the tip and 20 off the shaft.
	Line.Points = {Tail, Tip, Back + Right, Tip, Back - Right, Tip, Back + Up, Tip, Back - Up};
	Line.Color = Color;
	Line.Name = Name;
	Polylines.Add(MoveTemp(Line));
}

FBox FWorldExport::GetSceneBox() const
{
	// Starts out invalid and stays so when there is nothing to export; FCanvas tests for that.
	FBox Box(ForceInit);
	for (const FWorldExportPolyline& Line : Polylines)
	{
		for (const FVector& P : Line.Points)
		{
			Box += P;
		}
	}
	for (const FWorldExportBox& B : Boxes)
	{
		// All eight corners are needed, since the box may be rotated and its extent alone would
		// not bound it.
		FVector Corners[8];
		B.GetCorners(Corners);
		for (const FVector& C : Corners)
		{
			Box += C;
		}
	}
	for (const FWorldExportMesh& M : Meshes)
	{
		for (const FVector& V : M.Vertices)
		{
			Box += V;
		}
	}
	return Box;
}

FString FWorldExport::ToObj() const
{
	FString Obj = TEXT("# KESTO world export: engine units, Z up, X forward, Y right\n");
	int32 NextVertex = 1;
	// Writes a vertex and returns its number. OBJ numbers vertices from 1 through the whole file,
	// not per object, so NextVertex is not reset between objects.
	auto Vertex = [&](const FVector& P) {
		Obj += FString::Printf(TEXT("v %.3f %.3f %.3f\n"), P.X, P.Y, P.Z);
		return NextVertex++;
	};
	for (const FWorldExportPolyline& Line : Polylines)
	{
		Obj += FString::Printf(TEXT("o %s\n"), *Line.Name);
		const int32 First = NextVertex;
		for (const FVector& P : Line.Points)
		{
			Vertex(P);
		}
		// A line element names its vertices in order, here the run that was just written.
		Obj += TEXT("l");
		for (int32 i = First; i < NextVertex; ++i)
		{
			Obj += FString::Printf(TEXT(" %d"), i);
		}
		Obj += TEXT("\n");
	}
	// Faces of a box by corner bits (outward when the box is not mirrored).
	static const int32 Faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
	// The group last written, pointing into Boxes, which does not change here. A new group line
	// appears only when the name differs, so boxes of one group should stand next to each other in
	// the list.
	const FString* Group = nullptr;
	for (const FWorldExportBox& B : Boxes)
	{
		if (!B.Group.IsEmpty() && (Group == nullptr || *Group != B.Group))
		{
			Obj += FString::Printf(TEXT("g %s\n"), *B.Group);
			Group = &B.Group;
		}
		Obj += FString::Printf(TEXT("o %s\n"), *B.Name);
		FVector Corners[8];
		B.GetCorners(Corners);
		const int32 First = NextVertex;
		for (const FVector& C : Corners)
		{
			Vertex(C);
		}
		for (const auto& Face : Faces)
		{
			// For a box whose First is 9, the face {0, 2, 3, 1} becomes "f 9 11 12 10".
			Obj += FString::Printf(TEXT("f %d %d %d %d\n"), First + Face[0], First + Face[1], First + Face[2], First + Face[3]);
		}
	}
	for (const FWorldExportMesh& M : Meshes)
	{
		Obj += FString::Printf(TEXT("o %s\n"), *M.Name);
		const int32 First = NextVertex;
		for (const FVector& V : M.Vertices)
		{
			Vertex(V);
		}
		// The bound drops one or two indices left over at the end that make no whole triangle.
		for (int32 i = 0; i + 2 < M.Triangles.Num(); i += 3)
		{
			Obj += FString::Printf(TEXT("f %d %d %d\n"), First + M.Triangles[i], First + M.Triangles[i + 1], First + M.Triangles[i + 2]);
		}
	}
	return Obj;
}

namespace
{
	// A picture with the scene's box, seen along one axis, fitted in, keeping proportions.
	struct FCanvas
	{
		int32 Width = 0;
		int32 Height = 0;
		// Four bytes per pixel in the order R, G, B, A, row by row from the top.
		TArray<uint8> Pixels;
		// A flattened coordinate becomes a pixel as value * Scale + Offset, with one scale for
		// both axes so that shapes are not stretched.
		double Scale = 1.0;
		double OffsetX = 0.0;
		double OffsetY = 0.0;
		bool bSide = false;

		// The picture's axes: X and Y from above, X and -Z from the side (up is up).
		FVector Flat(const FVector& P) const { return bSide ? FVector(P.X, -P.Z, 0.0) : P; }

		FCanvas(int32 InWidth, int32 InHeight, const FBox& SceneBox, bool bInSide) : Width(InWidth), Height(InHeight), bSide(bInSide)
		{
			// Rebuilt from the two corners because negating Z swaps lowest and highest: Z from 0
			// to 10 becomes -10 to 0, and adding points puts Min and Max back in order.
			FBox Scene(ForceInit);
			if (SceneBox.IsValid)
			{
				Scene += Flat(SceneBox.Min);
				Scene += Flat(SceneBox.Max);
			}
			Pixels.SetNumZeroed(Width * Height * 4);
			for (int32 i = 0; i < Width * Height; ++i)
			{
				Pixels[i * 4 + 0] = 245;
				Pixels[i * 4 + 1] = 245;
				Pixels[i * 4 + 2] = 240;
				Pixels[i * 4 + 3] = 255;
			}
			const FVector Size = Scene.IsValid ? Scene.Max - Scene.Min : FVector(1.0, 1.0, 1.0);
			const double Margin = 0.05;
			// The tighter axis decides. A 1000 x 500 picture of a 900 x 900 scene compares 900 /
			// 900 with 450 / 900 and takes 0.5. Sizes below 1 count as 1, so a scene that is flat
			// along an axis does not divide by zero.
			Scale = FMath::Min(Width * (1.0 - 2 * Margin) / FMath::Max(Size.X, 1.0), Height * (1.0 - 2 * Margin) / FMath::Max(Size.Y, 1.0));
			const FVector Centre = Scene.IsValid ? Scene.GetCenter() : FVector::ZeroVector;
			// Puts the scene's centre in the middle of the picture: with Width 1000, Scale 0.5 and
			// a centre at X 100 the offset is 450, and 100 * 0.5 + 450 is 500.
			OffsetX = Width * 0.5 - Centre.X * Scale;
			OffsetY = Height * 0.5 - Centre.Y * Scale;
		}

		FVector2D ToPixel(const FVector& World) const
		{
			const FVector P = Flat(World);
			return FVector2D(P.X * Scale + OffsetX, P.Y * Scale + OffsetY);
		}

		void Plot(int32 X, int32 Y, const FColor& C, double Alpha = 1.0)
		{
			// Clipping happens here, pixel by pixel, so Line and FillHull may pass points outside
			// the picture.
			if (X < 0 || Y < 0 || X >= Width || Y >= Height)
			{
				return;
			}
			uint8* P = &Pixels[(Y * Width + X) * 4];
			// Moves each channel from the present colour towards C by Alpha: 245 towards 200 at
			// 0.6 gives 218. The fourth byte is left alone, so the picture stays opaque.
			P[0] = static_cast<uint8>(P[0] + (C.R - P[0]) * Alpha);
			P[1] = static_cast<uint8>(P[1] + (C.G - P[1]) * Alpha);
			P[2] = static_cast<uint8>(P[2] + (C.B - P[2]) * Alpha);
		}

		void Line(const FVector2D& A, const FVector2D& B, const FColor& C, int32 Thickness)
		{
			const double Length = (B - A).Size();
			// About two samples per pixel of length, so the line has no gaps; a line of length 10
			// takes 21 steps. At least one step keeps the division below valid when both ends
			// coincide.
			const int32 Steps = FMath::Clamp(static_cast<int32>(Length * 2.0) + 1, 1, 1 << 20);
			for (int32 i = 0; i <= Steps; ++i)
			{
				const FVector2D P = A + (B - A) * (static_cast<double>(i) / Steps);
				// Integer division makes the brush run from -1 to 1 for a thickness of 3, and only
				// 0 for 1.
				for (int32 dy = -Thickness / 2; dy <= Thickness / 2; ++dy)
				{
					for (int32 dx = -Thickness / 2; dx <= Thickness / 2; ++dx)
					{
						Plot(static_cast<int32>(std::floor(P.X)) + dx, static_cast<int32>(std::floor(P.Y)) + dy, C);
					}
				}
			}
		}

		// Fills the convex hull of the points (corners of a box seen from above).
		void FillHull(TArray<FVector2D> Points, const FColor& C, double Alpha)
		{
			// The hull walk below needs the points ordered by X and then Y. Points came in by
			// value, so the caller's order is kept.
			std::sort(Points.begin(), Points.end(), [](const FVector2D& A, const FVector2D& B) { return A.X < B.X || (A.X == B.X && A.Y < B.Y); });
			TArray<FVector2D> Hull;
			auto Cross = [](const FVector2D& O, const FVector2D& A, const FVector2D& B) {
				return (A.X - O.X) * (B.Y - O.Y) - (A.Y - O.Y) * (B.X - O.X);
			};
			// Monotone chain: the first pass builds one side of the hull in sorted order, the
			// second builds the other side backwards. Start keeps the second pass from removing
			// corners that the first one settled.
			for (int32 Pass = 0; Pass < 2; ++Pass)
			{
				const int32 Start = Hull.Num();
				for (int32 k = 0; k < Points.Num(); ++k)
				{
					const FVector2D& P = Points[Pass == 0 ? k : Points.Num() - 1 - k];
					// Drops the last corner while it does not make a strict turn, which also
					// removes duplicates and points along an edge. The corners that stay all turn
					// the same way, and the inside test below relies on that.
					while (Hull.Num() >= Start + 2 && Cross(Hull[Hull.Num() - 2], Hull.Last(), P) <= 0.0)
					{
						Hull.Pop();
					}
					Hull.Add(P);
				}
				// The last point of each pass is also the first of the other one.
				Hull.Pop();
			}
			// Fewer than three corners means that the points coincide or lie on one line, such as
			// a box without size, so they are drawn as single pixels.
			if (Hull.Num() < 3)
			{
				for (const FVector2D& P : Points)
				{
					Plot(static_cast<int32>(std::floor(P.X)), static_cast<int32>(std::floor(P.Y)), C);
				}
				return;
			}
			double MinX = Hull[0].X, MaxX = Hull[0].X, MinY = Hull[0].Y, MaxY = Hull[0].Y;
			for (const FVector2D& P : Hull)
			{
				MinX = FMath::Min(MinX, P.X);
				MaxX = FMath::Max(MaxX, P.X);
				MinY = FMath::Min(MinY, P.Y);
				MaxY = FMath::Max(MaxY, P.Y);
			}
			// The search is limited to the part of the hull's bounds within the picture; a hull
			// wholly outside leaves an empty range.
			const int32 X0 = FMath::Max(0, static_cast<int32>(std::floor(MinX)));
			const int32 X1 = FMath::Min(Width - 1, static_cast<int32>(std::ceil(MaxX)));
			const int32 Y0 = FMath::Max(0, static_cast<int32>(std::floor(MinY)));
			const int32 Y1 = FMath::Min(Height - 1, static_cast<int32>(std::ceil(MaxY)));
			for (int32 Y = Y0; Y <= Y1; ++Y)
			{
				for (int32 X = X0; X <= X1; ++X)
				{
					const FVector2D P(X + 0.5, Y + 0.5);
					bool bInside = true;
					for (int32 i = 0; i < Hull.Num() && bInside; ++i)
					{
						// A pixel belongs to the hull when its centre is on the inner side of
						// every edge, or on the edge itself.
						bInside = Cross(Hull[i], Hull[(i + 1) % Hull.Num()], P) >= 0.0;
					}
					if (bInside)
					{
						Plot(X, Y, C, Alpha);
					}
				}
			}
			for (int32 i = 0; i < Hull.Num(); ++i)
			{
				// A solid outline over the translucent fill keeps overlapping boxes apart.
				Line(Hull[i], Hull[(i + 1) % Hull.Num()], C, 1);
			}
		}
	};
}

TArray<uint8> FWorldExport::Render(int32 Width, int32 Height, EView View) const
{
	// Widened to 64 bits before multiplying, so large sizes cannot wrap past the limit. The limit
	// is 2^26 pixels, which 8192 x 8192 just meets, and four bytes for each still fit an int32
	// count.
	if (Width <= 0 || Height <= 0 || static_cast<int64>(Width) * Height > (1 << 26))
	{
		return {};
	}
	FCanvas Canvas(Width, Height, GetSceneBox(), View == EView::Side);
	// Later shapes cover earlier ones whatever their depth: meshes first, then boxes, then
	// polylines, so that tracks stay visible on top.
	for (const FWorldExportMesh& M : Meshes)
	{
		for (int32 i = 0; i + 2 < M.Triangles.Num(); i += 3)
		{
			const FVector2D A = Canvas.ToPixel(M.Vertices[M.Triangles[i]]);
			const FVector2D B = Canvas.ToPixel(M.Vertices[M.Triangles[i + 1]]);
			const FVector2D C = Canvas.ToPixel(M.Vertices[M.Triangles[i + 2]]);
			Canvas.FillHull({A, B, C}, M.Color, 0.35);
		}
	}
	for (const FWorldExportBox& B : Boxes)
	{
		FVector Corners[8];
		B.GetCorners(Corners);
		TArray<FVector2D> Points;
		for (const FVector& C : Corners)
		{
			Points.Add(Canvas.ToPixel(C));
		}
		Canvas.FillHull(Points, B.Color, 0.6);
	}
	for (const FWorldExportPolyline& Line : Polylines)
	{
		for (int32 i = 0; i + 1 < Line.Points.Num(); ++i)
		{
			Canvas.Line(Canvas.ToPixel(Line.Points[i]), Canvas.ToPixel(Line.Points[i + 1]), Line.Color, 3);
		}
	}
	return MoveTemp(Canvas.Pixels);
}

TArray<uint8> FWorldExport::EncodePng(const TArray<uint8>& Rgba, int32 Width, int32 Height)
{
	TArray<uint8> Out;
	// An empty array is the sign of failure here. The empty result of a refused Render has the
	// wrong size and so ends here as well.
	if (Width <= 0 || Height <= 0 || Rgba.Num() != Width * Height * 4)
	{
		return Out;
	}
	png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
	// Covers both failures, as Info is also null when Png could not be created.
	if (Info == nullptr)
	{
		png_destroy_write_struct(&Png, nullptr);
		return Out;
	}
	// libpng reports an error by jumping back to this point. The bytes gathered so far are
	// dropped, so a caller does not get half a picture.
	if (setjmp(png_jmpbuf(Png)))
	{
		png_destroy_write_struct(&Png, &Info);
		return TArray<uint8>();
	}
	// Output is appended to Out in memory, so the flush callback has nothing to do.
	png_set_write_fn(
		Png, &Out,
		[](png_structp P, png_bytep Data, png_size_t Length) {
			TArray<uint8>* Buffer = static_cast<TArray<uint8>*>(png_get_io_ptr(P));
			Buffer->Append(Data, static_cast<int32>(Length));
		},
		[](png_structp) {});
	// Eight bits in each of four channels, matching the bytes that Render lays out.
	png_set_IHDR(Png, Info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(Png, Info);
	for (int32 Y = 0; Y < Height; ++Y)
	{
		png_write_row(Png, const_cast<png_bytep>(Rgba.GetData() + static_cast<int64>(Y) * Width * 4));
	}
	png_write_end(Png, nullptr);
	png_destroy_write_struct(&Png, &Info);
	return Out;
}

bool FWorldExport::WriteObj(const FString& Path, FString& OutError) const
{
	if (!FFileHelper::SaveStringToFile(ToObj(), *Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
	{
		OutError = FString::Printf(TEXT("cannot write '%s'"), *Path);
		return false;
	}
	return true;
}

bool FWorldExport::WritePng(const FString& Path, int32 Width, int32 Height, FString& OutError, EView View) const
{
	// A refused size and a failed encoding both arrive as an empty array, so one test serves for
	// both, and no file is written then.
	const TArray<uint8> Png = EncodePng(Render(Width, Height, View), Width, Height);
	if (Png.Num() == 0)
	{
		OutError = FString::Printf(TEXT("cannot draw a %d x %d picture"), Width, Height);
		return false;
	}
	if (!FFileHelper::SaveArrayToFile(Png, *Path))
	{
		OutError = FString::Printf(TEXT("cannot write '%s'"), *Path);
		return false;
	}
	return true;
}
