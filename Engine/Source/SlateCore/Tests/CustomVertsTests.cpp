/*
 * Draws small triangle lists through the whole path, from vertices and indices to a draw element
 * to a 40 by 40 pixel image on black, and checks chosen pixels of the result. The two helpers
 * build vertices without a transform and render one element each, so a test states only its
 * geometry and an optional resource. The resource decides the shading: a material shader sets a
 * pixel's colour itself, and without one the interpolated vertex colour is used. The last test
 * leaves drawing aside and checks the arithmetic of the render transform.
 */
#include "Rendering/SlateRenderer.h"
#include "Rendering/SlateTextureSource.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

// Coverage from the first texture coordinate (1 where U > 0.5), white.
class UHalfCoverageShader : public UObject, public ISlateMaterialShader
{
	KESTO_DECLARE_CLASS(UHalfCoverageShader, UObject)

public:
	bool ShadeSlatePixel(const FSlateShadingInput& In, FLinearColor& Out) const override
	{
		// Kept so that the test can read the U derivative the renderer passed in. The method is
		// const, hence the mutable member, and each shaded pixel overwrites the value of the one
		// before.
		LastDdx = In.TexCoordsDdx[0];
		Out = FLinearColor(1, 1, 1, In.TexCoords[0] > 0.5f ? 1.0f : 0.0f);
		return true;
	}
	mutable float LastDdx = 0.0f;
};
KESTO_IMPLEMENT_CLASS(UHalfCoverageShader, "/Script/SlateCoreTests", CLASS_None) {}

namespace
{
	FSlateVertex Vertex(float X, float Y, FColor Color, float U = 0.0f)
	{
		// The default transform is the identity and rounding is off, so the positions given are
		// pixel positions in the image.
		return FSlateVertex::Make<ESlateVertexRounding::Disabled>(FSlateRenderTransform(), FVector2f(X, Y), FVector4(U, 0, 0, 1), Color);
	}

	FSlateImage Draw(const TArray<FSlateVertex>& Vertices, const TArray<uint32>& Indices, UObject* Resource = nullptr)
	{
		FSlateWindowElementList List;
		FSlateDrawElement::MakeCustomVerts(List, 0, FSlateResourceHandle{Resource}, Vertices, Indices);
		FSlateImage Image;
		FSlateCairoRenderer::Render(List, 40, 40, FLinearColor::Black, Image);
		return Image;
	}
}

TEST(SlateCustomVerts, TrianglesSharingAnEdgeBlendEachPixelOnce)
{
	// A half-transparent quad as two triangles whose diagonal passes through pixel centres.
	const FColor Half(255, 255, 255, 128);
	// Both triangles have the edge from vertex 0 to vertex 2, which meets the centres (I + 0.5, I
	// + 0.5). Blended once, white at alpha 128 over black gives about 128; blended twice a pixel
	// would reach about 192, and missed by both it would stay 0.
	const FSlateImage Image = Draw({Vertex(0, 0, Half), Vertex(32, 0, Half), Vertex(32, 32, Half), Vertex(0, 32, Half)}, {0, 1, 2, 0, 2, 3});
	// This pixel lies off the diagonal, inside the first triangle, so it is the reference for a
	// single blend.
	const FColor Inside = Image.GetPixel(20, 5);
	EXPECT_NEAR(Inside.R, 128, 1);
	for (int32 I = 0; I < 32; ++I)
	{
		EXPECT_EQ(Image.GetPixel(I, I), Inside) << "diagonal pixel " << I;
	}
	EXPECT_EQ(Image.GetPixel(33, 5), FColor(0, 0, 0, 255));
	EXPECT_EQ(Image.GetPixel(5, 33), FColor(0, 0, 0, 255));
}

TEST(SlateCustomVerts, ColoursInterpolateBarycentricallyAsTheyAre)
{
	// Either winding draws; the centroid gets a third of each vertex's bytes.
	const TArray<FSlateVertex> Vertices = {Vertex(0, 0, FColor(255, 0, 0)), Vertex(36, 0, FColor(0, 255, 0)), Vertex(0, 36, FColor(0, 0, 255))};
	for (const TArray<uint32>& Indices : {TArray<uint32>{0, 1, 2}, TArray<uint32>{0, 2, 1}})
	{
		const FSlateImage Image = Draw(Vertices, Indices);
		// Pixel (11, 11) has its centre at (11.5, 11.5): weights 1 - 23/36, 11.5/36, 11.5/36.
		const FColor C = Image.GetPixel(11, 11);
		// The expected bytes are about 92 for red and 81 for green and blue. They are plain
		// weighted bytes, with no sRGB conversion on the way.
		EXPECT_NEAR(C.R, 255 * (1.0 - 23.0 / 36.0), 1.0);
		EXPECT_NEAR(C.G, 255 * 11.5 / 36.0, 1.0);
		EXPECT_NEAR(C.B, 255 * 11.5 / 36.0, 1.0);
		EXPECT_EQ(Image.GetPixel(30, 30), FColor(0, 0, 0, 255)) << "outside the hypotenuse";
	}
	// Degenerate triangles and bad indices draw nothing.
	const FSlateImage Nothing = Draw({Vertex(0, 0, FColor::White), Vertex(10, 10, FColor::White), Vertex(20, 20, FColor::White)}, {0, 1, 2, 0, 1, 7});
	// The three points lie on one line through this pixel's centre, so a triangle without area
	// must not mark it. The second triple names vertex 7 where there are three vertices.
	EXPECT_EQ(Nothing.GetPixel(10, 10), FColor(0, 0, 0, 255));
}

TEST(SlateCustomVerts, TheMaterialShadesEachPixel)
{
	UHalfCoverageShader* Shader = NewObject<UHalfCoverageShader>();
	// U runs 0 to 1 from left to right over 32 pixels.
	const FColor Red(255, 0, 0);
	const FSlateImage Image = Draw({Vertex(0, 0, Red, 0), Vertex(32, 0, Red, 1), Vertex(32, 32, Red, 1), Vertex(0, 32, Red, 0)}, {0, 1, 2, 0, 2, 3}, Shader);
	// U at this pixel's centre is 8.5 / 32, about 0.27, so coverage is 0 and the background stays.
	// At x = 24 it is about 0.77, and the shader's white shows without the red of the vertices.
	EXPECT_EQ(Image.GetPixel(8, 16), FColor(0, 0, 0, 255));
	EXPECT_EQ(Image.GetPixel(24, 16), FColor(255, 255, 255, 255));
	// U has the same slope across the quad, so it does not matter which pixel was shaded last.
	EXPECT_FLOAT_EQ(Shader->LastDdx, 1.0f / 32.0f);
	// A resource that is no material: the vertex colour.
	const FSlateImage Plain = Draw({Vertex(0, 0, Red, 0), Vertex(32, 0, Red, 1), Vertex(32, 32, Red, 1)}, {0, 1, 2}, GetTransientPackage());
	EXPECT_EQ(Plain.GetPixel(28, 8), FColor(255, 0, 0, 255));
}

TEST(SlateRenderTransform, RowVectorsAndInverse)
{
	const FSlateRenderTransform T(2.0f, 0.5f, -1.0f, 3.0f, FVector2f(100.0f, 50.0f));
	const FVector2f P(3.0f, 4.0f);
	const FVector2f Q = T.TransformPoint(P);
	// A point is a row vector times the matrix, so X takes the first column: 6 - 4 + 100 = 102. Y
	// takes the second: 1.5 + 12 + 50 = 63.5. Swapping the two middle terms would change both
	// results.
	EXPECT_FLOAT_EQ(Q.X, 3 * 2.0f + 4 * -1.0f + 100.0f);
	EXPECT_FLOAT_EQ(Q.Y, 3 * 0.5f + 4 * 3.0f + 50.0f);
	const FVector2f Back = T.Inverse().TransformPoint(Q);
	EXPECT_NEAR(Back.X, P.X, 1e-4);
	EXPECT_NEAR(Back.Y, P.Y, 1e-4);
	const FGeometry Geometry(FVector2D(10, 10), 2.0f, FVector2D(100, 50));
	EXPECT_EQ(Geometry.GetAccumulatedRenderTransform(), FSlateRenderTransform(2.0f, FVector2f(100.0f, 50.0f)));
}
