// The world export's views and the shapes tools add: a box seen from above and from the
// side lands where its axes say, an arrow points along its pose, groups reach the OBJ.
#include "WorldExport.h"

#include <gtest/gtest.h>

namespace
{
	FWorldExportBox Box(const FVector& Centre, const FVector& Extent, const FString& Name, const FString& Group = FString())
	{
		FWorldExportBox B;
		B.Center = Centre;
		B.Extent = Extent;
		B.Color = FColor(0, 0, 255, 255);
		B.Name = Name;
		B.Group = Group;
		return B;
	}

	bool Painted(const TArray<uint8>& Rgba, int32 Width, int32 X, int32 Y)
	{
		const uint8* P = &Rgba[(Y * Width + X) * 4];
		return !(P[0] == 245 && P[1] == 245 && P[2] == 240);
	}
}

TEST(WorldExportTest, TopAndSideViewsShowTheirAxes)
{
	// A flat slab low down and a thin tall post at the far +X end, +Y side.
	FWorldExport Export(nullptr);
	Export.AddBox(Box(FVector(0.0, 0.0, 0.0), FVector(1000.0, 1000.0, 10.0), TEXT("Slab")));
	Export.AddBox(Box(FVector(900.0, 900.0, 1000.0), FVector(50.0, 50.0, 1000.0), TEXT("Post")));
	constexpr int32 Size = 200;

	// From above: the post stands in the lower right (Y grows downwards).
	const TArray<uint8> Top = Export.Render(Size, Size, FWorldExport::EView::TopDown);
	ASSERT_EQ(Top.Num(), Size * Size * 4);
	EXPECT_TRUE(Painted(Top, Size, 100, 100));
	EXPECT_TRUE(Painted(Top, Size, 182, 182));

	// From the side the scene is 2000 wide and 2010 high: the slab is a line at the
	// bottom, the post rises on the right; the top left is empty.
	const TArray<uint8> Side = Export.Render(Size, Size, FWorldExport::EView::Side);
	EXPECT_TRUE(Painted(Side, Size, 100, 189));
	EXPECT_TRUE(Painted(Side, Size, 182, 20));
	EXPECT_FALSE(Painted(Side, Size, 20, 20));
	EXPECT_FALSE(Painted(Side, Size, 100, 100));
}

TEST(WorldExportTest, ArrowsAndGroups)
{
	FWorldExport Export(nullptr);
	Export.AddArrow(FTransform(FRotator(0.0, 90.0, 0.0), FVector(10.0, 20.0, 30.0)), 100.0, FColor(255, 0, 0, 255), TEXT("Pose"));
	ASSERT_EQ(Export.GetPolylines().Num(), 1);
	const TArray<FVector>& Points = Export.GetPolylines()[0].Points;
	ASSERT_EQ(Points.Num(), 9);
	EXPECT_TRUE(Points[0].Equals(FVector(10.0, 20.0, 30.0)));
	EXPECT_TRUE(Points[1].Equals(FVector(10.0, 120.0, 30.0), 1e-9)); // yaw 90 points along +Y
	EXPECT_TRUE(Points[3].Equals(Points[1]));
	EXPECT_NEAR(Points[2].Y, 90.0, 1e-9); // the head's barbs lie behind the tip
	EXPECT_NEAR(Points[2].X + Points[4].X, 20.0, 1e-9);
	EXPECT_NEAR(Points[6].Z + Points[8].Z, 60.0, 1e-9);
	EXPECT_NEAR(Points[6].Z - Points[8].Z, 40.0, 1e-9);

	Export.AddBox(Box(FVector::ZeroVector, FVector(1.0), TEXT("A.0"), TEXT("A")));
	Export.AddBox(Box(FVector::ZeroVector, FVector(1.0), TEXT("A.1"), TEXT("A")));
	Export.AddBox(Box(FVector::ZeroVector, FVector(1.0), TEXT("B.0"), TEXT("B")));
	Export.AddBox(Box(FVector::ZeroVector, FVector(1.0), TEXT("Loose")));
	const FString Obj = Export.ToObj();
	EXPECT_NE(Obj.Find(TEXT("o Pose\n")), INDEX_NONE);
	EXPECT_NE(Obj.Find(TEXT("l 1 2 3 4 5 6 7 8 9\n")), INDEX_NONE);
	const int32 GroupA = Obj.Find(TEXT("g A\n"));
	const int32 GroupB = Obj.Find(TEXT("g B\n"));
	ASSERT_NE(GroupA, INDEX_NONE);
	ASSERT_NE(GroupB, INDEX_NONE);
	EXPECT_LT(GroupA, Obj.Find(TEXT("o A.0\n")));
	EXPECT_LT(Obj.Find(TEXT("o A.1\n")), GroupB);
	// Each group is named once.
	EXPECT_EQ(Obj.Find(TEXT("g A\n"), ESearchCase::CaseSensitive, ESearchDir::FromStart, GroupA + 1), INDEX_NONE);
}
