// Height profiles: section orders and lengths, heights across the floor, the
// transition, and the draws each choice makes.
#include "SplineFloorTestWorld.h"

#include "Math/CRand.h"
#include "UObject/Reflection.h"
#include "ZephyrunNames.h"

#include <cstring>
#include <vector>

namespace
{
	// The engine's stream rule, written out again.
	struct FStreamReplica
	{
		// The whole state of the stream; the arithmetic on it wraps at 32 bits, so it has to stay
		// unsigned.
		uint32 Seed;
		float Fraction()
		{
			Seed = Seed * 196314165u + 907633515u;
			// The upper 23 bits of the seed become the mantissa of a float from 1 up to, but not
			// including, 2; taking 1 away gives a fraction below 1. A seed of 0x80000000 gives the
			// bits 0x3FC00000, which is 1.5, and so 0.5.
			const uint32 Bits = 0x3F800000u | (Seed >> 9);
			float Result;
			std::memcpy(&Result, &Bits, sizeof Result);
			return Result - 1.0f;
		}
	};

	// Prepare gives each profile its own flat height, so that RowProfiles can read back from a
	// vertex's height which profile its row got. That works only without blending, hence the
	// transition distance of 0 in Prepare.
	class FProfileTest : public FSplineFloorTest
	{
	protected:
		// Three columns, the track's edge in the middle: columns 0 and 2 lie at
		// lateral -1 and +1. Profile k is flat at 0.1 (k + 1): 1000 (k + 1) high.
		void Prepare(ACPP_BaseSplineFloor* F)
		{
			F->XSectionSize = 1000.0f;
			F->VerticesPerRow = 3;
			F->VertexDistancesFromSpline = {-1000.0f, 0.0f, 1000.0f};
			F->ProximalLeftVertexRowIndex = 1;
			F->ProximalRightVertexRowIndex = 1;
			F->FloorOffset = 0.0f;
			F->HeightProfileSectionLerpDistance = 0.0f;
			F->HeightProfileSectionLengthType = FloorHeightProfileSectionLength::Equal;
			F->HeightProfiles.Empty();
			for (int32 K = 0; K < 3; ++K)
			{
				F->HeightProfiles.Add(MakeCurve({{0.0f, 0.1f * static_cast<float>(K + 1)}}));
			}
			// Comes after the column settings, since the vertices are laid out from them.
			F->CalcBasicFloorMeshVertexLocations();
		}
		// The profile each row's left vertex got, from its height.
		static std::vector<int32> RowProfiles(const ACPP_BaseSplineFloor* F)
		{
			std::vector<int32> Result;
			for (int32 J = 0; J < F->Vertices.Num(); J += 3)
			{
				// A height of 2000 is profile 1. A vertex left at height 0 shows up as -1, which
				// matches no profile.
				Result.push_back(static_cast<int32>(std::lround(F->Vertices[J].Z / 1000.0)) - 1);
			}
			return Result;
		}
	};
}

TEST_F(FProfileTest, SectionOrdersPickProfilesAndDrawExactlyAsOftenAsTheyChoose)
{
	BuildTrack(9, 1000.0);
	int32 Selections = 0;
	// The handler below captures this by reference, so each case can change the answer without
	// implementing the event again.
	UCurveFloat* Answer = nullptr;
	UClass* Content = UClass::CreateRuntimeClass(TEXT("ProfileChoosingFloor"), ACPP_BaseSplineFloor::StaticClass());
	ASSERT_NE(ImplementEvent(Content, NAME_CPP_BaseSplineFloor_CustomHeightProfileSelection,
				  [&](UObject*, float, ACPP_BaseSplineTile*, const TArray<UCurveFloat*>& Profiles) -> UCurveFloat* {
					  ++Selections;
					  EXPECT_EQ(Profiles.Num(), 3);
					  return Answer;
				  }),
		nullptr);

	// Rows lie at 0, 1000, ..., 9000; equal sections of 3000 start at rows 0, 3, 6 and 9.
	const int32 Seed = 4711;
	FStreamReplica Stream{static_cast<uint32>(Seed)};
	std::vector<int32> Picks;
	for (int32 K = 0; K < 5; ++K)
	{
		// The fraction is below 1, so cutting off the decimals gives 0, 1 or 2; 0.5 gives 1.
		Picks.push_back(static_cast<int32>(Stream.Fraction() * 3.0f));
	}
	// Four sections begin on the track, but five picks are drawn: the last is the profile after
	// the fourth section, which no row shows.
	const std::vector<int32> RandomRows = {Picks[0], Picks[0], Picks[0], Picks[1], Picks[1], Picks[1], Picks[2], Picks[2], Picks[2], Picks[3]};

	struct FCase
	{
		const char* What;
		FloorHeightProfileSectionOrder Order;
		bool Custom;
		int32 AnswerIndex; // -1: none
		std::vector<int32> Script;
		std::vector<int32> Rows;
		// The section index expected at the end; 3000 times it is the expected section end. Four
		// sections end at 12000, beyond the last row at 9000.
		int32 Sections;
		// Draws from the floor's own seeded stream are counted apart from those of the runtime
		// generator, so a case also fails if it draws from the wrong one.
		int32 StreamDraws;
		int32 RuntimeDraws;
		int32 Selections;
	};
	const FCase Cases[] = {
		{"constant", FloorHeightProfileSectionOrder::Constant, false, -1, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0},
		{"cycle", FloorHeightProfileSectionOrder::Cycle, false, -1, {}, {0, 0, 0, 1, 1, 1, 2, 2, 2, 0}, 4, 0, 0, 0},
		{"random", FloorHeightProfileSectionOrder::Random, false, -1, {}, RandomRows, 4, 5, 0, 0},
		// 32767 is the fraction 1, which still picks the last profile.
		{"custom, no answer", FloorHeightProfileSectionOrder::Custom, true, -1, {32767, 0, 16384, 20000}, {0, 0, 0, 2, 2, 2, 0, 0, 0, 1}, 4, 0, 4, 5},
		{"custom answer", FloorHeightProfileSectionOrder::Custom, true, 1, {}, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1}, 4, 0, 0, 5},
	};
	for (const FCase& Case : Cases)
	{
		ACPP_BaseSplineFloor* F = SpawnFloor(Case.Custom ? Content : ACPP_BaseSplineFloor::StaticClass());
		Prepare(F);
		F->HeightProfileCurveOrderType = Case.Order;
		F->ApplyHeightProfileToProximalVertices = true;
		// A value no case would arrive at by itself, so the check at the end can tell that the
		// constant order leaves the field alone.
		F->CurrentHeightProfileSectionTransitionPercent = 0.25f;
		F->SetRandomStream(Seed);
		// Set after Prepare, because each floor gets its own curves there.
		Answer = Case.AnswerIndex < 0 ? nullptr : F->HeightProfiles[Case.AnswerIndex];
		Selections = 0;
		FCRand::FScopedScript Script(Case.Script);
		// The counter runs on from case to case, so only the difference is compared.
		const uint64 DrawsBefore = FCRand::GetDrawCount();
		F->ApplyHeightProfile();

		EXPECT_EQ(RowProfiles(F), Case.Rows) << Case.What;
		EXPECT_EQ(F->CurrentHeightProfileSectionIndex, Case.Sections) << Case.What;
		EXPECT_EQ(F->CurrentHeightProfileSectionEnd, 3000.0f * static_cast<float>(Case.Sections)) << Case.What;
		// The replica is advanced by the expected number of draws and its seed compared with the
		// floor's. One draw too many or too few shows up here even if the rows happen to match.
		FStreamReplica Expected{static_cast<uint32>(Seed)};
		for (int32 K = 0; K < Case.StreamDraws; ++K)
		{
			Expected.Fraction();
		}
		EXPECT_EQ(static_cast<uint32>(F->RandomStream.GetCurrentSeed()), Expected.Seed) << Case.What;
		EXPECT_EQ(FCRand::GetDrawCount() - DrawsBefore, static_cast<uint64>(Case.RuntimeDraws)) << Case.What;
		EXPECT_EQ(Script.Remaining(), 0) << Case.What;
		EXPECT_EQ(Selections, Case.Selections) << Case.What;
		if (Case.Order == FloorHeightProfileSectionOrder::Constant)
		{
			EXPECT_EQ(F->CurrentHeightProfileSectionTransitionPercent, 0.25f);
		}
	}
}

TEST_F(FProfileTest, SectionLengthsComeFromTheRuntimeGeneratorOrFromContent)
{
	BuildTrack(9, 1000.0);
	UClass* Content = UClass::CreateRuntimeClass(TEXT("SectionLengthFloor"), ACPP_BaseSplineFloor::StaticClass());
	std::vector<float> Asked;
	ASSERT_NE(ImplementEvent(Content, NAME_CPP_BaseSplineFloor_CustomHeightProfileLength,
				  [&](UObject*, float Distance, ACPP_BaseSplineTile* Tile) -> float {
					  Asked.push_back(Distance);
					  EXPECT_EQ(Tile, Manager->GetBaseSplineTileAtDistance(Distance));
					  return 4000.0f;
				  }),
		nullptr);

	ACPP_BaseSplineFloor* Random = SpawnFloor(ACPP_BaseSplineFloor::StaticClass());
	Prepare(Random);
	Random->HeightProfileCurveOrderType = FloorHeightProfileSectionOrder::Cycle;
	Random->HeightProfileSectionLengthType = FloorHeightProfileSectionLength::RandomRange;
	Random->HeightProfileSectionLength = FVector2D(2000.0, 5000.0);
	{
		// Lengths 2000 + 3000 × (value / 32767): 5000 (to 5000), 2000 (to 7000), 3000 (to 10000).
		FCRand::FScopedScript Script({32767, 0, 10922});
		Random->ApplyHeightProfile();
		EXPECT_EQ(Script.Remaining(), 0);
	}
	// 10922 / 32767 is slightly under a third, so this length is about 2999.97. The mix of float
	// and double matters, because the section end is compared exactly.
	const float Third = static_cast<float>(static_cast<double>(10922.0f / 32767.0f) * 3000.0 + 2000.0);
	EXPECT_EQ(Random->CurrentHeightProfileSectionEnd, static_cast<float>(7000.0 + static_cast<double>(Third)));
	// Rows at 0 to 4000 lie before the end at 5000, rows at 5000 and 6000 before the end at 7000,
	// and the rest in the third section. A row exactly on an end belongs to the next section.
	EXPECT_EQ(RowProfiles(Random), (std::vector<int32>{0, 0, 0, 0, 0, 1, 1, 2, 2, 2}));

	ACPP_BaseSplineFloor* Custom = SpawnFloor(Content);
	Prepare(Custom);
	Custom->HeightProfileCurveOrderType = FloorHeightProfileSectionOrder::Cycle;
	Custom->HeightProfileSectionLengthType = FloorHeightProfileSectionLength::Custom;
	Custom->SpawnHeightProfileSectionDummies = true;
	Custom->HeightProfileSectionDummy = ACPP_FloorHeightSectionDummy::StaticClass();
	Custom->ApplyHeightProfile();
	// Content is asked once per section, with the distance where it starts. The third section runs
	// to 12000, past the last row at 9000, so there is no fourth question.
	EXPECT_EQ(Asked, (std::vector<float>{0.0f, 4000.0f, 8000.0f}));
	EXPECT_EQ(RowProfiles(Custom), (std::vector<int32>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2}));
	// A marker at the track at each new section end; past the track's end the last tile's end.
	ASSERT_EQ(Custom->HeightProfileSectionDummies.Num(), 3);
	const double Ends[] = {4000.0, 8000.0, 9000.0};
	for (int32 K = 0; K < 3; ++K)
	{
		ASSERT_NE(Custom->HeightProfileSectionDummies[K], nullptr);
		EXPECT_TRUE(Custom->HeightProfileSectionDummies[K]->GetActorLocation().Equals(FVector(Ends[K], 0.0, 0.0), 1e-2)) << K;
	}
}

TEST_F(FProfileTest, HeightsSpanTheProfileRangeAndBlendBeforeTheSectionEnd)
{
	BuildTrack(9, 1000.0);
	// Five columns at lateral -1, -0.5, 0, 0.5, 1; the curve runs from -2 to 2, so
	// the outer columns are clamped to the ends of the range.
	Floor->XSectionSize = 1000.0f;
	Floor->VerticesPerRow = 5;
	Floor->VertexDistancesFromSpline = {-2000.0f, -1000.0f, 0.0f, 1000.0f, 2000.0f};
	Floor->ProximalLeftVertexRowIndex = 2;
	Floor->ProximalRightVertexRowIndex = 2;
	Floor->FloorOffset = 0.0f;
	Floor->CalcBasicFloorMeshVertexLocations();
	Floor->HeightProfiles = {MakeCurve({{-1.0f, -2.0f}, {1.0f, 2.0f}})};
	Floor->HeightProfileCurveOrderType = FloorHeightProfileSectionOrder::Constant;
	Floor->ProfileHeight = FVector2D(100.0, 300.0);
	// Vertex 7 is the middle column of row 1, the track's edge on both sides. The odd height shows
	// that proximal vertices are left alone unless the floor is told to raise them.
	Floor->Vertices[7].Z = 55.0;
	Floor->ApplyHeightProfile();
	// The second call has to give the same heights: they are set, not added, or the right-hand
	// columns would reach 600.
	Floor->ApplyHeightProfile();
	const double Across[] = {100.0, 100.0, 55.0, 300.0, 300.0};
	for (int32 K = 0; K < 5; ++K)
	{
		EXPECT_EQ(Floor->Vertices[5 + K].Z, Across[K]) << K;
		EXPECT_EQ(Floor->Vertices[5 + K].X, 1000.0);
	}

	// Profiles 0 and 1 (1000 and 2000 high) over a transition of 2000 before the
	// section's end at 3000, blended linearly: rows at 1000 and 2000 are 0 and
	// half-way; the row at 3000 already belongs to the next section.
	ACPP_BaseSplineFloor* F = SpawnFloor(ACPP_BaseSplineFloor::StaticClass());
	Prepare(F);
	F->HeightProfileCurveOrderType = FloorHeightProfileSectionOrder::Cycle;
	F->HeightProfileSectionLerpDistance = 2000.0f;
	F->HeightProfileSectionBlending = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
	struct FStep
	{
		int32 Row;
		float Height;
		float Percent;
	};
	// Row 5 lies at 5000, half-way through the second section's transition from 4000 to 6000, so
	// it is midway between 2000 and 3000 high.
	const FStep Steps[] = {{1, 1000.0f, 0.0f}, {2, 1500.0f, 0.5f}, {3, 2000.0f, 0.0f}, {5, 2500.0f, 0.5f}};
	// The heights are asked for directly here, so the preparation has to be called by hand. The
	// steps go up the track because the floor keeps its current section in its fields.
	F->PrepareHeightProfileValues();
	for (const FStep& Step : Steps)
	{
		EXPECT_EQ(F->GetProfileCurveHeightVariation(Step.Row, 0), Step.Height) << Step.Row;
		EXPECT_EQ(F->CurrentHeightProfileSectionTransitionPercent, Step.Percent) << Step.Row;
	}

	// One column lies at lateral +1.
	ACPP_BaseSplineFloor* Single = SpawnFloor(ACPP_BaseSplineFloor::StaticClass());
	Single->VerticesPerRow = 1;
	Single->VertexDistancesFromSpline = {0.0f};
	Single->ProximalLeftVertexRowIndex = 0;
	Single->ProximalRightVertexRowIndex = 0;
	Single->FloorOffset = 0.0f;
	Single->CalcBasicFloorMeshVertexLocations();
	// The two ends differ, so the height tells which one was used: 0.5 at +1 gives 5000, while -1
	// would give a negative height.
	Single->HeightProfiles = {MakeCurve({{-1.0f, -1.0f}, {1.0f, 0.5f}})};
	Single->HeightProfileCurveOrderType = FloorHeightProfileSectionOrder::Constant;
	// The only column is the track's edge on both sides, so without this it would not be raised.
	Single->ApplyHeightProfileToProximalVertices = true;
	Single->ApplyHeightProfile();
	EXPECT_EQ(Single->Vertices[0].Z, 5000.0);

	// Without a current or next profile nothing is raised.
	ACPP_BaseSplineFloor* Empty = SpawnFloor(ACPP_BaseSplineFloor::StaticClass());
	EXPECT_EQ(Empty->GetProfileCurveHeightVariation(1, 0), 0.0f);
	Empty->HeightProfileCurveOrderType = FloorHeightProfileSectionOrder::Cycle;
	Empty->PrepareHeightProfileValues();
	// The section is still counted although there is no profile to choose, so the index goes to 1
	// while the curve stays null.
	Empty->StartNextHeightProfileSection();
	EXPECT_EQ(Empty->CurrentHeightProfileCurve, nullptr);
	EXPECT_EQ(Empty->CurrentHeightProfileSectionIndex, 1);
}
