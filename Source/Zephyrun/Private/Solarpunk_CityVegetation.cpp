// The city's bushes and ground tiles: noisy rings around the towers filled on
// grids, ground under the bushes and bushes on the ground, all handed to the
// level's optimiser one array per mesh.

#include "CPP_Additional_HISMOptimizer.h"
#include "Components/CapsuleComponent.h"
#include "Containers/Set.h"
#include "EngineUtils.h"
#include "Solarpunk_CityCreator.h"
#include "Solarpunk_CityGrid.h"

#include <cmath>

namespace
{
	// A cell of a grid of the given spacing: cells of different grids never
	// meet, cells of equal spacings are the same cell.
	struct FSpacedCell
	{
		float Spacing;
		FSolarpunkCell Cell;

		bool operator==(const FSpacedCell& Other) const { return Spacing == Other.Spacing && Cell == Other.Cell; }
		// Must hash the same two fields that operator== compares, or equal cells would land in
		// different buckets.
		friend uint32 GetTypeHash(const FSpacedCell& Key) { return HashCombine(GetTypeHash(Key.Cell), GetTypeHash(Key.Spacing)); }
	};
	using FCellSet = TSet<FSpacedCell>;

	struct FCircle
	{
		float X;
		float Y;
		// Squared once here, so the many inside tests need no square root.
		float RadiusSquared;
	};

	struct FBushPoint
	{
		float X;
		float Y;
		bool bOuter;
	};

	// The small and the big scale range of a city's bushes.
	struct FBushScales
	{
		FVector2D Small;
		FVector2D Big;
	};

	// Per mesh the transforms of its instances, meshes in the order of the
	// distinct non-empty entries of their list.
	struct FMeshLists
	{
		TArray<UStaticMesh*> Meshes;
		TArray<TArray<FTransform>> Transforms;

		explicit FMeshLists(const TArray<UStaticMesh*>& Entries)
		{
			for (UStaticMesh* Mesh : Entries)
			{
				// A mesh listed twice gets one array. The draws index the creator's own list, so
				// the duplicate still doubles its chance of being picked.
				if (Mesh != nullptr && !Meshes.Contains(Mesh))
				{
					Meshes.Add(Mesh);
					Transforms.AddDefaulted();
				}
			}
		}
		// The mesh must be a non-null entry of the list given to the constructor. For others Find
		// yields INDEX_NONE, which is no valid index into Transforms.
		void Add(UStaticMesh* Mesh, const FTransform& Transform) { Transforms[Meshes.Find(Mesh)].Add(Transform); }
	};

	// Ground points by cell, so that the tile spacing test looks at 3 x 3 cells.
	struct FGroundGrid
	{
		// Has to be set before the first Add: points are filed under cells of this size and are
		// not moved when it changes.
		double CellSize = 1.0;
		TMap<FSolarpunkCell, TArray<FVector2D>> Cells;

		void Add(double X, double Y) { Cells.FindOrAdd(SolarpunkCity::CellOf(X, Y, CellSize)).Add(FVector2D(X, Y)); }
	};

	bool IsLiveCollider(const UCapsuleComponent* Collider)
	{
		return Collider != nullptr && IsValid(Collider) && !Collider->IsBeingDestroyed();
	}

	// Orders a range whose ends may be entered the wrong way round: (1.5, 0.8) becomes (0.8, 1.5).
	FVector2D MinMax(const FVector2D& Range)
	{
		return FVector2D(FMath::Min(static_cast<float>(Range.X), static_cast<float>(Range.Y)),
			FMath::Max(static_cast<float>(Range.X), static_cast<float>(Range.Y)));
	}

	// Cells either side of a tower that a ring visits; none (0 or less) when the
	// square of them would pass the limit or is not finite.
	int64 RingCells(float Reach, float Spacing)
	{
		// The extra cell makes up for the tower standing off its cell's centre and for a bush
		// shifted by up to half a spacing. Reach 1000 at spacing 300 gives 4 + 1 = 5 cells either
		// side, a square of 11 x 11 = 121.
		const double Cells = std::ceil(static_cast<double>(Reach / Spacing)) + 1.0;
		const double Side = 2.0 * Cells + 1.0;
		// Negated so that a NaN or infinite side fails too. It also bounds the count before the
		// cast to an integer.
		if (!(Side * Side <= static_cast<double>(ASolarpunk_CityCreator::MaxRingCells)))
		{
			return -1;
		}
		return static_cast<int64>(Cells);
	}
}

// One call of the vegetation step, with the creator's settings and stream.
class FSolarpunkVegetationPass
{
public:
	FSolarpunkVegetationPass(ASolarpunk_CityCreator& InCity, bool bInOuterToo)
		: City(InCity), Stream(InCity.GenerationStream), Bushes(InCity.BushMeshes), Ground(InCity.GroundMeshes), bOuterToo(bInOuterToo)
	{
	}

	// For one call per object: the circles, bush points and mesh lists are filled here and not
	// emptied again.
	void Run(ACPP_Additional_HISMOptimizer& Optimizer);

private:
	struct FRing
	{
		float RadiusLo;
		float RadiusHi;
		bool bSmallTowers;
		bool bOuter;
		float Spacing;
		// Largest collider radius expected for the ring's towers. It only widens the area
		// searched; the outline itself uses each tower's actual radius.
		float Term;
	};

	const TArray<FSolarpunkCityRecord>& Records(bool bOuter) const { return bOuter ? City.OuterCityRecords : City.InnerCityRecords; }
	template <typename F>
	void ForEachTower(bool bOuter, bool bSmallTowers, F&& Visit) const;
	bool InsideTowerCircle(float X, float Y) const;
	// The ring's outline at P around tower T: its limit, or nothing to fill.
	float Limit(const FVector& Tower, float DX, float DY, float RingRadius, float TowerRadius) const;
	FVector2D Jittered(const FSolarpunkCell& Cell, float Spacing, float Jitter) const;

	bool PlaceBush(float X, float Y, bool bOuter, const FBushScales& Scales);
	// Per live tower of the ring: its ring radius (one draw), then every cell of
	// the square around it. Nothing when the square is over the limit.
	template <typename F>
	void ForEachRingCell(const FRing& Ring, float Reach, F&& Visit);
	void PlaceBushRing(const FRing& Ring, float Jitter, const FBushScales& Scales, FCellSet& Set);
	void PlaceGroundRing(const FRing& Ring, const FVector2D& ScaleRange, FCellSet& Set, TArray<FVector2D>& Points);
	bool GroundTileOverlaps(float X, float Y, bool bOuter) const;
	void PlaceGroundTile(UStaticMesh* Mesh, double X, double Y, const FVector2D& ScaleRange);
	void PlaceBushesOnGround(const TArray<FVector2D>& Points, bool bOuter, float Spacing, float Jitter, const FBushScales& Scales, FCellSet& Set);

	ASolarpunk_CityCreator& City;
	// The creator's own stream, not a copy, so every draw here moves it on for whatever draws
	// next. Adding, dropping or reordering a draw changes everything placed after it for the same
	// seed.
	const FRandomStream& Stream;
	FMeshLists Bushes;
	FMeshLists Ground;
	// Filled before the grid, which stores indices into this array.
	TArray<FCircle> Circles;
	// The circles by cell: every bush and tile meets only the towers near it.
	FSolarpunkTowerGrid CircleGrid;
	TArray<FBushPoint> BushPoints;
	FGroundGrid Grids[2]; // inner, outer
	float TileSquared[2] = {0.0f, 0.0f};
	float OffsetX = 0.0f;
	float OffsetY = 0.0f;
	uint32 SeedA = 0;
	uint32 SeedB = 0;
	float ClusterFrequency = 0.0f;
	float BaseZ = 0.0f;
	const bool bOuterToo;
};

// Walks the half-open index ranges of the records into the creator's TowerColliders. Indices out
// of range and dead colliders are skipped without a visit, so they cost no random draw either.
template <typename F>
void FSolarpunkVegetationPass::ForEachTower(bool bOuter, bool bSmallTowers, F&& Visit) const
{
	for (const FSolarpunkCityRecord& Record : Records(bOuter))
	{
		const int32 First = bSmallTowers ? Record.SmallTowerFirst : Record.BigTowerFirst;
		const int32 End = bSmallTowers ? Record.SmallTowerEnd : Record.BigTowerEnd;
		for (int32 Index = First; Index < End; ++Index)
		{
			const UCapsuleComponent* Collider = City.TowerColliders.IsValidIndex(Index) ? City.TowerColliders[Index] : nullptr;
			if (IsLiveCollider(Collider))
			{
				Visit(*Collider);
			}
		}
	}
}

bool FSolarpunkVegetationPass::InsideTowerCircle(float X, float Y) const
{
	// Strict comparison: a point exactly on a tower's edge counts as outside.
	auto Inside = [&](int32 Index) {
		const FCircle& Circle = Circles[Index];
		return SolarpunkCity::HorizontalDistanceSquared(X, Y, Circle.X, Circle.Y) < Circle.RadiusSquared;
	};
	bool bFound = false;
	if (CircleGrid.VisitNear(FVector(X, Y, 0.0), 0.0f, [&](int32 Index, const FVector&, float) { return Inside(Index); }, bFound))
	{
		return bFound;
	}
	// Reached when VisitNear returns false: the same test then runs over every circle, so the
	// answer does not hang on the grid.
	for (int32 Index = 0; Index < Circles.Num(); ++Index)
	{
		if (Inside(Index))
		{
			return true;
		}
	}
	return false;
}

// The outline depends only on the direction from the tower, not on the distance. With ring radius
// 800, tower radius 200, strength 300 and noise -0.5 it lies at 1000 - 150 = 850.
float FSolarpunkVegetationPass::Limit(const FVector& Tower, float DX, float DY, float RingRadius, float TowerRadius) const
{
	const float Angle = FMath::Atan2(DY, DX);
	// Sampling the noise along a circle closes the outline without a seam where the angle jumps
	// from pi to -pi. TreeNoiseScale is that circle's radius, so larger values give more bumps.
	// The tower's position shifts the sample, which gives distant towers different outlines.
	const float Noise = FMath::PerlinNoise2D(FVector2D(std::cos(Angle) * City.TreeNoiseScale + static_cast<float>(Tower.X * 0.00001),
		std::sin(Angle) * City.TreeNoiseScale + static_cast<float>(Tower.Y * 0.00001)));
	return Noise * City.TreeNoiseStrength + (RingRadius + TowerRadius);
}

// Takes nothing from the stream: a cell gives the same point whichever tower or pass asks, which
// is what lets the sets stand for bushes already placed. Cell 2 at spacing 100 with jitter 50 and
// UA 0.75 gives X = 250 + 0.5 * 50 = 275.
FVector2D FSolarpunkVegetationPass::Jittered(const FSolarpunkCell& Cell, float Spacing, float Jitter) const
{
	const float UA = SolarpunkCity::CellJitter(Cell.I, Cell.J, SeedA);
	const float UB = SolarpunkCity::CellJitter(Cell.I, Cell.J, SeedB);
	const float X = static_cast<float>((static_cast<double>(Cell.I) + 0.5) * Spacing) + (2.0f * UA - 1.0f) * Jitter;
	const float Y = static_cast<float>((static_cast<double>(Cell.J) + 0.5) * Spacing) + (2.0f * UB - 1.0f) * Jitter;
	return FVector2D(X, Y);
}

// Returns true only when an instance was added, and callers mark the cell as taken only then.
// BushMeshes must not be empty, which Run checks before any path that leads here. A point inside a
// tower is refused before any draw.
bool FSolarpunkVegetationPass::PlaceBush(float X, float Y, bool bOuter, const FBushScales& Scales)
{
	if (InsideTowerCircle(X, Y))
	{
		return false;
	}
	// Clusters: low-frequency noise blends the small range into the big one.
	const float Noise = FMath::PerlinNoise2D(FVector2D(ClusterFrequency * X + OffsetX, ClusterFrequency * Y + OffsetY));
	// Maps noise from about -1..1 to a 0..1 blend; a higher threshold favours the big range. Noise
	// 0.2 with threshold -0.4 gives 0.8 * 0.5 = 0.4.
	const float T = FMath::Clamp((Noise + City.VegetationClusterNoiseThreshold + 1.0f) * 0.5f, 0.0f, 1.0f);
	const FVector2D Small = MinMax(Scales.Small);
	const FVector2D Big = MinMax(Scales.Big);
	// The two ends blend separately. Small (0.5, 1) and big (2, 3) at T = 0.4 give a range of 1.1
	// to 1.8.
	const float Lo = static_cast<float>(Small.X) + (static_cast<float>(Big.X) - static_cast<float>(Small.X)) * T;
	const float Hi = static_cast<float>(Small.Y) + (static_cast<float>(Big.Y) - static_cast<float>(Small.Y)) * T;
	auto Scale = [&](float Fraction) { return static_cast<float>(Lo + (static_cast<double>(Hi) - Lo) * Fraction); };
	// One draw per axis, in separate statements so that their order is fixed; bushes are therefore
	// stretched unevenly.
	const float ScaleX = Scale(Stream.GetFraction());
	const float ScaleY = Scale(Stream.GetFraction());
	const float ScaleZ = Scale(Stream.GetFraction());
	const float Yaw = Stream.GetFraction() * 360.0f;
	// Drawn even when the entry is empty: the draws do not depend on the meshes.
	UStaticMesh* Mesh = City.BushMeshes[Stream.RandHelper(City.BushMeshes.Num())];
	if (Mesh == nullptr)
	{
		// The cell stays free, so another tower's ring or the ground step may try it again.
		return false;
	}
	Bushes.Add(Mesh, FTransform(FRotator(0.0f, Yaw, 0.0f), FVector(X, Y, BaseZ), FVector(ScaleX, ScaleY, ScaleZ)));
	// Remembered for Run, which later lays a tile under bushes that have none near.
	BushPoints.Add({X, Y, bOuter});
	return true;
}

template <typename F>
void FSolarpunkVegetationPass::ForEachRingCell(const FRing& Ring, float Reach, F&& Visit)
{
	const int64 Cells = RingCells(Reach, Ring.Spacing);
	if (Cells < 0)
	{
		return; // over the limit: nothing placed, nothing drawn
	}
	ForEachTower(Ring.bOuter, Ring.bSmallTowers, [&](const UCapsuleComponent& Collider) {
		const FVector Tower = Collider.GetComponentLocation();
		const float TowerRadius = Collider.GetScaledCapsuleRadius();
		// Drawn once per live tower before its cells are looked at, so it is spent even if the
		// tower ends up with nothing.
		const float RingRadius = Stream.FRandRange(Ring.RadiusLo, Ring.RadiusHi);
		const FSolarpunkCell Centre = SolarpunkCity::CellOf(Tower.X, Tower.Y, Ring.Spacing);
		for (int64 I = Centre.I - Cells; I <= Centre.I + Cells; ++I)
		{
			for (int64 J = Centre.J - Cells; J <= Centre.J + Cells; ++J)
			{
				// The cell's centre, before any jitter.
				const FVector2D Q((static_cast<double>(I) + 0.5) * Ring.Spacing, (static_cast<double>(J) + 0.5) * Ring.Spacing);
				Visit(Tower, TowerRadius, RingRadius, FSpacedCell{Ring.Spacing, {I, J}}, Q);
			}
		}
	});
}

// Fills one kind of ring with bushes. Cheap tests on the cell come first, then the jittered point
// is held against the tower's own radius and the noisy outline, and PlaceBush has the last word on
// all towers.
void FSolarpunkVegetationPass::PlaceBushRing(const FRing& Ring, float Jitter, const FBushScales& Scales, FCellSet& Set)
{
	const float Reach = FMath::Max(Ring.RadiusLo, Ring.RadiusHi) + Ring.Term + City.TreeNoiseStrength;
	// The test below measures from the cell's centre while the bush may sit nearer to the tower,
	// hence the added jitter.
	const float ReachSquared = (Reach + Jitter) * (Reach + Jitter);
	ForEachRingCell(Ring, Reach, [&](const FVector& Tower, float TowerRadius, float RingRadius, const FSpacedCell& Key, const FVector2D& Q) {
		// Rings of neighbouring towers overlap; the first one to place a bush in a cell keeps it.
		if (SolarpunkCity::HorizontalDistanceSquared(Q.X, Q.Y, Tower.X, Tower.Y) > ReachSquared || Set.Contains(Key))
		{
			return;
		}
		const FVector2D P = Jittered(Key.Cell, Ring.Spacing, Jitter);
		const float DX = static_cast<float>(P.X - Tower.X);
		const float DY = static_cast<float>(P.Y - Tower.Y);
		const float Distance = std::sqrt(DX * DX + DY * DY);
		if (Distance < TowerRadius)
		{
			return;
		}
		const float Outline = Limit(Tower, DX, DY, RingRadius, TowerRadius);
		// With an outline of 850 a bush at 849 is kept and one at 851 is not. Strongly negative
		// noise can push the outline to zero or below, which leaves a gap in that direction.
		if (Outline <= 0.0f || Distance > Outline)
		{
			return;
		}
		if (PlaceBush(static_cast<float>(P.X), static_cast<float>(P.Y), Ring.bOuter, Scales))
		{
			Set.Add(Key);
		}
	});
}

// Draws scale, yaw and height in that order. The single scale applies to all three axes, unlike
// the bushes.
void FSolarpunkVegetationPass::PlaceGroundTile(UStaticMesh* Mesh, double X, double Y, const FVector2D& ScaleRange)
{
	const float Scale = Stream.FRandRange(static_cast<float>(ScaleRange.X), static_cast<float>(ScaleRange.Y));
	const float Yaw = Stream.GetFraction() * 360.0f;
	const float Height = Stream.FRandRange(static_cast<float>(City.GroundZOffsetMinMax.X), static_cast<float>(City.GroundZOffsetMinMax.Y));
	const float Z = Height + BaseZ;
	Ground.Add(Mesh, FTransform(FRotator(0.0f, Yaw, 0.0f), FVector(X, Y, Z), FVector(Scale)));
}

// Like PlaceBushRing but without jitter: tiles sit on the cell centres and so form a regular grid.
// The caller must make sure that GroundMeshes is not empty.
void FSolarpunkVegetationPass::PlaceGroundRing(const FRing& Ring, const FVector2D& ScaleRange, FCellSet& Set, TArray<FVector2D>& Points)
{
	const float Reach = FMath::Max(Ring.RadiusLo, Ring.RadiusHi) + Ring.Term + City.TreeNoiseStrength;
	const float ReachSquared = Reach * Reach;
	ForEachRingCell(Ring, Reach, [&](const FVector& Tower, float TowerRadius, float RingRadius, const FSpacedCell& Key, const FVector2D& Q) {
		const float DX = static_cast<float>(Q.X - Tower.X);
		const float DY = static_cast<float>(Q.Y - Tower.Y);
		if (DX * DX + DY * DY > ReachSquared || Set.Contains(Key))
		{
			return;
		}
		const float Distance = std::sqrt(DX * DX + DY * DY);
		if (InsideTowerCircle(static_cast<float>(Q.X), static_cast<float>(Q.Y)))
		{
			return;
		}
		const float Outline = Limit(Tower, DX, DY, RingRadius, TowerRadius);
		if (Outline <= 0.0f || Distance > Outline)
		{
			return;
		}
		// Taken before the mesh is drawn, so an empty entry leaves a lasting hole that no later
		// tower sharing this set fills.
		Set.Add(Key);
		UStaticMesh* Mesh = City.GroundMeshes[Stream.RandHelper(City.GroundMeshes.Num())];
		if (Mesh == nullptr)
		{
			return; // the cell stays taken
		}
		PlaceGroundTile(Mesh, Q.X, Q.Y, ScaleRange);
		// Only tiles really placed are listed; Run builds the overlap grids from them and then
		// puts bushes on them.
		Points.Add(Q);
	});
}

// Tells whether a tile centre of the same side, inner or outer, lies within half a tile of the
// point. The cell is at least as wide as that distance, so the 3 x 3 block cannot miss one: with a
// 320 tile both are 160.
bool FSolarpunkVegetationPass::GroundTileOverlaps(float X, float Y, bool bOuter) const
{
	const FGroundGrid& Grid = Grids[bOuter ? 1 : 0];
	const FSolarpunkCell Centre = SolarpunkCity::CellOf(X, Y, Grid.CellSize);
	for (int64 I = Centre.I - 1; I <= Centre.I + 1; ++I)
	{
		for (int64 J = Centre.J - 1; J <= Centre.J + 1; ++J)
		{
			const TArray<FVector2D>* Points = Grid.Cells.Find(FSolarpunkCell{I, J});
			if (Points == nullptr)
			{
				continue;
			}
			for (const FVector2D& Q : *Points)
			{
				if (SolarpunkCity::HorizontalDistanceSquared(X, Y, Q.X, Q.Y) <= TileSquared[bOuter ? 1 : 0])
				{
					return true;
				}
			}
		}
	}
	return false;
}

// Tries every bush cell whose jittered point falls within half a tile of a ring tile. Spacing,
// jitter and set must be those of the bush rings for the same side, or the keys would no longer
// match the bushes already standing.
void FSolarpunkVegetationPass::PlaceBushesOnGround(
	const TArray<FVector2D>& Points, bool bOuter, float Spacing, float Jitter, const FBushScales& Scales, FCellSet& Set)
{
	const float Half = static_cast<float>(Grids[bOuter ? 1 : 0].CellSize);
	const float TileSq = TileSquared[bOuter ? 1 : 0];
	// Half a tile of 160 at spacing 100 gives 2 + 1 = 3 cells either side, so 49 cells per tile.
	// Over the limit the whole step is skipped, the fallback at the tile's centre included.
	const int64 Cells = RingCells(Half, Spacing);
	if (Cells < 0)
	{
		return;
	}
	for (const FVector2D& G : Points)
	{
		bool bCovered = false;
		const FSolarpunkCell Centre = SolarpunkCity::CellOf(G.X, G.Y, Spacing);
		for (int64 I = Centre.I - Cells; I <= Centre.I + Cells; ++I)
		{
			for (int64 J = Centre.J - Cells; J <= Centre.J + Cells; ++J)
			{
				const FSpacedCell Key{Spacing, {I, J}};
				const FVector2D P = Jittered(Key.Cell, Spacing, Jitter);
				if (SolarpunkCity::HorizontalDistanceSquared(P.X, P.Y, G.X, G.Y) > TileSq)
				{
					continue;
				}
				// A bush from a ring or an earlier tile already stands here, so the tile needs no
				// fallback.
				if (Set.Contains(Key))
				{
					bCovered = true;
					continue;
				}
				if (PlaceBush(static_cast<float>(P.X), static_cast<float>(P.Y), bOuter, Scales))
				{
					Set.Add(Key);
					bCovered = true;
				}
			}
		}
		// Happens when the bush grid is coarser than the tile or all its points were refused. The
		// attempt at the centre can fail as well, on an empty mesh entry for instance.
		if (!bCovered)
		{
			PlaceBush(static_cast<float>(G.X), static_cast<float>(G.Y), bOuter, Scales); // its cell stays free
		}
	}
}

// The steps build on each other: tower circles first, since every placement tests them, then the
// noise offsets and seeds, the bush rings, the ground rings, and last the two steps that match
// bushes and tiles. Instances are only collected until the end, when each mesh is handed over in
// one call.
void FSolarpunkVegetationPass::Run(ACPP_Additional_HISMOptimizer& Optimizer)
{
	const ASolarpunk_CityCreator& C = City;
	// The circles of the vegetated cities' towers (their order does not matter).
	for (const bool bOuter : {false, true})
	{
		for (const bool bSmall : {false, true})
		{
			// Towers of outer cities block nothing when those cities get no vegetation.
			if (!bOuter || bOuterToo)
			{
				ForEachTower(bOuter, bSmall, [&](const UCapsuleComponent& Collider) {
					const FVector L = Collider.GetComponentLocation();
					const float R = Collider.GetScaledCapsuleRadius();
					Circles.Add({static_cast<float>(L.X), static_cast<float>(L.Y), R * R});
				});
			}
		}
	}
	float Largest = 0.0f;
	for (const FCircle& Circle : Circles)
	{
		Largest = FMath::Max(Largest, std::sqrt(Circle.RadiusSquared));
	}
	// Cells are at least as wide as the largest tower and never below 1000: radius 800 gives 1600,
	// radius 300 gives 1000.
	CircleGrid.Reset(FMath::Max(2.0 * static_cast<double>(Largest), 1000.0));
	for (int32 Index = 0; Index < Circles.Num(); ++Index)
	{
		// The index must be the circle's place in Circles, because InsideTowerCircle looks it up
		// there.
		CircleGrid.Add(Index, FVector(Circles[Index].X, Circles[Index].Y, 0.0), std::sqrt(Circles[Index].RadiusSquared));
	}

	// These four draws are taken whatever meshes are set, so the stream stands at the same place
	// when the rings begin.
	const float OffsetXFraction = Stream.GetFraction();
	const float OffsetYFraction = Stream.GetFraction();
	const float SeedAFraction = Stream.GetFraction();
	const float SeedBFraction = Stream.GetFraction();
	OffsetX = OffsetXFraction * 1000.0f;
	OffsetY = OffsetYFraction * 1000.0f;
	// Adding 1 keeps the seed from being zero, which would drop the seed's term from the cell
	// hash. A fraction of 0.5 gives 1073741825.
	SeedA = static_cast<uint32>(static_cast<int64>(SeedAFraction * 2147483648.0f) + 1);
	SeedB = static_cast<uint32>(static_cast<int64>(SeedBFraction * 2147483648.0f) + 1);
	// The cluster size stretches the noise: size 50 gives 0.0002, one noise unit per 5000 world
	// units. The floor of 1 keeps zero out of the division.
	ClusterFrequency = 0.01f / FMath::Max(C.VegetationClusterSize, 1.0f);
	BaseZ = C.WorldBottomZ - C.AdditionalDepth;

	// The floor of 1 keeps a zero or negative setting out of the divisions by spacing.
	const float TreeSpacing = FMath::Max(C.TreeGridSpacing, 1.0f);
	const float OuterTreeSpacing = FMath::Max(C.OuterCityVegetationGridSpacing, 1.0f);
	const float SmallTerm = FMath::Max(C.SmallTowerColliderRadiusMin, C.SmallTowerColliderRadiusMax);
	// Full jitter moves a bush by at most half a spacing, so it stays in its own cell.
	const float JitterShare = FMath::Clamp(C.TreeGridJitter, 0.0f, 1.0f);
	const FBushScales InnerScales{C.InnerCityBushScaleSmallMinMax, C.InnerCityBushScaleBigMinMax};
	const FBushScales OuterScales{C.OuterCityBushScaleSmallMinMax, C.OuterCityBushScaleBigMinMax};
	// Inner bushes use SetA and outer ones SetB. Both outlive the rings because the ground step at
	// the end must know which cells are taken.
	FCellSet SetA;
	FCellSet SetB;
	if (!C.BushMeshes.IsEmpty())
	{
		// Big towers go before small ones, so where their rings meet the big tower's ring claims
		// the bush cells first.
		const FRing Rings[4] = {
			{C.MinTreeSpreadRadius, C.MaxTreeSpreadRadius, false, false, TreeSpacing, C.InnerCityTowerColliderRadius},
			{C.MinTreeSpreadRadius, C.MaxTreeSpreadRadius, false, true, OuterTreeSpacing, C.OuterCityTowerColliderRadius},
			{C.MinSmallTowerTreeSpreadRadius, C.MaxSmallTowerTreeSpreadRadius, true, false, TreeSpacing, SmallTerm},
			{C.MinSmallTowerTreeSpreadRadius, C.MaxSmallTowerTreeSpreadRadius, true, true, OuterTreeSpacing, SmallTerm},
		};
		for (const FRing& Ring : Rings)
		{
			if (!Ring.bOuter || bOuterToo)
			{
				// A share of 1 at spacing 200 gives a jitter of 100.
				PlaceBushRing(Ring, JitterShare * Ring.Spacing * 0.5f, Ring.bOuter ? OuterScales : InnerScales, Ring.bOuter ? SetB : SetA);
			}
		}
	}

	const float GroundSpacing = FMath::Max(C.GroundGridSpacing, 1.0f);
	const float OuterGroundSpacing = FMath::Max(C.OuterCityGroundGridSpacing, 1.0f);
	// Index 0 is inner and 1 is outer, as in Grids and TileSquared.
	TArray<FVector2D> GroundPoints[2];
	if (!C.GroundMeshes.IsEmpty())
	{
		// The big-tower rings share one set; its cells are keyed by their
		// spacing, so the outer grid is not holed by unrelated inner cells.
		FCellSet SetG;
		FCellSet SmallSets[2];
		const FRing Rings[4] = {
			{C.MinTreeSpreadRadius, C.MaxTreeSpreadRadius, false, false, GroundSpacing, C.InnerCityTowerColliderRadius},
			{C.MinTreeSpreadRadius, C.MaxTreeSpreadRadius, false, true, OuterGroundSpacing, C.OuterCityTowerColliderRadius},
			{C.MinSmallTowerTreeSpreadRadius, C.MaxSmallTowerTreeSpreadRadius, true, false, GroundSpacing, SmallTerm},
			{C.MinSmallTowerTreeSpreadRadius, C.MaxSmallTowerTreeSpreadRadius, true, true, OuterGroundSpacing, SmallTerm},
		};
		for (const FRing& Ring : Rings)
		{
			if (!Ring.bOuter || bOuterToo)
			{
				PlaceGroundRing(Ring, Ring.bOuter ? C.OuterCityGroundScaleMinMax : C.GroundScaleMinMax,
					Ring.bSmallTowers ? SmallSets[Ring.bOuter ? 1 : 0] : SetG, GroundPoints[Ring.bOuter ? 1 : 0]);
			}
		}
	}

	const float Diameter = FMath::Max(C.GroundMeshDiameter, 1.0f);
	// The smallest tile the range allows: scales 0.8 to 1.5 at diameter 400 give 320. Using the
	// smallest keeps the spacing test from taking a gap between small tiles for covered ground.
	const float InnerTile = FMath::Max(static_cast<float>(MinMax(C.GroundScaleMinMax).X), 0.0001f) * Diameter;
	const float OuterTile =
		FMath::Max(static_cast<float>(MinMax(bOuterToo ? C.OuterCityGroundScaleMinMax : C.GroundScaleMinMax).X), 0.0001f) * Diameter;
	const float Tiles[2] = {InnerTile, OuterTile};
	for (int32 Side = 0; Side < 2; ++Side)
	{
		// Set before the points are added below, since it decides their cells.
		Grids[Side].CellSize = FMath::Max(static_cast<double>(Tiles[Side] * 0.5f), 1e-3);
		// The square of half the tile: 320 * 320 * 0.25 = 25600, which is 160 squared.
		TileSquared[Side] = Tiles[Side] * Tiles[Side] * 0.25f;
		for (const FVector2D& Point : GroundPoints[Side])
		{
			Grids[Side].Add(Point.X, Point.Y);
		}
	}

	// Each step needs a mesh from both lists; with one list empty the rings stand as they are.
	if (!C.BushMeshes.IsEmpty() && !C.GroundMeshes.IsEmpty())
	{
		// A tile under every bush that has none close by.
		for (int32 Index = 0; Index < BushPoints.Num(); ++Index)
		{
			const FBushPoint Point = BushPoints[Index];
			if (GroundTileOverlaps(Point.X, Point.Y, Point.bOuter))
			{
				continue;
			}
			UStaticMesh* Mesh = C.GroundMeshes[Stream.RandHelper(C.GroundMeshes.Num())];
			// The draw is spent and the bush stays without a tile of its own.
			if (Mesh == nullptr)
			{
				continue;
			}
			PlaceGroundTile(Mesh, Point.X, Point.Y, Point.bOuter ? C.OuterCityGroundScaleMinMax : C.GroundScaleMinMax);
			// Added at once, so a later bush within half a tile finds this one and gets no second
			// tile. It does not join GroundPoints, so the bush step below passes over it.
			Grids[Point.bOuter ? 1 : 0].Add(Point.X, Point.Y);
		}
		// Then at least one bush attempt on every ring tile.
		PlaceBushesOnGround(GroundPoints[0], false, TreeSpacing, JitterShare * TreeSpacing * 0.5f, InnerScales, SetA);
		if (bOuterToo)
		{
			PlaceBushesOnGround(GroundPoints[1], true, OuterTreeSpacing, JitterShare * OuterTreeSpacing * 0.5f, OuterScales, SetB);
		}
	}

	for (const FMeshLists* Lists : {&Ground, &Bushes})
	{
		for (int32 List = 0; List < Lists->Meshes.Num(); ++List)
		{
			// A mesh that was never drawn has no instances and is left out.
			if (!Lists->Transforms[List].IsEmpty())
			{
				Optimizer.AddMeshArrayToHISM(Lists->Meshes[List], Lists->Transforms[List]);
			}
		}
	}
}

// Checks that there is something to place, somewhere to place it and an optimiser to take it, then
// runs one pass. Every early return comes before the first draw and so leaves the stream
// untouched.
void ASolarpunk_CityCreator::PlaceVegetation()
{
	if (BushMeshes.IsEmpty() && GroundMeshes.IsEmpty())
	{
		return;
	}
	// Outer cities count only when the setting is on and records exist; they can then be planted
	// even without an inner city.
	const bool bOuterToo = bSpawnVegetationForOuterCities && !OuterCityRecords.IsEmpty();
	if (InnerCityRecords.IsEmpty() && !bOuterToo)
	{
		return;
	}
	UWorld* World = GetWorld();
	TActorIterator<ACPP_Additional_HISMOptimizer> It(World);
	// Takes the first optimiser the iterator yields; further ones in the level are ignored.
	ACPP_Additional_HISMOptimizer* Optimizer = World != nullptr && It ? *It : nullptr;
	if (Optimizer == nullptr)
	{
		return;
	}
	FSolarpunkVegetationPass Pass(*this, bOuterToo);
	Pass.Run(*Optimizer);
}
