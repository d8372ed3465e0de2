/*
 * Builds the vertex grid of a floor that follows a spline track, with rows XSectionSize apart
 * along the track and columns at set offsets to its sides. CalcBasicFloorMeshVertexLocations
 * appends FloorVertices, Vertices and UVs row by row, and later passes find a vertex's record
 * under the same index. The height profile writes Vertices from the base locations in
 * FloorVertices, while noise adds to what Vertices already holds, so the profile has to run before
 * the noise or it overwrites it. Triangles must be filled before CreateTriDistBuffer runs.
 * Positions and directions come from the spline manager, asked by distance.
 */
#include "CPP_BaseSplineFloor.h"

#include "CPP_BaseSplineManager.h"
#include "CPP_BaseSplineTile.h"
#include "Components/SceneComponent.h"
#include "Components/SplineComponent.h"
#include "Curves/CurveFloat.h"
#include "Engine/World.h"
#include "FloorNoise.h"
#include "Materials/MaterialInterface.h"
#include "ProceduralMeshComponent.h"
#include "Zephyrun.h"
#include "ZephyrunNames.h"

#include <cmath>

DEFINE_LOG_CATEGORY_STATIC(LogSplineFloor, Log, All)

KESTO_IMPLEMENT_ENUM(FloorVertexType, ZEPHYRUN_PACKAGE)
{
	B.Value(FloorVertexType::Proximal, "Proximal");
	B.Value(FloorVertexType::Distal, "Distal");
}

KESTO_IMPLEMENT_ENUM(DistalVertexRule, ZEPHYRUN_PACKAGE)
{
	B.Value(DistalVertexRule::Follow, "Follow");
	B.Value(DistalVertexRule::FixedAxis, "FixedAxis");
}

KESTO_IMPLEMENT_ENUM(FloorHeightProfileSectionOrder, ZEPHYRUN_PACKAGE)
{
	B.Value(FloorHeightProfileSectionOrder::Constant, "Constant");
	B.Value(FloorHeightProfileSectionOrder::Cycle, "Cycle");
	B.Value(FloorHeightProfileSectionOrder::Random, "Random");
	B.Value(FloorHeightProfileSectionOrder::Custom, "Custom");
}

KESTO_IMPLEMENT_ENUM(FloorHeightProfileSectionLength, ZEPHYRUN_PACKAGE)
{
	B.Value(FloorHeightProfileSectionLength::Equal, "Equal");
	B.Value(FloorHeightProfileSectionLength::RandomRange, "RandomRange");
	B.Value(FloorHeightProfileSectionLength::Custom, "Custom");
}

KESTO_IMPLEMENT_STRUCT(FFloorVertexData, ZEPHYRUN_PACKAGE)
{
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&FFloorVertexData::Type, "Type", Edit);
	B.Property(&FFloorVertexData::CurrentXIndex, "CurrentXIndex", Edit);
	B.Property(&FFloorVertexData::CurrentYIndex, "CurrentYIndex", Edit);
	B.Property(&FFloorVertexData::Location, "Location", Edit);
}

KESTO_IMPLEMENT_CLASS(ACPP_BaseSplineFloorVertexDummy, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Property(&ACPP_BaseSplineFloorVertexDummy::vertexData, "vertexData", UP::VisibleAnywhere);
}

KESTO_IMPLEMENT_CLASS(ACPP_FloorHeightSectionDummy, ZEPHYRUN_PACKAGE, CLASS_None)
{
}

KESTO_IMPLEMENT_CLASS(ACPP_BaseSplineFloor, ZEPHYRUN_PACKAGE, CLASS_None)
{
	using F = ACPP_BaseSplineFloor;
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	const EPropertyFlags EditOnly = UP::EditAnywhere;
	const EPropertyFlags Content = UP::BlueprintReadWrite;
	B.Property(&F::ProceduralMesh, "ProceduralMesh", Content);
	B.Property(&F::SplineManager, "SplineManager", Content);
	B.Property(&F::VertexDistancesFromSpline, "VertexDistancesFromSpline", Content);
	B.Property(&F::CustomTags, "CustomTags", Edit);
	B.Property(&F::CreateTriangleDistBuffer, "CreateTriangleDistBuffer", Edit);
	B.Property(&F::Material, "Material", Edit);
	B.Property(&F::YDistributionCurve, "YDistributionCurve", Edit);
	B.Property(&F::XSectionSize, "XSectionSize", Edit);
	B.Property(&F::VerticesPerRow, "VerticesPerRow", Edit);
	B.Property(&F::ProximalDistanceFromSpline, "ProximalDistanceFromSpline", Edit);
	B.Property(&F::DistalDistanceFromSpline, "DistalDistanceFromSpline", Edit);
	B.Property(&F::DistalVertexRule, "DistalVertexRule", Edit);
	B.Property(&F::FixOverlappingAreas, "FixOverlappingAreas", Edit);
	B.Property(&F::RollFalloff, "RollFalloff", Edit);
	B.Property(&F::FloorOffset, "FloorOffset", Edit);
	B.Property(&F::UV_Scale, "UV_Scale", Edit);
	B.Property(&F::GenerateCollision, "GenerateCollision", Edit);
	B.Property(&F::CreateTangentsAndNormals, "CreateTangentsAndNormals", Edit);
	B.Property(&F::FloorVertices, "FloorVertices", Content);
	B.Property(&F::Vertices, "Vertices", Content);
	B.Property(&F::Triangles, "Triangles", Content);
	B.Property(&F::UVs, "UVs", Content);
	B.Property(&F::TriDistBuffer, "TriDistBuffer", Content);
	B.Property(&F::EnableHeightProfile, "EnableHeightProfile", Edit);
	B.Property(&F::ProfileHeight, "ProfileHeight", Edit);
	B.Property(&F::ApplyHeightProfileToProximalVertices, "ApplyHeightProfileToProximalVertices", Edit);
	B.Property(&F::HeightProfiles, "HeightProfiles", Edit);
	B.Property(&F::HeightProfileCurveOrderType, "HeightProfileCurveOrderType", Edit);
	B.Property(&F::HeightProfileSectionLengthType, "HeightProfileSectionLengthType", Edit);
	B.Property(&F::HeightProfileSectionLength, "HeightProfileSectionLength", Edit);
	B.Property(&F::HeightProfileSectionBlending, "HeightProfileSectionBlending", Edit);
	B.Property(&F::HeightProfileSectionLerpDistance, "HeightProfileSectionLerpDistance", Edit);
	B.Property(&F::CurrentHeightProfileCurve, "CurrentHeightProfileCurve", Content);
	B.Property(&F::NextHeightProfileCurve, "NextHeightProfileCurve", Content);
	B.Property(&F::CurrentHeightProfileSectionEnd, "CurrentHeightProfileSectionEnd", Content);
	B.Property(&F::CurrentHeightProfileSectionTransitionPercent, "CurrentHeightProfileSectionTransitionPercent", Content);
	B.Property(&F::CurrentHeightProfileSectionIndex, "CurrentHeightProfileSectionIndex", Content);
	B.Property(&F::ProximalLeftVertexRowIndex, "ProximalLeftVertexRowIndex", Content);
	B.Property(&F::ProximalRightVertexRowIndex, "ProximalRightVertexRowIndex", Content);
	B.Property(&F::EnableNoise, "EnableNoise", Edit);
	B.Property(&F::ApplyNoiseToProximalVertices, "ApplyNoiseToProximalVertices", Edit);
	B.Property(&F::Noise1Scale, "Noise1Scale", EditOnly);
	B.Property(&F::Noise1Amplitude, "Noise1Amplitude", EditOnly);
	B.Property(&F::Noise1Levels, "Noise1Levels", EditOnly);
	B.Property(&F::Noise1DistanceMultiplier, "Noise1DistanceMultiplier", Edit);
	B.Property(&F::EnableSecondNoise, "EnableSecondNoise", EditOnly);
	B.Property(&F::Noise2Scale, "Noise2Scale", EditOnly);
	B.Property(&F::Noise2Amplitude, "Noise2Amplitude", EditOnly);
	B.Property(&F::Noise2Levels, "Noise2Levels", EditOnly);
	B.Property(&F::Noise2DistanceMultiplier, "Noise2DistanceMultiplier", Edit);
	B.Property(&F::UseDebugVertexDistance, "UseDebugVertexDistance", Edit);
	B.Property(&F::DebugVertexDistancesFromSpline, "DebugVertexDistancesFromSpline", Edit);
	B.Property(&F::SpawnVertexDummies, "SpawnVertexDummies", Edit);
	B.Property(&F::VertexDummy, "VertexDummy", Edit);
	B.Property(&F::SpawnHeightProfileSectionDummies, "SpawnHeightProfileSectionDummies", Edit);
	B.Property(&F::HeightProfileSectionDummy, "HeightProfileSectionDummy", Edit);
	B.Property(&F::VertexDummies, "VertexDummies", Content);
	B.Property(&F::HeightProfileSectionDummies, "HeightProfileSectionDummies", Content);

	const EFunctionFlags Callable = FUNC_BlueprintCallable;
	const EFunctionFlags Pure = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure);
	B.Function<&F::CalcBasicFloorMeshVertexLocations>("CalcBasicFloorMeshVertexLocations", Callable, {});
	B.Function<&F::CalcBaseVertexLocation>("CalcBaseVertexLocation", Pure, {"CurrentDistance", "CurrentY"});
	B.Function<&F::GetVertexTypeByYIndex>("GetVertexTypeByYIndex", Pure, {"y"});
	B.Function<&F::SetupUVs>("SetupUVs", FUNC_Native, {"x", "y"});
	B.Function<&F::AddOuterFloorVerticesToSplineTiles>("AddOuterFloorVerticesToSplineTiles", Callable, {});
	B.Function<&F::CreateTriDistBuffer>("CreateTriDistBuffer", Callable, {});
	B.Function<&F::GetDistByTriangleIndex>("GetDistByTriangleIndex", Callable, {"index"});
	B.Function<&F::ApplyHeightProfile>("ApplyHeightProfile", Callable, {});
	B.Function<&F::PrepareHeightProfileValues>("PrepareHeightProfileValues", Callable, {});
	B.Function<&F::StartNextHeightProfileSection>("StartNextHeightProfileSection", Callable, {});
	B.Function<&F::GetProfileCurveHeightVariation>("GetProfileCurveHeightVariation", Pure, {"CurrentX", "CurrentY"});
	B.Function<&F::ApplyNoise>("ApplyNoise", Callable, {});
	B.Event<&F::CustomHeightProfileLength>("CustomHeightProfileLength", FUNC_BlueprintEvent, {"CurrentDistance", "CurrentBaseSplineTile"});
	B.Event<&F::CustomHeightProfileSelection>("CustomHeightProfileSelection", FUNC_BlueprintEvent,
		{"CurrentDistance", "CurrentBaseSplineTile", "Profiles"});
}

// The markers get a root so that they keep the place they are spawned at;
// content attaches its visual to it.
ACPP_BaseSplineFloorVertexDummy::ACPP_BaseSplineFloorVertexDummy()
{
	PrimaryActorTick.bCanEverTick = true;
	RootComponent = CreateDefaultSubobject<USceneComponent>(TEXT("Root"));
}

ACPP_FloorHeightSectionDummy::ACPP_FloorHeightSectionDummy()
{
	PrimaryActorTick.bCanEverTick = true;
	RootComponent = CreateDefaultSubobject<USceneComponent>(TEXT("Root"));
}

namespace
{
	bool HasCurve(const UCurveFloat* Curve)
	{
		return IsValid(Curve);
	}

	// (Value - Min) / (Max - Min); a span of 1e-8 or less gives 1 from Max on, else 0.
	float RangePct(float Min, float Max, float Value)
	{
		const float Divisor = Max - Min;
		// A one-column row and a blend distance of 0 both end up here; for the blend this means a
		// hard switch at Max instead of a division by zero.
		if (FMath::Abs(Divisor) <= 1.e-8f)
		{
			return Value >= Max ? 1.0f : 0.0f;
		}
		// The result is not clamped: a Value outside the range gives a number below 0 or above 1,
		// which GetProfileCurveHeightVariation cuts off itself.
		return (Value - Min) / Divisor;
	}

	// The process-wide generator's value over 32767, divided in single precision
	// (0 to 1 inclusive).
	float RuntimeFraction()
	{
		// These draws do not come from RandomStream, so choices made with them are not fixed by
		// the actor's seed.
		const int32 Value = FMath::Rand() & FCRand::Max;
		return static_cast<float>(Value) / static_cast<float>(FCRand::Max);
	}

	FActorSpawnParameters MarkerSpawnParameters()
	{
		FActorSpawnParameters Parameters;
		// Markers often overlap the floor or each other; any other handling could shift them or
		// refuse the spawn.
		Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
		// Without this the world refuses to spawn actors while a construction script is running.
		Parameters.bAllowDuringConstructionScript = true;
		return Parameters;
	}
}

ACPP_BaseSplineFloor::ACPP_BaseSplineFloor()
{
	PrimaryActorTick.bCanEverTick = true;
	ProceduralMesh = CreateDefaultSubobject<UProceduralMeshComponent>(TEXT("Procedural Mesh"));
	RootComponent = ProceduralMesh;
	CustomTags.Add(FName(TEXT("floor")));
}

// The offset is multiplied by a right vector, so a negative one lies to the left. A column without
// an entry counts as 0, which puts it on the spline itself, and callers need not check the index
// first.
float ACPP_BaseSplineFloor::ColumnOffset(int32 k) const
{
	return VertexDistancesFromSpline.IsValidIndex(k) ? VertexDistancesFromSpline[k] : 0.0f;
}

// Just the two proximal columns count as Proximal. Columns lying between them, if there are any,
// are Distal like the outer ones.
FloorVertexType ACPP_BaseSplineFloor::GetVertexTypeByYIndex(int32 y) const
{
	return (y == ProximalLeftVertexRowIndex || y == ProximalRightVertexRowIndex) ? FloorVertexType::Proximal : FloorVertexType::Distal;
}

// In a tight bend the line from a row's proximal vertex to its outer edge can cross the same line
// of the previous row, which would fold the mesh over. When that happens, the column is placed
// between this row's proximal vertex and the previous row's outermost one. On false, Out is left
// untouched and the caller uses the normal Follow placement. FloorOffset is not part of Out,
// because the caller adds it.
bool ACPP_BaseSplineFloor::FixOverlap(float Distance, int32 Column, const FVector& S, const FVector& R, float H, float W, FVector& Out) const
{
	const int32 N = VerticesPerRow;
	const int32 PL = ProximalLeftVertexRowIndex;
	const int32 PR = ProximalRightVertexRowIndex;
	if (N < 1 || XSectionSize <= 0.0f)
	{
		return false;
	}
	// Row is the row number recovered from the distance, and Previous is the index of the first
	// vertex one row back. With 8 columns, XSectionSize 100 and Distance 300, Row is 3 and
	// Previous is 16; the right outer vertex of row 2 is then 3 * 8 - 1 = 23.
	const float Row = Distance / XSectionSize;
	const float Previous = (Row - 1.0f) * static_cast<float>(N);
	const bool Left = Column <= PL;
	FVector Prox;
	FVector Outer;
	float ProxIndex;
	float OuterIndex;
	if (Left)
	{
		Prox = S + static_cast<double>(ColumnOffset(PL)) * R;
		Outer = S + static_cast<double>(ColumnOffset(0)) * R;
		ProxIndex = static_cast<float>(PL) + Previous;
		OuterIndex = Previous;
	}
	else
	{
		Prox = S + static_cast<double>(ColumnOffset(PR)) * R;
		Outer = S + static_cast<double>(ColumnOffset(N - 1)) * R;
		ProxIndex = Previous + static_cast<float>(PR);
		OuterIndex = Row * static_cast<float>(N) - 1.0f;
	}
	// The previous row must be there (content may call this for any distance).
	if (!(ProxIndex >= 0.0f && OuterIndex >= 0.0f && ProxIndex < static_cast<float>(Vertices.Num()) &&
			OuterIndex < static_cast<float>(Vertices.Num())))
	{
		return false;
	}
	// These are positions stored earlier in the same build, which is why rows must be appended in
	// order and column by column. The outer one may itself have been pulled in already, so a pull
	// can carry on through several rows.
	const FVector& PreviousProx = Vertices[static_cast<int32>(ProxIndex)];
	const FVector& Q = Vertices[static_cast<int32>(OuterIndex)];
	// Heights are dropped so that rows are compared as seen from above; two banked rows at
	// different heights still count as crossing.
	auto Flat = [](const FVector& V) { return FVector(V.X, V.Y, 0.0); };
	// The point is required by the call but not used afterwards; the yes or no decides.
	FVector Crossing;
	if (!FMath::SegmentIntersection2D(Flat(Prox), Flat(Outer), Flat(PreviousProx), Flat(Q), Crossing))
	{
		return false;
	}
	// Without a distribution there is nowhere to spread the pulled vertices.
	if (!HasCurve(YDistributionCurve))
	{
		return false;
	}
	float T;
	if (Left)
	{
		// Columns on the left read the negative half of the curve, and the absolute value turns
		// the answer into a share of the way outward. With 8 columns, column 0 reads at -1 and
		// column 2 at -0.5.
		T = FMath::Abs(YDistributionCurve->GetFloatValue(2.0f / static_cast<float>(N) * static_cast<float>(Column) - 1.0f));
	}
	else
	{
		// On the right the curve is read from the proximal column outward: with 8 columns and PR
		// 4, column 5 reads at 1/3 and column 7 at 1.
		T = YDistributionCurve->GetFloatValue(static_cast<float>(Column - PR) / (static_cast<float>(N) * 0.5f - 1.0f));
	}
	// T is 0 at this row's proximal vertex and 1 at the previous row's outer vertex. A curve that
	// gives 1 for the outermost column makes both rows share that edge point.
	Out.X = Prox.X + (Q.X - Prox.X) * T;
	Out.Y = Prox.Y + (Q.Y - Prox.Y) * T;
	// Q was stored with FloorOffset already in it. It is taken out here because
	// CalcBaseVertexLocation adds it to the result again.
	const double ZQ = Prox.Z + (Q.Z - FloorOffset - Prox.Z) * T;
	// W moves the height from the pulled one at 0 to the fully banked one at 1, so the roll
	// falloff still counts for pulled vertices.
	Out.Z = ZQ + (H - ZQ) * W;
	return true;
}

// Proximal columns sit directly on the rolled right vector. The others blend between a level and a
// banked placement, weighted by RollFalloff, and FloorOffset is added last for both kinds. Without
// a manager the result is the zero vector, with no offset. With overlap fixing on, the result also
// depends on the rows already in Vertices.
FVector ACPP_BaseSplineFloor::CalcBaseVertexLocation(float CurrentDistance, int32 CurrentY) const
{
	if (SplineManager == nullptr)
	{
		return FVector::ZeroVector;
	}
	const float D = CurrentDistance;
	const int32 PL = ProximalLeftVertexRowIndex;
	const int32 PR = ProximalRightVertexRowIndex;
	const FVector S = SplineManager->GetLocationAtDistance(D);
	const FVector R = SplineManager->GetRolledMeshRightVectorAtDistance(D);
	const double Oi = ColumnOffset(CurrentY);
	FVector P;
	if (GetVertexTypeByYIndex(CurrentY) == FloorVertexType::Proximal)
	{
		P = S + Oi * R;
	}
	else
	{
		// The falloff curve is read at the column's share of the distal distance: an offset of
		// -500 with a distal distance of 2000 reads it at 0.25. Without a curve the whole row
		// follows the bank.
		const float W = HasCurve(RollFalloff) ? RollFalloff->GetFloatValue(FMath::Abs(static_cast<float>(Oi) / DistalDistanceFromSpline)) : 1.0f;
		const double H = S.Z + Oi * R.Z;
		// The side is chosen by the left proximal column alone, so a column between the two is
		// measured from the right one.
		const int32 Side = CurrentY > PL ? PR : PL;
		const double Op = ColumnOffset(Side);
		// ZP is the height of the proximal edge and H the height if the bank ran on to this
		// column. For S.Z 0, R.Z 0.1 and offsets of 100 and 500 these are 10 and 50, so a W of
		// 0.25 gives 20.
		const double ZP = S.Z + Op * R.Z;
		switch (DistalVertexRule)
		{
		case ::DistalVertexRule::FixedAxis:
			// Along world +Y whatever the heading: content relies on it for tracks along +X.
			P = FVector(S.X + Op * R.X, S.Y + Oi, static_cast<float>(ZP + (H - ZP) * W));
			break;
		case ::DistalVertexRule::Follow:
			// The row at distance 0 has no row before it to cross, so it skips the overlap check.
			// On success FixOverlap has already written P.
			if (!(FixOverlappingAreas && D > 0.0f && FixOverlap(D, CurrentY, S, R, static_cast<float>(H), W, P)))
			{
				// This right vector is without the mesh roll. X and Y blend from it to the rolled
				// one, because a banked row covers less ground sideways than a level one.
				const FVector U = SplineManager->GetRightVectorAtDistance(D);
				const FVector Flat = S + Oi * U;
				const FVector Banked = S + Oi * R;
				P.X = Flat.X + (Banked.X - Flat.X) * W;
				P.Y = Flat.Y + (Banked.Y - Flat.Y) * W;
				P.Z = ZP + (H - ZP) * W;
			}
			break;
		default:
			P = S;
			break;
		}
	}
	P.Z += FloorOffset;
	return P;
}

// Returns the first reason the grid cannot be built, or null. Everything is tested before the
// build so that the loop there can index freely and is sure to end.
const TCHAR* ACPP_BaseSplineFloor::GridProblem() const
{
	if (SplineManager == nullptr)
	{
		return TEXT("no spline manager");
	}
	// Written as a negated comparison so that a spacing that is not a number is refused too.
	if (!(XSectionSize > 0.0f))
	{
		return TEXT("XSectionSize is not positive");
	}
	if (VerticesPerRow < 1)
	{
		return TEXT("VerticesPerRow is below 1");
	}
	if (VertexDistancesFromSpline.Num() < VerticesPerRow)
	{
		return TEXT("fewer VertexDistancesFromSpline than VerticesPerRow");
	}
	const auto InRow = [this](int32 k) { return k >= 0 && k < VerticesPerRow; };
	if (!InRow(ProximalLeftVertexRowIndex) || !InRow(ProximalRightVertexRowIndex))
	{
		return TEXT("a proximal column lies outside the row");
	}
	// An infinite length would keep the row loop running without end.
	if (!std::isfinite(SplineManager->TotalSplineLength))
	{
		return TEXT("the track length is not finite");
	}
	// The row distance accumulates in single precision: a spacing too small for
	// the track's length stops advancing it.
	for (float D = 0.0f; D <= SplineManager->TotalSplineLength; )
	{
		// This repeats the additions of the build loop. For example, a float at 16777216 plus a
		// spacing of 1 rounds back to 16777216, and the build would stay on that row.
		const float Next = D + XSectionSize;
		if (Next <= D)
		{
			return TEXT("XSectionSize is too small to advance along the track");
		}
		D = Next;
	}
	return nullptr;
}

// Places a row at 0 and then one per XSectionSize up to and including the track length: a length
// of 1000 with a spacing of 300 gives rows at 0, 300, 600 and 900, with nothing at 1000. The
// arrays are appended to and not cleared, so they must be empty before a build; FixOverlap and the
// later passes work out indices counted from row 0.
void ACPP_BaseSplineFloor::CalcBasicFloorMeshVertexLocations()
{
	if (const TCHAR* Problem = GridProblem())
	{
		UE_LOG(LogSplineFloor, Warning, TEXT("%s: no floor built: %s"), *GetName(), Problem);
		return;
	}
	const int32 N = VerticesPerRow;
	UWorld* World = GetWorld();
	int32 Row = 0;
	for (float D = 0.0f; D <= SplineManager->TotalSplineLength; D += XSectionSize)
	{
		for (int32 Column = 0; Column < N; ++Column)
		{
			// Has to come before the Add below, since the call may look back at the previous row
			// in Vertices.
			const FVector P = CalcBaseVertexLocation(D, Column);
			FFloorVertexData Record;
			Record.Type = GetVertexTypeByYIndex(Column);
			Record.CurrentXIndex = Row;
			Record.CurrentYIndex = Column;
			Record.Location = P;
			FloorVertices.Add(Record);
			Vertices.Add(P);
			if (SpawnVertexDummies)
			{
				ACPP_BaseSplineFloorVertexDummy* Marker = nullptr;
				if (World != nullptr && VertexDummy.Get() != nullptr)
				{
					Marker = World->SpawnActor<ACPP_BaseSplineFloorVertexDummy>(VertexDummy.Get(), P, FRotator::ZeroRotator, MarkerSpawnParameters());
				}
				if (Marker != nullptr)
				{
					Marker->vertexData = Record;
				}
				// A null is stored when no marker was spawned, so that a marker keeps the index of
				// its vertex for ApplyHeightProfile.
				VertexDummies.Add(Marker);
			}
			SetupUVs(Row, Column);
		}
		++Row;
	}
}

void ACPP_BaseSplineFloor::SetupUVs(int32 x, int32 y)
{
	// UVs count rows and columns rather than world units: with a UV_Scale of (0.5, 0.25), row 4
	// and column 2 give (2, 0.5). Uneven column offsets therefore stretch the texture sideways.
	UVs.Add(FVector2D(static_cast<float>(x) * static_cast<float>(UV_Scale.X), static_cast<float>(y) * static_cast<float>(UV_Scale.Y)));
}

// Gives the tiles the left and right edge of the floor above them. The locations come from
// FloorVertices, so they are the base positions without height profile or noise. The tiles' lists
// are emptied first, which makes a repeated call replace the edges instead of doubling them.
void ACPP_BaseSplineFloor::AddOuterFloorVerticesToSplineTiles()
{
	if (SplineManager == nullptr || VerticesPerRow < 1)
	{
		return;
	}
	const int32 N = VerticesPerRow;
	for (ACPP_BaseSplineTile* Tile : SplineManager->SplineTiles)
	{
		if (IsValid(Tile))
		{
			Tile->FloorWidth = 2.0f * DistalDistanceFromSpline;
			Tile->LeftMostFloorMeshVertices.Empty();
			Tile->RightMostFloorMeshVertices.Empty();
		}
	}
	for (int32 J = 0; J < FloorVertices.Num(); ++J)
	{
		const int32 Column = J % N;
		const bool First = Column == 0;
		const bool Last = Column == N - 1;
		if (!First && !Last)
		{
			continue;
		}
		// Not rounded to the row: the last column's tile is the one a little further on.
		const float Distance = static_cast<float>(J) * XSectionSize / static_cast<float>(N);
		// With 8 columns and XSectionSize 100, vertex 23 is the last one of row 2 and asks for the
		// tile at 287.5, not at 200.
		ACPP_BaseSplineTile* Tile = SplineManager->GetBaseSplineTileAtDistance(Distance);
		if (Tile == nullptr)
		{
			continue;
		}
		// A row of one column is both first and last, so its vertex goes into both lists.
		if (First)
		{
			Tile->LeftMostFloorMeshVertices.Add(FloorVertices[J].Location);
		}
		if (Last)
		{
			Tile->RightMostFloorMeshVertices.Add(FloorVertices[J].Location);
		}
	}
}

float ACPP_BaseSplineFloor::GetDistByTriangleIndex(int32 index) const
{
	// Each gap between two columns holds two triangles, so 8 columns give 14 per strip and
	// triangle 30 lies in strip 2, at 2 * XSectionSize. This relies on Triangles being ordered
	// strip by strip from the start of the track. A single column has no triangles and gives 0.
	const int32 PerRow = 2 * VerticesPerRow - 2;
	if (PerRow <= 0 || index < 0 || index > Triangles.Num() / 3)
	{
		return 0.0f;
	}
	return static_cast<float>(index / PerRow) * XSectionSize;
}

// Appends one value per triangle: the smallest distance from its corners to the spline of the tile
// at the triangle's strip. That one tile's spline is searched, so a corner reaching past the tile
// is measured to the tile's end.
void ACPP_BaseSplineFloor::CreateTriDistBuffer()
{
	if (Triangles.Num() < 1 || SplineManager == nullptr)
	{
		return;
	}
	const int32 Count = Triangles.Num() / 3;
	for (int32 T = 0; T < Count; ++T)
	{
		const ACPP_BaseSplineTile* Tile = SplineManager->GetBaseSplineTileAtDistance(GetDistByTriangleIndex(T));
		float Smallest = 0.0f;
		bool Any = false;
		// The lookup returns a tile with a valid spline or null, so this check also covers the use
		// of SplineComponent below.
		if (Tile != nullptr)
		{
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				const int32 V = Triangles[T * 3 + Corner];
				if (!Vertices.IsValidIndex(V))
				{
					continue;
				}
				const FVector Closest = Tile->SplineComponent->FindLocationClosestToWorldLocation(Vertices[V], ESplineCoordinateSpace::World);
				const float Distance = static_cast<float>(FVector::Dist(Vertices[V], Closest));
				Smallest = Any ? FMath::Min(Smallest, Distance) : Distance;
				Any = true;
			}
		}
		// Added even when there was no tile or no valid corner; the 0 keeps the buffer's index
		// equal to the triangle's.
		TriDistBuffer.Add(Smallest);
	}
}

// The answer is added to the current section end, so content has to return a length and not a
// distance along the track.
float ACPP_BaseSplineFloor::CustomHeightProfileLength(float CurrentDistance, ACPP_BaseSplineTile* CurrentBaseSplineTile)
{
	return RaiseEventWithResult<float>(this, NAME_CPP_BaseSplineFloor_CustomHeightProfileLength, CurrentDistance, CurrentBaseSplineTile);
}

UCurveFloat* ACPP_BaseSplineFloor::CustomHeightProfileSelection(float CurrentDistance, ACPP_BaseSplineTile* CurrentBaseSplineTile,
	const TArray<UCurveFloat*>& Profiles)
{
	return RaiseEventWithResult<UCurveFloat*>(this, NAME_CPP_BaseSplineFloor_CustomHeightProfileSelection, CurrentDistance, CurrentBaseSplineTile, Profiles);
}

// HeightProfiles must not be empty, since a Count of 0 would lead to index -1; both callers check
// that first. A fraction of 0.8 with 4 profiles gives 3.2 and so index 3, and the Min holds a
// product that rounds up to Count inside the list. Drawing from RandomStream makes the picks
// repeat for the same seed.
UCurveFloat* ACPP_BaseSplineFloor::PickRandomProfile()
{
	const float Fraction = RandomStream.GetFraction();
	const int32 Count = HeightProfiles.Num();
	return HeightProfiles[FMath::Min(static_cast<int32>(Fraction * static_cast<float>(Count)), Count - 1)];
}

// Sets the first pair of curves before any vertex is raised. The section end and the section index
// keep the values they hold.
void ACPP_BaseSplineFloor::PrepareHeightProfileValues()
{
	// Nothing to choose from: the section state stays as it is.
	if (HeightProfiles.Num() == 0)
	{
		return;
	}
	CurrentHeightProfileCurve = HeightProfiles[0];
	switch (HeightProfileCurveOrderType)
	{
	case FloorHeightProfileSectionOrder::Random:
		// When the first row starts a section, Next is moved to Current, so this pick becomes the
		// profile of the first section.
		NextHeightProfileCurve = PickRandomProfile();
		break;
	case FloorHeightProfileSectionOrder::Custom:
		NextHeightProfileCurve = HeightProfiles[0];
		// Raised so content can prepare; the first section does not use the answer.
		CustomHeightProfileSelection(CurrentProfileDistance, CurrentProfileTile, HeightProfiles);
		break;
	default:
		// With the section end still at 0, the first vertex at distance 0 starts a section and
		// moves Next to Current. Having the same profile in both lets the track begin with profile
		// 0.
		NextHeightProfileCurve = HeightProfiles[0];
		break;
	}
}

void ACPP_BaseSplineFloor::StartNextHeightProfileSection()
{
	CurrentHeightProfileCurve = NextHeightProfileCurve;
	const int32 Count = HeightProfiles.Num();
	if (Count > 0)
	{
		switch (HeightProfileCurveOrderType)
		{
		case FloorHeightProfileSectionOrder::Cycle:
			// The index is stepped at the end of this method, so here it still holds the count
			// before this section. With 3 profiles, 0 picks profile 1, 1 picks profile 2, and 2
			// wraps round to profile 0.
			NextHeightProfileCurve = HeightProfiles[(CurrentHeightProfileSectionIndex + 1) % Count];
			break;
		case FloorHeightProfileSectionOrder::Random:
			NextHeightProfileCurve = PickRandomProfile();
			break;
		case FloorHeightProfileSectionOrder::Custom:
		{
			UCurveFloat* Answer = CustomHeightProfileSelection(CurrentProfileDistance, CurrentProfileTile, HeightProfiles);
			if (!IsValid(Answer))
			{
				// The fallback uses the process-wide generator, so RandomStream is not advanced.
				// The entry it picks may be empty, which GetProfileCurveHeightVariation checks
				// after the call.
				const float Fraction = RuntimeFraction();
				Answer = HeightProfiles[FMath::Min(static_cast<int32>(Fraction * static_cast<float>(Count)), Count - 1)];
			}
			NextHeightProfileCurve = Answer;
			break;
		}
		default:
			break;
		}
	}
	switch (HeightProfileSectionLengthType)
	{
	case FloorHeightProfileSectionLength::Equal:
	{
		// Without profiles the whole track is one section.
		const float Track = SplineManager != nullptr ? SplineManager->TotalSplineLength : 0.0f;
		// A track of 9000 with 3 profiles gives ends at 3000, 6000 and 9000. A row exactly at 9000
		// has reached the last end and starts one more section.
		CurrentHeightProfileSectionEnd += Track / static_cast<float>(FMath::Max(Count, 1));
		break;
	}
	case FloorHeightProfileSectionLength::RandomRange:
	{
		const float Fraction = RuntimeFraction();
		// A range of 500 to 1500 with a fraction of 0.25 gives 0.25 * 1000 + 500 = 750.
		const double Length =
			static_cast<double>(Fraction) * (HeightProfileSectionLength.Y - HeightProfileSectionLength.X) + HeightProfileSectionLength.X;
		CurrentHeightProfileSectionEnd = static_cast<float>(CurrentHeightProfileSectionEnd + Length);
		break;
	}
	case FloorHeightProfileSectionLength::Custom:
		CurrentHeightProfileSectionEnd += CustomHeightProfileLength(CurrentProfileDistance, CurrentProfileTile);
		break;
	}
	if (SpawnHeightProfileSectionDummies)
	{
		// The marker shows where the new section ends. An end beyond the track lands on the last
		// tile's end, because the manager clamps the distance.
		const FTransform Place =
			SplineManager != nullptr ? SplineManager->GetTransformAtDistance(CurrentHeightProfileSectionEnd) : FTransform::Identity;
		UWorld* World = GetWorld();
		AActor* Marker = nullptr;
		if (World != nullptr && HeightProfileSectionDummy.Get() != nullptr)
		{
			Marker = World->SpawnActor<ACPP_FloorHeightSectionDummy>(HeightProfileSectionDummy.Get(), Place, MarkerSpawnParameters());
		}
		HeightProfileSectionDummies.Add(Marker);
	}
	++CurrentHeightProfileSectionIndex;
}

// More than a query: when the row has reached the section end, it starts the next section and
// changes the stored curves. Rows must therefore be asked in rising order, as ApplyHeightProfile
// does; an earlier row asked afterwards is shaped by the later section.
float ACPP_BaseSplineFloor::GetProfileCurveHeightVariation(int32 CurrentX, int32 CurrentY)
{
	if (!IsValid(CurrentHeightProfileCurve) || !IsValid(NextHeightProfileCurve))
	{
		return 0.0f;
	}
	const float D = static_cast<float>(CurrentX) * XSectionSize;
	// Kept as members because StartNextHeightProfileSection passes them to the content events.
	CurrentProfileDistance = D;
	CurrentProfileTile = SplineManager != nullptr ? SplineManager->GetBaseSplineTileAtDistance(D) : nullptr;
	// Turns the column into a position from -1 at the first to 1 at the last: with 5 columns,
	// column 1 gives 0.25 and so a Lateral of -0.5. The column number counts here, not its offset
	// from the spline.
	const float P = FMath::Clamp(RangePct(0.0f, static_cast<float>(VerticesPerRow - 1), static_cast<float>(CurrentY)), 0.0f, 1.0f);
	const float Lateral = 2.0f * P - 1.0f;
	const float Low = static_cast<float>(ProfileHeight.X);
	const float High = static_cast<float>(ProfileHeight.Y);
	const auto Height = [&](const UCurveFloat* Curve) {
		const float C = Curve->GetFloatValue(Lateral);
		// Curve values from -1 to 1 are mapped onto ProfileHeight, and anything beyond is cut off.
		// With heights of 0 and 200, a value of 0.5 becomes 0.75 and so 150.
		return FMath::Clamp((C + 1.0f) * 0.5f, 0.0f, 1.0f) * (High - Low) + Low;
	};
	// A constant profile has no sections, so it leaves the section state alone and raises no
	// content events.
	if (HeightProfileCurveOrderType == FloorHeightProfileSectionOrder::Constant)
	{
		return Height(CurrentHeightProfileCurve);
	}
	// One call starts at most one section. If the new end is still not past this row, the
	// following vertices start further ones, even within the same row.
	if (CurrentHeightProfileSectionEnd <= D)
	{
		StartNextHeightProfileSection();
		// A profile list with empty entries can hand over none.
		if (!IsValid(CurrentHeightProfileCurve) || !IsValid(NextHeightProfileCurve))
		{
			return 0.0f;
		}
	}
	const float Hc = Height(CurrentHeightProfileCurve);
	const float Hn = Height(NextHeightProfileCurve);
	const float E = CurrentHeightProfileSectionEnd;
	// The blend fills the last stretch of a section. With an end of 3000 and a lerp distance of
	// 500 it starts at 2500, so a row at 2750 gives 0.5 and rows before 2500 keep the current
	// profile.
	const float B = E - HeightProfileSectionLerpDistance;
	const float Q = FMath::Clamp(RangePct(B, E, D), 0.0f, 1.0f);
	CurrentHeightProfileSectionTransitionPercent = Q;
	// Without a blending curve the transition is linear.
	const float Blend = IsValid(HeightProfileSectionBlending) ? HeightProfileSectionBlending->GetFloatValue(Q) : Q;
	// By the section end a linear blend has reached the next profile, which then becomes the
	// current one, so the height runs on without a step.
	return Blend * (Hn - Hc) + Hc;
}

// Walks the records in build order, which gives GetProfileCurveHeightVariation the rising rows it
// needs. The height is added to the stored base location and not to Vertices, so a second run does
// not pile up height, but it does discard noise applied in between.
void ACPP_BaseSplineFloor::ApplyHeightProfile()
{
	if (HeightProfiles.Num() == 0)
	{
		return;
	}
	PrepareHeightProfileValues();
	for (int32 J = 0; J < FloorVertices.Num(); ++J)
	{
		const FFloorVertexData& Record = FloorVertices[J];
		if (Record.Type == FloorVertexType::Proximal && !ApplyHeightProfileToProximalVertices)
		{
			continue;
		}
		const float V = GetProfileCurveHeightVariation(Record.CurrentXIndex, Record.CurrentYIndex);
		const FVector Raised(Record.Location.X, Record.Location.Y, static_cast<float>(Record.Location.Z + V));
		if (Vertices.IsValidIndex(J))
		{
			Vertices[J] = Raised;
		}
		// Moves the debug marker along with its vertex; the entry may be null where no marker was
		// spawned.
		if (SpawnVertexDummies && VertexDummies.IsValidIndex(J) && VertexDummies[J] != nullptr)
		{
			VertexDummies[J]->SetActorLocation(Raised);
		}
	}
}

namespace
{
	// The floor's own table (the floor filler has another).
	FloorNoise::FHashTable FloorHashTable{};
}

void ACPP_BaseSplineFloor::ApplyNoise()
{
	// One table serves every floor, so it is refilled before each pass. The initial seed is used
	// rather than the current one, so numbers drawn earlier, such as profile picks, do not change
	// the noise.
	FloorNoise::FillHashTable(FloorHashTable, RandomStream.GetInitialSeed());
	const FloorNoise::FHashTable& T = FloorHashTable;
	for (int32 J = 0; J < Vertices.Num(); ++J)
	{
		// A vertex without its record has no column to weigh it by.
		if (!FloorVertices.IsValidIndex(J))
		{
			continue;
		}
		const FFloorVertexData& Record = FloorVertices[J];
		if (Record.Type == FloorVertexType::Proximal && !ApplyNoiseToProximalVertices)
		{
			continue;
		}
		// The position is read as it now stands, profile height included. Running this method
		// again therefore adds noise on top of the noise already there.
		const float X = static_cast<float>(Vertices[J].X);
		const float Y = static_cast<float>(Vertices[J].Y);
		const float Z = static_cast<float>(Vertices[J].Z);
		// The settings are small numbers scaled up for the call: a Noise1Scale of 0.5 is passed as
		// 5000 and a Noise1Amplitude of 2 as 200.
		float A1 = FloorNoise::FractalNoise(T, X, Y, Z, Noise1Levels, Noise1Scale * 10000.0f, Noise1Amplitude * 100.0f, 2.0f, 2.0f);
		// Without a distal distance the column weight has no scale: the curve is read at 0.
		const float Q = DistalDistanceFromSpline != 0.0f ? FMath::Abs(ColumnOffset(Record.CurrentYIndex) / DistalDistanceFromSpline) : 0.0f;
		// The curve is read at 0 on the spline and at 1 at the distal distance, so it can weaken
		// the noise near the track. Without a curve the noise has full strength in all columns
		// that receive it.
		if (IsValid(Noise1DistanceMultiplier))
		{
			A1 *= Noise1DistanceMultiplier->GetFloatValue(Q);
		}
		if (EnableSecondNoise)
		{
			// Sampled at the same X, Y and Z as the first noise, not at the raised vertex, so the
			// two layers add up independently.
			float A2 = FloorNoise::FractalNoise(T, X, Y, Z, Noise2Levels, Noise2Scale * 10000.0f, Noise2Amplitude * 100.0f, 2.0f, 2.0f);
			if (IsValid(Noise2DistanceMultiplier))
			{
				A2 *= Noise2DistanceMultiplier->GetFloatValue(Q);
			}
			Vertices[J].Z = (static_cast<double>(A1) + Z) + A2;
		}
		else
		{
			Vertices[J].Z = static_cast<double>(A1) + Z;
		}
	}
}
