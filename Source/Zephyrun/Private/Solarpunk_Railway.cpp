/*
 * Builds closed-loop railways through a generated city at run time and then drives trains around
 * them. BeginPlay seeds one random stream and starts a timer; generation then runs once, when the
 * city creator has finished, when there is none, or when the wait for it times out. PrepareNetwork
 * derives the centre, height range and inner zone, and GenerateNetwork turns each pattern into a
 * station tour, collision-resolved points and a spline, followed by track pieces and trains. Tick
 * only moves the trains. Layout choices share GenerationStream, so adding or reordering a draw
 * changes what follows it for a given seed. Train data sits in flat rows that TrainOffsets maps to
 * splines.
 */
#include "Solarpunk_Railway.h"

#include "Components/CapsuleComponent.h"
#include "Components/SplineComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/PlayerController.h"
#include "Math/Matrix.h"
#include "SceneryOverlap.h"
#include "Solarpunk_CityCreator.h"
#include "UObject/Reflection.h"
#include "Zephyrun.h"

#include <cmath>
#include <utility>

KESTO_IMPLEMENT_ENUM(ERailwayTourPattern, ZEPHYRUN_PACKAGE)
{
	B.Value(ERailwayTourPattern::Ring, "Ring");
	B.Value(ERailwayTourPattern::Cross, "Cross");
	B.Value(ERailwayTourPattern::Random, "Random");
}

KESTO_IMPLEMENT_CLASS(ASolarpunk_Railway, ZEPHYRUN_PACKAGE, CLASS_None)
{
	using C = ASolarpunk_Railway;
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	// Gives each tunable the same edit flags and metadata, so a new setting needs only one line
	// here.
	auto Setting = [&B, Edit](auto Member, const char* Name) { B.Property(Member, Name, Edit).Meta("BlueprintProtected", "true"); };
	Setting(&C::GlobalScale, "GlobalScale");
	Setting(&C::RailwayPatterns, "RailwayPatterns");
	Setting(&C::WorldBoundsActors, "WorldBoundsActors");
	Setting(&C::InnerStationCountMin, "InnerStationCountMin");
	Setting(&C::InnerStationCountMax, "InnerStationCountMax");
	Setting(&C::OuterPerInnerGapMin, "OuterPerInnerGapMin");
	Setting(&C::OuterPerInnerGapMax, "OuterPerInnerGapMax");
	Setting(&C::InnerStationOffset, "InnerStationOffset");
	Setting(&C::MinStationSpacing, "MinStationSpacing");
	Setting(&C::MaxTurnAngle, "MaxTurnAngle");
	Setting(&C::CornerRoundingStrength, "CornerRoundingStrength");
	Setting(&C::MaxSubdivisionDistance, "MaxSubdivisionDistance");
	Setting(&C::MinSubdivisionsPerSegment, "MinSubdivisionsPerSegment");
	Setting(&C::MaxSubdivisionsPerSegment, "MaxSubdivisionsPerSegment");
	Setting(&C::HorizontalNoise, "HorizontalNoise");
	Setting(&C::VerticalNoise, "VerticalNoise");
	Setting(&C::CurveTangentScale, "CurveTangentScale");
	Setting(&C::TangentSmoothingIterations, "TangentSmoothingIterations");
	Setting(&C::TangentSmoothingStrength, "TangentSmoothingStrength");
	Setting(&C::StationVerticalVariation, "StationVerticalVariation");
	Setting(&C::LayerOverlap, "LayerOverlap");
	Setting(&C::ZRangePadding, "ZRangePadding");
	Setting(&C::RailwayWidth, "RailwayWidth");
	Setting(&C::CollisionCheckHalfHeight, "CollisionCheckHalfHeight");
	Setting(&C::TrackmeshTag, "TrackmeshTag");
	Setting(&C::bDebugDrawCollisions, "bDebugDrawCollisions");
	Setting(&C::DebugDrawLifetime, "DebugDrawLifetime");
	Setting(&C::TrackCollisionMaxTries, "TrackCollisionMaxTries");
	Setting(&C::TrackVerticalAdjustStep, "TrackVerticalAdjustStep");
	Setting(&C::MaxVerticalDeviation, "MaxVerticalDeviation");
	Setting(&C::TrackAvoidanceVerticalSustain, "TrackAvoidanceVerticalSustain");
	Setting(&C::CityCollisionBuffer, "CityCollisionBuffer");
	Setting(&C::CityCollisionMaxTries, "CityCollisionMaxTries");
	Setting(&C::CityHorizontalAdjustStep, "CityHorizontalAdjustStep");
	Setting(&C::MaxRetriesPerPoint, "MaxRetriesPerPoint");
	Setting(&C::BacktrackSteps, "BacktrackSteps");
	Setting(&C::MaxTotalBacktracks, "MaxTotalBacktracks");
	Setting(&C::InitializationDelay, "InitializationDelay");
	Setting(&C::MaxAdditionalWaitSeconds, "MaxAdditionalWaitSeconds");
	Setting(&C::bUseRandomSeed, "bUseRandomSeed");
	Setting(&C::RandomSeed, "RandomSeed");
	Setting(&C::TrackMesh, "TrackMesh");
	Setting(&C::TrackMeshCollisionProfile, "TrackMeshCollisionProfile");
	Setting(&C::TrainSpacingCm, "TrainSpacingCm");
	Setting(&C::TrainCountMinMax, "TrainCountMinMax");
	Setting(&C::TrainStartEndMesh, "TrainStartEndMesh");
	Setting(&C::TrainMiddleMesh, "TrainMiddleMesh");
	Setting(&C::TrainMiddleCountMin, "TrainMiddleCountMin");
	Setting(&C::TrainMiddleCountMax, "TrainMiddleCountMax");
	Setting(&C::TrainMeshScale, "TrainMeshScale");
	Setting(&C::TrainSpeedInner, "TrainSpeedInner");
	Setting(&C::TrainSpeedOuter, "TrainSpeedOuter");
	Setting(&C::TrainAccelerationRate, "TrainAccelerationRate");
	Setting(&C::TrainBrakeRate, "TrainBrakeRate");
	Setting(&C::TrainVisibilityDistance, "TrainVisibilityDistance");
	Setting(&C::SplineColorSaturation, "SplineColorSaturation");
	Setting(&C::SplineColorValue, "SplineColorValue");
	// Registered without the edit flags, because generation fills these lists and nobody tunes
	// them.
	B.Property(&C::SplineComponents, "SplineComponents", UP::Instanced);
	B.Property(&C::TrackMeshComponents, "TrackMeshComponents", UP::Instanced);
	B.Property(&C::CachedTowerColliders, "CachedTowerColliders", UP::None);
	const auto PureConst = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
	B.Function<&C::GetAllSplines>("GetAllSplines", PureConst, {});
	B.Function<&C::GetSplineByIndex>("GetSplineByIndex", PureConst, {"Index"});
	B.Function<&C::GetSplineCount>("GetSplineCount", PureConst, {});
	// Has to be registered although it is not exposed to Blueprints: a dynamic delegate finds its
	// target by function name through reflection.
	B.Function<&C::OnCityCreatorGenerationComplete>("OnCityCreatorGenerationComplete", FUNC_None, {});
}

namespace
{
	constexpr float FloatMax = 3.4028235e38f;

	bool IsLive(const AActor* Actor)
	{
		return Actor != nullptr && !Actor->IsPendingKillPending();
	}

	// Checked before cached component pointers are used, since a component can be torn down while
	// a list here still holds it.
	template <typename T>
	bool IsLiveComponent(const T* Component)
	{
		return Component != nullptr && IsValid(Component) && !Component->IsBeingDestroyed();
	}

	// An actor without a root component counts as standing at the world origin.
	FVector RootLocation(const AActor* Actor)
	{
		const USceneComponent* Root = Actor->GetRootComponent();
		return Root != nullptr ? Root->GetComponentLocation() : FVector::ZeroVector;
	}

	// Horizontal squared distance: differences in double, the square in float.
	float HorizontalDistSquared(const FVector& A, const FVector& B)
	{
		return static_cast<float>((A.X - B.X) * (A.X - B.X) + (A.Y - B.Y) * (A.Y - B.Y));
	}

	// +1 or -1 from one draw.
	float DrawDirection(const FRandomStream& Stream)
	{
		// The fraction lies in [0, 1), so doubling and truncating gives 0 or 1: 0.3 becomes 0 and
		// +1, 0.7 becomes 1 and -1.
		const int32 Pick = FMath::TruncToInt32(Stream.GetFraction() * 2.0f);
		return Pick == 0 ? 1.0f : -1.0f;
	}

	// Euclid's algorithm; for 8 and 5 the remainders run 3, 2, 1, 0 and the answer is 1.
	int32 Gcd(int32 A, int32 B)
	{
		while (B != 0)
		{
			const int32 T = A % B;
			A = B;
			B = T;
		}
		return A;
	}

	// A spline distance wrapped onto [0, Length).
	float WrapDistance(float Distance, float Length)
	{
		// Fmod keeps the sign of its first argument, so a negative distance needs one length
		// added: -30 on a length of 100 becomes 70. Length must not be zero; the train code
		// returns early for splines that short.
		float D = FMath::Fmod(Distance, Length);
		if (D < 0.0f)
		{
			D += Length;
		}
		return D;
	}
}

// ---- the arithmetic ----

void SolarpunkRailway::LayerOf(int32 Index, int32 Count, float Lo, float Hi, float Overlap, float& OutLo, float& OutHi)
{
	// Cuts the height range into Count equal layers and widens each by half the overlap on both
	// sides, never past the range. With 0 to 400, four layers and overlap 0.5, a layer is 100 and
	// the shared part 25, so index 1 gets 75 to 225 and index 0 gets 0 to 125.
	const int32 N = FMath::Max(Count, 1);
	if (N > 1 && Hi - Lo > 0.0001f)
	{
		const float Layer = (Hi - Lo) / static_cast<float>(N);
		const float Shared = FMath::Clamp(Overlap, 0.0f, 1.0f) * Layer * 0.5f;
		const float Base = static_cast<float>(Index) * Layer + Lo;
		OutLo = FMath::Max(Base - Shared, Lo);
		OutHi = FMath::Min(Base + Layer + Shared, Hi);
		return;
	}
	// A single railway, or a range with no usable height, gets the whole range.
	OutLo = Lo;
	OutHi = Hi;
}

// Returns a permutation of 0 to Count - 1, meant for stations already sorted by angle, so that
// successive stops lie across the circle instead of side by side. Variant selects one of three
// ways to cross; below four stations the order is left as it is.
TArray<int32> SolarpunkRailway::CrossOrder(int32 Count, int32 Variant)
{
	TArray<int32> Order;
	const int32 D = FMath::Max(Count, 0);
	Order.Reserve(D);
	if (D < 4)
	{
		for (int32 I = 0; I < D; ++I)
		{
			Order.Add(I);
		}
		return Order;
	}
	// The double modulo also brings negative variants into 0 to 2: -1 becomes 2.
	const int32 V = ((Variant % 3) + 3) % 3;
	if (V == 0)
	{
		// Opposite pairs.
		const int32 Half = D / 2;
		// Five stations give 0, 2, 1, 3 and then the unpaired 4.
		for (int32 I = 0; I < Half; ++I)
		{
			Order.Add(I);
			Order.Add(I + Half);
		}
		if (D % 2 == 1)
		{
			Order.Add(D - 1);
		}
	}
	else if (V == 1)
	{
		// Ends inward.
		for (int32 I = 0; I <= D - 1 - I; ++I)
		{
			// Five stations give 0, 4, 1, 3, 2. The check on the next line keeps the middle index
			// of an odd count from being added twice.
			Order.Add(I);
			if (I < D - 1 - I)
			{
				Order.Add(D - 1 - I);
			}
		}
	}
	else
	{
		// A star: a step coprime with d.
		int32 Step = FMath::RoundToInt(static_cast<float>(D) * 0.618f);
		// The step starts near 0.618 of the count and moves on until it shares no factor with it.
		// Eight stations give step 5 and the order 0, 5, 2, 7, 4, 1, 6, 3; six start at 4, which
		// shares a factor of 2, and move to 5.
		Step = FMath::Max(Step, 2);
		Step = FMath::Min(Step, D - 1);
		Step = FMath::Max(Step, 2);
		for (int32 Attempt = 0; Gcd(Step, D) != 1 && Attempt < D; ++Attempt)
		{
			Step = (Step + 1 >= D) ? 2 : Step + 1;
		}
		for (int32 I = 0; I < D; ++I)
		{
			// Only a coprime step reaches every index exactly once; a shared factor would repeat
			// some stations and lose others. The product is taken in 64 bits so it cannot
			// overflow.
			Order.Add(Gcd(Step, D) == 1 ? static_cast<int32>((static_cast<int64>(I) * Step) % D) : I);
		}
	}
	return Order;
}

// Says how many outer stations follow each inner one, with the remainder going to the first ones:
// 3 inner and 8 outer give 3, 3, 2. The runs add up to OuterCount, which BuildStationTour relies
// on when it walks its outer list without a bounds check.
TArray<int32> SolarpunkRailway::InterleaveRun(int32 InnerCount, int32 OuterCount)
{
	TArray<int32> Runs;
	if (InnerCount < 1)
	{
		return Runs;
	}
	const int32 Per = OuterCount / InnerCount;
	const int32 Rest = OuterCount % InnerCount;
	for (int32 I = 0; I < InnerCount; ++I)
	{
		Runs.Add(Per + (I < Rest ? 1 : 0));
	}
	return Runs;
}

// Deals positions to railways in turn, starting from an offset. Five positions, offset 3 and two
// railways give 1, 0, 0, 1, 0. A Count of zero never enters the loop, so the modulo is not taken
// by zero.
TArray<int32> SolarpunkRailway::AssignRailways(int32 Count, int32 Offset, int32 RailwayCount)
{
	TArray<int32> Railways;
	for (int32 I = 0; I < Count && RailwayCount > 0; ++I)
	{
		Railways.Add(static_cast<int32>(((static_cast<int64>(I) + Offset) % Count) % RailwayCount));
	}
	return Railways;
}

// Gives each Cross railway a variant for CrossOrder and leaves the other patterns at 0. Variants
// are dealt from shuffled triples, so the first three Cross railways all differ and a fourth
// starts a new triple.
TArray<int32> SolarpunkRailway::CrossVariants(const TArray<ERailwayTourPattern>& Patterns, const FRandomStream& Stream)
{
	TArray<int32> Variants;
	Variants.Init(0, Patterns.Num());
	TArray<int32> Group;
	for (int32 I = 0; I < Patterns.Num(); ++I)
	{
		if (Patterns[I] == ERailwayTourPattern::Cross)
		{
			Group.Add(I);
		}
	}
	TArray<int32> List;
	while (List.Num() < Group.Num())
	{
		int32 Triple[3] = {0, 1, 2};
		// Shuffles the triple from its end, at the cost of two draws from the stream per triple.
		for (int32 I = 2; I >= 1; --I)
		{
			const int32 J = Stream.RandHelper(I + 1);
			if (J != I)
			{
				std::swap(Triple[I], Triple[J]);
			}
		}
		List.Append(Triple, 3);
	}
	for (int32 K = 0; K < Group.Num(); ++K)
	{
		Variants[Group[K]] = List[K];
	}
	return Variants;
}

// Thins a closed tour so that neighbours keep a minimum horizontal distance; height does not
// count. The last station is also compared with the first, and removal stops once only two
// stations remain.
void SolarpunkRailway::DropCloseStations(TArray<FVector>& Tour, float MinSpacing)
{
	if (Tour.Num() < 3 || !(MinSpacing > 0.0f))
	{
		return;
	}
	const float MinSq = MinSpacing * MinSpacing;
	int32 I = 0;
	int32 Removals = 0;
	// Removing station 0 (the successor of the last) leaves I at the count: the walk ends.
	while (I < Tour.Num() && Tour.Num() >= 3 && Removals <= Tour.Num())
	{
		const int32 J = (I + 1) % Tour.Num();
		// Squares are compared, which saves a root for each pair.
		if (HorizontalDistSquared(Tour[J], Tour[I]) >= MinSq)
		{
			++I;
			continue;
		}
		Tour.RemoveAt(J);
		++Removals;
	}
}

// Counts the points strictly between the two ends of a leg so that no part is longer than Step,
// unless the Hi limit cuts the count. A leg of 1000 with step 300 gives a ratio of 3.33, rounded
// up to 4 parts, hence 3 points. Step must not be zero; BuildTrackPoints keeps it at 1 or more.
int32 SolarpunkRailway::LegInteriorPoints(float Length, float Step, int32 Lo, int32 Hi)
{
	const float Ratio = Length * (1.0f / Step);
	// Counted in 64 bits: a leg beyond int32 (or not a number) takes the most points.
	constexpr float Huge = 4.0e18f;
	if (!(Ratio < Huge))
	{
		return Hi;
	}
	const int64 Interior = FMath::CeilToInt64(static_cast<double>(Ratio)) - 1;
	return static_cast<int32>(FMath::Clamp<int64>(Interior, Lo, Hi));
}

// Rounds length over spacing to the nearest count and clamps it: 10000 over 3000 asks for 3
// trains. A spline of zero length still gets MinTrains, and a spacing below 1 counts as 1.
int32 SolarpunkRailway::TrainCount(float Length, float SpacingCm, int32 MinTrains, int32 MaxTrains)
{
	const float Wanted = Length * (1.0f / FMath::Max(SpacingCm, 1.0f));
	// RoundToInt of a value beyond int32 answers the lowest int; such a spline wants the most.
	const int32 Count = (Wanted < 2.0e9f) ? FMath::RoundToInt(Wanted) : MaxTrains;
	return FMath::Clamp(Count, MinTrains, MaxTrains);
}

// Places the first piece at Distance and each later one behind it, against the direction of
// travel, by half the sum of the two neighbouring lengths. Lengths 10, 20, 10 from distance 5 on a
// length of 100 give 5, 90, 75 when running forward.
TArray<float> SolarpunkRailway::PieceCentres(float Distance, float Direction, const TArray<float>& PieceLengths, float Length)
{
	TArray<float> Centres;
	float D = WrapDistance(Distance, Length);
	for (int32 P = 0; P < PieceLengths.Num(); ++P)
	{
		Centres.Add(D);
		if (P + 1 < PieceLengths.Num())
		{
			D = WrapDistance(D - (PieceLengths[P] + PieceLengths[P + 1]) * 0.5f * Direction, Length);
		}
	}
	return Centres;
}

// Moves the speed toward its target by at most rate times time and lands on the target exactly
// instead of swinging around it. At rate 100 and 0.5 seconds the step is 50, so 0 heads for 500 as
// 50, while 480 becomes 500.
float SolarpunkRailway::StepSpeed(float Speed, float Target, float AccelerationRate, float BrakeRate, float DeltaSeconds)
{
	const float Diff = Target - Speed;
	// A negative rate would drive the speed away from its target without bound.
	const float Rate = FMath::Max(Diff >= 0.0f ? AccelerationRate : BrakeRate, 0.0f);
	const float MaxStep = Rate * DeltaSeconds;
	float Next = Target;
	if (FMath::Abs(Diff) > MaxStep)
	{
		Next = Speed + (Diff > 0.0f ? MaxStep : -MaxStep);
	}
	// Speed never goes below zero; running backwards along the spline is expressed by the train's
	// Direction.
	return FMath::Max(Next, 0.0f);
}

// Horizontal angle in radians, from -pi to pi. The differences are taken before narrowing to
// float, which keeps precision for places far from the world origin.
float SolarpunkRailway::PolarAngle(const FVector& Location, const FVector& Center)
{
	return std::atan2(static_cast<float>(Location.Y - Center.Y), static_cast<float>(Location.X - Center.X));
}

// ---- the actor ----

ASolarpunk_Railway::ASolarpunk_Railway()
{
	PrimaryActorTick.bCanEverTick = true;
	// Ticking stays off until GenerateNetwork has finished, so MoveTrains never runs on a
	// half-built network.
	PrimaryActorTick.bStartWithTickEnabled = false;
	SetActorTickEnabled(false);
	// Splines, track pieces and train pieces all attach to this root, which gives them one common
	// frame.
	if (GetRootComponent() == nullptr)
	{
		SetRootComponent(CreateDefaultSubobject<USceneComponent>(TEXT("DefaultSceneRoot")));
	}
}

// The index counts splines that were built. It can differ from the position in RailwayPatterns,
// because a railway with too few stations adds no spline.
USplineComponent* ASolarpunk_Railway::GetSplineByIndex(int32 Index) const
{
	return SplineComponents.IsValidIndex(Index) ? SplineComponents[Index] : nullptr;
}

FLinearColor ASolarpunk_Railway::GetRailwayColor(int32 RailwayIndex, int32 RailwayCount) const
{
	// Spreads hues evenly around the colour circle: three railways get 0, 120 and 240 degrees. The
	// lower limit of 1 avoids dividing by zero.
	const float Hue = static_cast<float>(RailwayIndex) * 360.0f / static_cast<float>(FMath::Max(RailwayCount, 1));
	return FLinearColor(Hue, FMath::Clamp(SplineColorSaturation, 0.0f, 1.0f), SplineColorValue).HSVToLinearRGB();
}

bool ASolarpunk_Railway::IsUsable() const
{
	return IsValid(this) && !IsPendingKillPending();
}

void ASolarpunk_Railway::BeginPlay()
{
	Super::BeginPlay();
	// A fixed seed repeats the same draws, but the layout also depends on the city and bounds data
	// present at the time.
	const int32 Seed = bUseRandomSeed ? RandomSeed : FMath::Rand();
	GenerationStream.Initialize(Seed);
	// Bound weakly, and cleared at the end of play: never reaches a destroyed railway.
	GetWorldTimerManager().SetTimer(InitTimerHandle, this, &ASolarpunk_Railway::OnInitializationDelayElapsed,
		FMath::Max(InitializationDelay, 0.001f), false);
}

void ASolarpunk_Railway::EndPlay(EEndPlayReason::Type Reason)
{
	if (GetWorld() != nullptr)
	{
		GetWorldTimerManager().ClearTimer(InitTimerHandle);
	}
	InitTimerHandle.Invalidate();
	Super::EndPlay(Reason);
}

void ASolarpunk_Railway::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	MoveTrains(DeltaSeconds);
}

ASolarpunk_CityCreator* ASolarpunk_Railway::FindCityCreator() const
{
	UWorld* World = GetWorld();
	if (World == nullptr)
	{
		return nullptr;
	}
	// The first live city creator the iterator meets is used; further ones are ignored.
	for (TActorIterator<ASolarpunk_CityCreator> It(World); It; ++It)
	{
		if (IsLive(*It))
		{
			return *It;
		}
	}
	return nullptr;
}

void ASolarpunk_Railway::OnInitializationDelayElapsed()
{
	if (bGenerationStarted || !IsUsable())
	{
		return;
	}
	ASolarpunk_CityCreator* City = FindCityCreator();
	// With no city to wait for, or one that is already done, generation starts at once.
	if (City == nullptr || City->bGenerationComplete)
	{
		StartGeneration();
		return;
	}
	// The unique form keeps the handler from being bound twice.
	City->OnGenerationComplete.AddUniqueDynamic(this, &ASolarpunk_Railway::OnCityCreatorGenerationComplete);
	if (GetWorld() != nullptr)
	{
		// Limits the wait for the city, reusing the handle of the delay that has just fired. The
		// floor of 0.001 matters because SetTimer with a rate of zero or less sets no timer, and
		// then nothing would start generation if the city stayed silent.
		GetWorldTimerManager().SetTimer(InitTimerHandle, this, &ASolarpunk_Railway::OnCityWaitTimeout,
			FMath::Max(MaxAdditionalWaitSeconds, 0.001f), false);
	}
}

void ASolarpunk_Railway::OnCityCreatorGenerationComplete()
{
	// The binding stays on the city; a railway destroyed meanwhile ignores it.
	if (bGenerationStarted || !IsUsable())
	{
		return;
	}
	if (GetWorld() != nullptr)
	{
		FTimerManager& Timers = GetWorldTimerManager();
		// The city answered first, so the timeout is cancelled.
		if (Timers.TimerExists(InitTimerHandle))
		{
			Timers.ClearTimer(InitTimerHandle);
		}
		InitTimerHandle.Invalidate();
	}
	StartGeneration();
}

void ASolarpunk_Railway::OnCityWaitTimeout()
{
	if (!IsUsable())
	{
		return;
	}
	// Builds from whatever the city lists hold at this moment, even if the city is still working.
	StartGeneration();
}

void ASolarpunk_Railway::StartGeneration()
{
	if (bGenerationStarted)
	{
		return;
	}
	// Set before preparing, so a run that finds no reference points is not tried again, and a late
	// city event cannot start a second one.
	bGenerationStarted = true;
	if (PrepareNetwork())
	{
		GenerateNetwork();
	}
}

// Collects what the later steps read: city locations, tower colliders, centre, height range and
// inner zone radius. Everything is reset first so nothing stale remains. Returns false when there
// is no point to build around.
bool ASolarpunk_Railway::PrepareNetwork()
{
	CachedInnerCityLocations.Reset();
	CachedOuterCityLocations.Reset();
	CachedInnerCityTowerLocations.Reset();
	CachedTowerColliders.Reset();
	NetworkCenter = FVector::ZeroVector;
	NetworkMinZ = NetworkMaxZ = 0.0f;
	InnerZoneRadius = 0.0f;

	// A city is optional; live bounds actors alone are enough for a network.
	if (const ASolarpunk_CityCreator* City = FindCityCreator())
	{
		CachedInnerCityLocations = City->InnerCityLocations;
		CachedOuterCityLocations = City->OuterCityLocations;
		CachedInnerCityTowerLocations = City->InnerCityTowerLocations;
		for (UCapsuleComponent* Collider : City->TowerColliders)
		{
			if (IsLiveComponent(Collider))
			{
				CachedTowerColliders.Add(Collider);
			}
		}
	}

	TArray<FVector> BoundsPoints;
	for (const AActor* Actor : WorldBoundsActors)
	{
		if (IsLive(Actor))
		{
			BoundsPoints.Add(RootLocation(Actor));
		}
	}
	// Bounds actors take precedence for the centre and the height range. City locations are used
	// only when there is no live bounds actor.
	TArray<FVector> References = BoundsPoints;
	if (References.IsEmpty())
	{
		References.Append(CachedInnerCityLocations);
		References.Append(CachedOuterCityLocations);
	}
	if (References.IsEmpty())
	{
		return false;
	}

	double SumX = 0.0;
	double SumY = 0.0;
	// Starting from the opposite extremes lets the first point set both limits.
	float MinZ = FloatMax;
	float MaxZ = -FloatMax;
	for (const FVector& Point : References)
	{
		SumX += Point.X;
		SumY += Point.Y;
		MinZ = FMath::Min(MinZ, static_cast<float>(Point.Z));
		MaxZ = FMath::Max(MaxZ, static_cast<float>(Point.Z));
	}
	// The mean position in X and Y. Z stays 0 because the polar angles and the inner zone test
	// look only at the horizontal plane.
	NetworkCenter = FVector(SumX / References.Num(), SumY / References.Num(), 0.0);

	if (!BoundsPoints.IsEmpty())
	{
		// The inner zone reaches as far as the mean distance of the bounds actors. Without them
		// the radius stays 0, which MoveTrains takes to mean that there is no inner zone.
		float Sum = 0.0f;
		for (const FVector& Point : BoundsPoints)
		{
			Sum += static_cast<float>(FVector::Dist2D(Point, NetworkCenter));
		}
		InnerZoneRadius = Sum / static_cast<float>(BoundsPoints.Num());
	}

	// Keeps tracks away from both ends of the height range: 100 to 500 with a pad of 50 becomes
	// 150 to 450.
	const float Pad = Scale() * ZRangePadding;
	NetworkMinZ = MinZ + Pad;
	NetworkMaxZ = MaxZ - Pad;
	if (NetworkMinZ > NetworkMaxZ)
	{
		// A pad larger than half the range would cross the limits over, and the clamp in
		// StationHeight needs them in order. With 100 to 500 and a pad of 250, both become 300.
		NetworkMinZ = NetworkMaxZ = (MinZ + MaxZ) / 2.0f;
	}
	return true;
}

// Removes an earlier network and then builds in a fixed order: splines, track pieces along them,
// and trains, whose number depends on spline lengths. The tick is enabled last.
void ASolarpunk_Railway::GenerateNetwork()
{
	for (USplineComponent* Spline : SplineComponents)
	{
		if (IsLiveComponent(Spline))
		{
			Spline->DestroyComponent();
		}
	}
	for (USplineMeshComponent* Piece : TrackMeshComponents)
	{
		if (IsLiveComponent(Piece))
		{
			Piece->DestroyComponent();
		}
	}
	SplineComponents.Reset();
	TrackMeshComponents.Reset();
	StationTours.Reset();
	UnclearedPoints = 0;

	// Patterns beyond MaxRailways are ignored. With none left the method returns before ticking is
	// switched on.
	const int32 N = FMath::Min(RailwayPatterns.Num(), MaxRailways);
	if (N == 0)
	{
		return;
	}
	TrainStates.Empty();
	TrainPieceComponents.Empty();
	RailwayDirections.SetNum(N);

	for (int32 I = 0; I < N; ++I)
	{
		// Directions are drawn first of all, one for each railway, including those that end up
		// without a spline.
		RailwayDirections[I] = DrawDirection(GenerationStream);
	}

	// City locations go round the railways in angle order, from a random start.
	auto SortedIndices = [this](const TArray<FVector>& Locations) {
		TArray<int32> Indices;
		TArray<float> Angles;
		for (int32 I = 0; I < Locations.Num(); ++I)
		{
			Indices.Add(I);
			Angles.Add(SolarpunkRailway::PolarAngle(Locations[I], NetworkCenter));
		}
		// The sort moves indices, not locations, so the lists handed on still refer to the cached
		// arrays. Being stable, it keeps equal angles in their original order.
		Indices.StableSort([&Angles](int32 A, int32 B) { return Angles[A] < Angles[B]; });
		return Indices;
	};
	const TArray<int32> InnerSorted = SortedIndices(CachedInnerCityLocations);
	const TArray<int32> OuterSorted = SortedIndices(CachedOuterCityLocations);
	// With no locations RandHelper gives 0, and AssignRailways then returns an empty list.
	const int32 OffsetInner = GenerationStream.RandHelper(InnerSorted.Num());
	const int32 OffsetOuter = GenerationStream.RandHelper(OuterSorted.Num());
	TArray<TArray<int32>> InnerLists;
	TArray<TArray<int32>> OuterLists;
	InnerLists.SetNum(N);
	OuterLists.SetNum(N);
	const TArray<int32> InnerRailway = SolarpunkRailway::AssignRailways(InnerSorted.Num(), OffsetInner, N);
	for (int32 I = 0; I < InnerSorted.Num(); ++I)
	{
		InnerLists[InnerRailway[I]].Add(InnerSorted[I]);
	}
	const TArray<int32> OuterRailway = SolarpunkRailway::AssignRailways(OuterSorted.Num(), OffsetOuter, N);
	for (int32 I = 0; I < OuterSorted.Num(); ++I)
	{
		OuterLists[OuterRailway[I]].Add(OuterSorted[I]);
	}
	// Cut to the N railways being built, so variants line up with them one to one.
	TArray<ERailwayTourPattern> Patterns(RailwayPatterns.GetData(), N);
	const TArray<int32> Variants = SolarpunkRailway::CrossVariants(Patterns, GenerationStream);

	// Towers and tagged actors are gathered once for all railways, since each point is tested
	// against them, often several times.
	GatherGenerationCaches();
	for (int32 I = 0; I < N; ++I)
	{
		if (USplineComponent* Spline = CreateRailwaySpline(I, N, RailwayPatterns[I], Variants[I], InnerLists[I], OuterLists[I]))
		{
			SplineComponents.Add(Spline);
		}
	}
	ReleaseGenerationCaches();
	// Runs after all splines exist, so while points are being placed there are no track pieces of
	// this run to test against.
	BuildTrackMeshes();
	SetupTrains();
	SetActorTickEnabled(true);
}

// ---- station tours ----

float ASolarpunk_Railway::StationHeight(float LayerLo, float LayerHi)
{
	// Draws a height inside the layer and then a jitter around it. Layer 100 to 200 with a
	// fraction of 0.5 gives 150; jitter 20 with a fraction of 0.75 adds 10, giving 160. The final
	// clamp uses the network range, so jitter may carry a station out of its layer.
	const float F1 = GenerationStream.GetFraction();
	const float F2 = GenerationStream.GetFraction();
	const float Jitter = Scale() * StationVerticalVariation;
	const float Z = static_cast<float>(static_cast<double>(LayerLo) + (static_cast<double>(LayerHi) - LayerLo) * F1);
	const float WithJitter = static_cast<float>(static_cast<double>(Z) + (-Jitter + 2.0f * Jitter * F2));
	return FMath::Clamp(WithJitter, NetworkMinZ, NetworkMaxZ);
}

FVector ASolarpunk_Railway::CircleStation(const FVector& Center, float LayerLo, float LayerHi)
{
	// Picks a random point on a circle around Center. The angle is drawn before the height, and
	// separate statements keep that order fixed.
	const float Angle = GenerationStream.GetFraction() * 6.2831855f;
	const float Radius = Scale() * InnerStationOffset;
	const float Z = StationHeight(LayerLo, LayerHi);
	return FVector(Center.X + std::cos(Angle) * Radius, Center.Y + std::sin(Angle) * Radius, Z);
}

void ASolarpunk_Railway::SortByAngle(TArray<FVector>& Points) const
{
	const FVector Center = NetworkCenter;
	Points.StableSort([&Center](const FVector& A, const FVector& B) {
		return SolarpunkRailway::PolarAngle(A, Center) < SolarpunkRailway::PolarAngle(B, Center);
	});
}

void ASolarpunk_Railway::Shuffle(TArray<FVector>& Items)
{
	// Shuffles from the end, swapping each item with a random one at or before it. A draw is used
	// even when the item stays in place, so the number of draws depends only on the item count.
	for (int32 I = Items.Num() - 1; I >= 1; --I)
	{
		const int32 J = GenerationStream.RandHelper(I + 1);
		if (J != I)
		{
			Items.Swap(I, J);
		}
	}
}

// Orders stations in place: Ring goes round by angle, Cross jumps across the circle, Random
// shuffles. A list with fewer than two stations is left alone and uses no draws.
void ASolarpunk_Railway::ApplyTourPattern(TArray<FVector>& Stations, ERailwayTourPattern Pattern, int32 Variant)
{
	if (Stations.Num() < 2)
	{
		return;
	}
	switch (Pattern)
	{
	case ERailwayTourPattern::Ring:
		SortByAngle(Stations);
		break;
	case ERailwayTourPattern::Cross:
	{
		SortByAngle(Stations);
		const TArray<int32> Order = SolarpunkRailway::CrossOrder(Stations.Num(), Variant);
		TArray<FVector> Reordered;
		Reordered.Reserve(Order.Num());
		for (int32 Index : Order)
		{
			// Order holds positions in the angle-sorted list, so the sort above has to come first.
			Reordered.Add(Stations[Index]);
		}
		Stations = MoveTemp(Reordered);
		break;
	}
	case ERailwayTourPattern::Random:
		Shuffle(Stations);
		break;
	}
}

// Collects inner and outer stations for one railway, orders each group by the pattern and weaves
// them into one closed tour. InnerIndices and OuterIndices are the cities dealt to this railway by
// GenerateNetwork, and extra stations are added to them. Heights stay near the railway's own
// layer.
TArray<FVector> ASolarpunk_Railway::BuildStationTour(int32 RailwayIndex, int32 RailwayCount, ERailwayTourPattern Pattern, int32 Variant,
	const TArray<int32>& InnerIndices, const TArray<int32>& OuterIndices)
{
	float LayerLo = NetworkMinZ;
	float LayerHi = NetworkMaxZ;
	SolarpunkRailway::LayerOf(RailwayIndex, RailwayCount, NetworkMinZ, NetworkMaxZ, LayerOverlap, LayerLo, LayerHi);

	// Inner stations on circles around a random inner tower, or the city itself.
	TArray<FVector> Inner;
	for (int32 O : InnerIndices)
	{
		if (O < 0 || O >= CachedInnerCityLocations.Num())
		{
			continue;
		}
		FVector Center = CachedInnerCityLocations[O];
		if (!CachedInnerCityTowerLocations.IsEmpty())
		{
			const int32 Tower = GenerationStream.RandHelper(CachedInnerCityTowerLocations.Num());
			Center = CachedInnerCityTowerLocations[Tower];
		}
		Inner.Add(CircleStation(Center, LayerLo, LayerHi));
	}

	// A tour aims for at least 2 inner stations, and a maximum below the minimum is raised to it:
	// settings 1 and 5 give a target from 2 to 5.
	const int32 MinTarget = FMath::Max(InnerStationCountMin, 2);
	const int32 MaxTarget = FMath::Max(InnerStationCountMax, MinTarget);
	const int32 TargetPick = GenerationStream.RandHelper(MaxTarget - MinTarget + 1);
	const int32 Target = MinTarget + TargetPick;

	// Extra inner stations spread evenly over the angle-sorted candidates.
	TArray<FVector> Candidates;
	if (!CachedInnerCityTowerLocations.IsEmpty())
	{
		Candidates = CachedInnerCityTowerLocations;
	}
	else
	{
		for (const AActor* Actor : WorldBoundsActors)
		{
			if (IsLive(Actor))
			{
				Candidates.Add(RootLocation(Actor));
			}
		}
	}
	SortByAngle(Candidates);
	const int32 U = Candidates.Num();
	// Only the shortfall is filled, with no more extras than candidates, so none is used twice by
	// the loop below.
	const int32 Extra = FMath::Min(FMath::Max(Target - Inner.Num(), 0), U);
	if (Extra > 0)
	{
		const int32 Start = GenerationStream.RandHelper(U);
		for (int32 I = 0; I < Extra; ++I)
		{
			// With 10 candidates, 4 extras and start 3 the picks are 3, 5, 8 and 0. The product is
			// 64-bit to avoid overflow.
			const int32 Pick = static_cast<int32>((Start + (static_cast<int64>(U) * I) / Extra) % U);
			Inner.Add(CircleStation(Candidates[Pick], LayerLo, LayerHi));
		}
	}

	// Outer stations sit over the outer city centres.
	TArray<FVector> Outer;
	for (int32 O : OuterIndices)
	{
		if (O < 0 || O >= CachedOuterCityLocations.Num())
		{
			continue;
		}
		const FVector& City = CachedOuterCityLocations[O];
		const float Z = StationHeight(LayerLo, LayerHi);
		Outer.Add(FVector(City.X, City.Y, Z));
	}
	const int32 GapMin = FMath::Max(OuterPerInnerGapMin, 2);
	const int32 GapMax = FMath::Max(OuterPerInnerGapMax, GapMin);
	const int32 GapPick = GenerationStream.RandHelper(GapMax - GapMin + 1);
	// The drawn gap times the inner target, on top of the outer cities already dealt to this
	// railway: gap 3 and target 4 ask for 12 more.
	const int64 Wanted = static_cast<int64>(GapMin + GapPick) * Target;
	if (Wanted > 0)
	{
		TArray<int32> Free;
		for (int32 I = 0; I < CachedOuterCityLocations.Num(); ++I)
		{
			// Leaves out only this railway's own outer cities. Those dealt to other railways
			// remain, so one city can be served by several lines.
			if (!OuterIndices.Contains(I))
			{
				Free.Add(I);
			}
		}
		// Shuffling first and taking from the front gives random cities without repeats.
		for (int32 I = Free.Num() - 1; I >= 1; --I)
		{
			const int32 J = GenerationStream.RandHelper(I + 1);
			if (J != I)
			{
				Free.Swap(I, J);
			}
		}
		const int32 Take = static_cast<int32>(FMath::Min<int64>(Wanted, Free.Num()));
		for (int32 I = 0; I < Take; ++I)
		{
			const FVector& City = CachedOuterCityLocations[Free[I]];
			const float Z = StationHeight(LayerLo, LayerHi);
			Outer.Add(FVector(City.X, City.Y, Z));
		}
	}

	TArray<FVector> Tour;
	if (Inner.IsEmpty())
	{
		Tour = MoveTemp(Outer);
		ApplyTourPattern(Tour, Pattern, Variant);
	}
	else if (Outer.IsEmpty())
	{
		Tour = MoveTemp(Inner);
		ApplyTourPattern(Tour, Pattern, Variant);
	}
	else
	{
		ApplyTourPattern(Inner, Pattern, Variant);
		ApplyTourPattern(Outer, Pattern, Variant);
		// Each inner station is followed by its run of outer ones. Inner A, B, C with outer 1 to 5
		// have runs 2, 2, 1 and become A 1 2 B 3 4 C 5.
		const TArray<int32> Runs = SolarpunkRailway::InterleaveRun(Inner.Num(), Outer.Num());
		int32 Next = 0;
		for (int32 I = 0; I < Inner.Num(); ++I)
		{
			Tour.Add(Inner[I]);
			for (int32 K = 0; K < Runs[I]; ++K)
			{
				Tour.Add(Outer[Next++]);
			}
		}
	}

	// Done after ordering, because spacing concerns neighbours in the finished tour.
	if (MinStationSpacing > 0.0f)
	{
		SolarpunkRailway::DropCloseStations(Tour, Scale() * MinStationSpacing);
	}
	return Tour;
}

// ---- track points ----

void ASolarpunk_Railway::GatherGenerationCaches()
{
	TowerCircles.Reset();
	TaggedTracks.Reset();
	// Clearance around a tower is the collision buffer plus the track width, both scaled.
	const float Margin = (CityCollisionBuffer + RailwayWidth) * Scale();
	for (const UCapsuleComponent* Capsule : CachedTowerColliders)
	{
		if (IsLiveComponent(Capsule))
		{
			const FTransform Place = Capsule->GetComponentTransform();
			const FVector WorldScale = Place.GetScale3D();
			// The smaller horizontal scale applies to the capsule radius: radius 100 at scale 2 by
			// 3 counts as 200, plus the margin.
			TowerCircles.Add({Place.GetLocation(),
				Capsule->GetUnscaledCapsuleRadius() * static_cast<float>(FMath::Min(WorldScale.X, WorldScale.Y)) + Margin});
		}
	}
	if (UWorld* World = GetWorld())
	{
		for (TActorIterator<AActor> It(World); It; ++It)
		{
			// Kept as a list that OverlapsTrackmesh passes on with each query.
			if (IsLive(*It) && It->ActorHasTag(TrackmeshTag))
			{
				TaggedTracks.Add(*It);
			}
		}
	}
	// From here until ReleaseGenerationCaches the collision tests read these lists, so actors or
	// towers that change in between go unnoticed.
	bGenerationCaches = true;
}

void ASolarpunk_Railway::ReleaseGenerationCaches()
{
	bGenerationCaches = false;
	TowerCircles.Reset();
	TaggedTracks.Reset();
}

// Finds the tower clearance that Point is deepest inside and returns the horizontal unit direction
// away from its centre. Returns false, with a zero direction, when there is nothing to leave.
bool ASolarpunk_Railway::FindTowerPush(const FVector& Point, FVector& OutDirection) const
{
	OutDirection = FVector::ZeroVector;
	// Visits the gathered circles during generation and the live capsules otherwise. The radius
	// formula has to match GatherGenerationCaches, or the two paths would give different answers.
	auto Circles = [this](auto&& Visit) {
		if (bGenerationCaches)
		{
			for (const FTowerCircle& Circle : TowerCircles)
			{
				Visit(Circle.Center, Circle.Radius);
			}
			return;
		}
		const float Margin = (CityCollisionBuffer + RailwayWidth) * Scale();
		for (const UCapsuleComponent* Capsule : CachedTowerColliders)
		{
			if (IsLiveComponent(Capsule))
			{
				const FVector WorldScale = Capsule->GetComponentScale();
				Visit(Capsule->GetComponentLocation(),
					Capsule->GetUnscaledCapsuleRadius() * static_cast<float>(FMath::Min(WorldScale.X, WorldScale.Y)) + Margin);
			}
		}
	};
	bool bFound = false;
	FVector BestCenter;
	float BestDepth = 0.0f;
	Circles([&](const FVector& Center, float R) {
		const float DistSq = HorizontalDistSquared(Point, Center);
		const float RSq = R * R;
		// Depth is the difference of squares: 30 from the centre of radius 50 gives 1600 and beats
		// 95 from the centre of radius 100, which gives 975. A point right on a centre is skipped,
		// as no direction leads away from it.
		if (DistSq < RSq && DistSq > 0.0001f && (!bFound || RSq - DistSq > BestDepth))
		{
			bFound = true;
			BestCenter = Center;
			BestDepth = RSq - DistSq;
		}
	});
	if (!bFound)
	{
		return false;
	}
	const FVector Away = Point - BestCenter;
	OutDirection = FVector(Away.X, Away.Y, 0.0).GetSafeNormal(1e-8);
	return true;
}

bool ASolarpunk_Railway::OverlapsTrackmesh(const FVector& Point) const
{
	const FName Tag = TrackmeshTag;
	return OverlapsBlockingActor(this, Point, FCollisionShape::MakeCapsule(RailwayWidth, CollisionCheckHalfHeight),
		[Tag](const AActor& Other) { return Other.ActorHasTag(Tag); }, FQuat::Identity, bGenerationCaches ? &TaggedTracks : nullptr);
}

// Moves a candidate sideways out of tower clearances and then up or down off tagged tracks.
// Returns true only if both succeeded. OutPoint is set in either case, so the caller can keep the
// last position when it gives up.
bool ASolarpunk_Railway::ResolvePointCollision(const FVector& Candidate, const FVector& WorkingPoint, FVector& OutPoint)
{
	bool bOk = true;
	FVector Q = Candidate;
	const float Push = Scale() * CityHorizontalAdjustStep;
	FVector Direction;
	int32 Tries = 0;
	for (; Tries < CityCollisionMaxTries; ++Tries)
	{
		// Asked again after each push, because leaving one tower can lead into another.
		if (!FindTowerPush(Q, Direction))
		{
			break;
		}
		Q.X += Push * Direction.X;
		Q.Y += Push * Direction.Y;
	}
	// Pushes that ran out inside a clearance (between overlapping ones a point
	// swings) have not placed the point: retries and backtracking must run.
	if (Tries == CityCollisionMaxTries && FindTowerPush(Q, Direction))
	{
		bOk = false;
	}

	if (!OverlapsTrackmesh(Q))
	{
		OutPoint = Q;
		return bOk;
	}
	const float Step = Scale() * TrackVerticalAdjustStep;
	const float MaxDeviation = Scale() * MaxVerticalDeviation;
	// Upwards first, then downwards, each within the deviation from the planned height.
	for (const double Sign : {1.0, -1.0})
	{
		FVector C = Q;
		for (int32 I = 0; I < TrackCollisionMaxTries; ++I)
		{
			C.Z += Sign * Step;
			// Deviation is measured from the planned point, so noise and carried height use up
			// part of it. With plan 1000, start 1020, step 50 and limit 100, it tries 1070
			// upwards, then 970 and 920 downwards.
			if (Sign * (C.Z - WorkingPoint.Z) > MaxDeviation)
			{
				break;
			}
			if (!OverlapsTrackmesh(C))
			{
				OutPoint = C;
				// A free height does not make up for a failed tower push, so the earlier result is
				// passed on.
				return bOk;
			}
		}
	}
	OutPoint = Q;
	return false;
}

// Turns a tour into spline points in three stages: split the legs, round sharp corners, then add
// noise and resolve collisions. The result holds one point for each working point, in the same
// order, and UnclearedPoints grows by those that stayed blocked.
TArray<FVector> ASolarpunk_Railway::BuildTrackPoints(const TArray<FVector>& Tour)
{
	struct FWorkingPoint
	{
		FVector Location;
		bool bStation = false;
	};
	const int32 C = Tour.Num();
	TArray<FVector> Result;
	if (C == 0)
	{
		return Result;
	}

	// Leg sizes and the working list.
	const int32 Lo = FMath::Max(MinSubdivisionsPerSegment, 1);
	const int32 Hi = FMath::Max(MaxSubdivisionsPerSegment, Lo);
	// At least 1, because LegInteriorPoints divides by it.
	const float Step = FMath::Max(Scale() * MaxSubdivisionDistance, 1.0f);
	TArray<int32> Interior;
	TArray<int32> StationAt;
	TArray<FWorkingPoint> Working;
	for (int32 I = 0; I < C; ++I)
	{
		const FVector& From = Tour[I];
		// The modulo adds the closing leg from the last station to the first.
		const FVector& To = Tour[(I + 1) % C];
		const int32 K = SolarpunkRailway::LegInteriorPoints(static_cast<float>(FVector::Dist(From, To)), Step, Lo, Hi);
		Interior.Add(K);
		// Remembers where each station lands in the working list; its leg's interior points follow
		// directly after it. The corner rounding below addresses points this way.
		StationAt.Add(Working.Num());
		Working.Add({From, true});
		const float Inv = 1.0f / static_cast<float>(K + 1);
		for (int32 M = 1; M <= K; ++M)
		{
			const float T = static_cast<float>(M) * Inv;
			Working.Add({From + T * (To - From), false});
		}
	}

	// Corners sharper than the limit pull their legs' points toward the inside.
	TArray<FVector2f> Shift;
	// Shifts are summed separately because a leg's points can be pulled from both of its ends.
	// Station entries stay zero, so rounding never moves a station.
	Shift.Init(FVector2f(0.0f, 0.0f), Working.Num());
	const float MaxAngle = FMath::Clamp(MaxTurnAngle, 0.0f, 180.0f) * 0.017453292f;
	const float CosMax = std::cos(MaxAngle);
	for (int32 J = 0; J < C; ++J)
	{
		const int32 Prev = (J - 1 + C) % C;
		const int32 Next = (J + 1) % C;
		const FVector2f In(static_cast<float>(Tour[J].X - Tour[Prev].X), static_cast<float>(Tour[J].Y - Tour[Prev].Y));
		const FVector2f Out(static_cast<float>(Tour[Next].X - Tour[J].X), static_cast<float>(Tour[Next].Y - Tour[J].Y));
		const float InLen = In.Size();
		const float OutLen = Out.Size();
		// Stations at the same horizontal spot give no direction to measure a turn from.
		if (InLen < 0.0001f || OutLen < 0.0001f)
		{
			continue;
		}
		// The angle between arriving and leaving: a cosine of 1 is straight on and -1 a full
		// reversal. A cosine at or above the limit therefore means the turn is gentle enough.
		const float CosTurn = FVector2f::DotProduct(Out, In) / (OutLen * InLen);
		if (CosTurn >= CosMax)
		{
			continue;
		}
		// Points from the corner toward the midpoint of its two neighbours, which is the inside of
		// the bend.
		const FVector MidD = (Tour[Prev] + Tour[Next]) * 0.5 - Tour[J];
		FVector2f Mid(static_cast<float>(MidD.X), static_cast<float>(MidD.Y));
		Mid = Mid.Size() > 0.0001f ? Mid / Mid.Size() : FVector2f(0.0f, 0.0f);
		const FVector2f InN = In / InLen;
		const FVector2f OutN = Out / OutLen;
		// The normal of the arriving leg on the side the track turns to, chosen by the sign of the
		// cross product.
		const FVector2f Perp = (OutN.Y * InN.X - OutN.X * InN.Y >= 0.0f) ? FVector2f(-InN.Y, InN.X) : FVector2f(InN.Y, -InN.X);
		// Blends from the midpoint direction to the normal as the turn sharpens. A right angle
		// gives about 0.29 and a full reversal 1, where the midpoint would only point back along
		// the track.
		const float K = FMath::Clamp(1.0f - (InN + OutN).Size() * 0.5f, 0.0f, 1.0f);
		FVector2f Dir = Mid * (1.0f - K) + Perp * K;
		if (Dir.Size() < 0.0001f)
		{
			continue;
		}
		Dir = Dir / Dir.Size();
		const float Angle = std::acos(FMath::Clamp(CosTurn, -1.0f, 1.0f));
		// Grows with the angle beyond the limit, as a fraction of pi, and with the shorter leg. A
		// turn of 120 degrees with a limit of 60, a shorter leg of 900 and strength 1 gives a pull
		// of 300.
		const float Magnitude = (Angle - MaxAngle) * FMath::Min(InLen, OutLen) * (CornerRoundingStrength * 0.31830987f);
		const FVector2f D = Dir * Magnitude;
		const float InvPrev = 1.0f / static_cast<float>(Interior[Prev] + 1);
		for (int32 M = 1; M <= Interior[Prev]; ++M)
		{
			// The pull rises toward the corner: three interior points get 0.25, 0.5 and 0.75 of
			// it. The loop for the leaving leg mirrors this, so the bend fades out evenly on both
			// sides.
			Shift[StationAt[Prev] + M] += D * (static_cast<float>(M) * InvPrev);
		}
		const float InvJ = 1.0f / static_cast<float>(Interior[J] + 1);
		for (int32 M = 1; M <= Interior[J]; ++M)
		{
			Shift[StationAt[J] + M] += D * (1.0f - static_cast<float>(M) * InvJ);
		}
	}
	for (int32 I = 0; I < Working.Num(); ++I)
	{
		Working[I].Location.X += Shift[I].X;
		Working[I].Location.Y += Shift[I].Y;
	}

	// Noise, then placement clear of towers and tracks, with retries and backtracking.
	const float HN = Scale() * HorizontalNoise;
	const float VN = Scale() * VerticalNoise;
	// Share of a point's height offset that the next one inherits, so that a detour fades out
	// instead of ending in a step. At 0.5 an offset of 200 continues as 100 and then 50, noise
	// aside.
	const float Sustain = FMath::Clamp(TrackAvoidanceVerticalSustain, 0.0f, 1.0f);
	TArray<bool> Cleared;
	int32 H = 0;
	int32 Attempts = 0;
	int32 Backtracks = 0;
	float Carry = 0.0f;
	auto Append = [&](const FVector& Q, bool bCleared) {
		// Result, Cleared and H advance together, so H is also the index of the next point to
		// place.
		Result.Add(Q);
		Cleared.Add(bCleared);
		++H;
		Attempts = 0;
	};
	while (H < Working.Num())
	{
		const FWorkingPoint& W = Working[H];
		FVector P = W.Location;
		if (!W.bStation)
		{
			// Drawn anew on each retry, which is what gives a blocked point another chance.
			const float FX = GenerationStream.GetFraction();
			const float FY = GenerationStream.GetFraction();
			const float FZ = GenerationStream.GetFraction();
			P.X += -HN + 2.0f * HN * FX;
			P.Y += -HN + 2.0f * HN * FY;
			P.Z += (-VN + 2.0f * VN * FZ) + Carry;
		}
		FVector Q;
		const bool bOk = ResolvePointCollision(P, W.Location, Q);
		if (bOk)
		{
			Carry = W.bStation ? 0.0f : static_cast<float>(Q.Z - W.Location.Z) * Sustain;
			Append(Q, true);
			continue;
		}
		// A station has no random part, so a retry would only repeat the failure. It is accepted
		// as it is and marked uncleared.
		if (W.bStation)
		{
			Carry = 0.0f;
			Append(Q, false);
			continue;
		}
		++Attempts;
		// MaxRetriesPerPoint counts the first try as well: at 3, the third failure leads to
		// backtracking.
		if (Attempts < MaxRetriesPerPoint)
		{
			continue;
		}
		const int32 Steps = FMath::Min(FMath::Max(BacktrackSteps, 1), Result.Num());
		// Once the backtrack budget is spent, or there is nothing to remove, the blocked point is
		// accepted. This is what guarantees that the loop ends.
		if (Steps < 1 || Backtracks >= MaxTotalBacktracks)
		{
			Carry = static_cast<float>(Q.Z - W.Location.Z) * Sustain;
			Append(Q, false);
			continue;
		}
		// Drops the last few points and places them again with new noise, since a blocked point
		// may result from where the earlier ones went. Failing at point 12 with 3 steps resumes at
		// point 9.
		Result.SetNum(Result.Num() - Steps);
		Cleared.SetNum(Cleared.Num() - Steps);
		H -= Steps;
		++Backtracks;
		Attempts = 0;
		// The old carry belonged to a removed point, so it is worked out again from the last one
		// kept, with 0 after a station.
		Carry = (!Result.IsEmpty() && H >= 1 && !Working[H - 1].bStation)
			? static_cast<float>(Result.Last().Z - Working[H - 1].Location.Z) * Sustain
			: 0.0f;
	}
	for (bool bCleared : Cleared)
	{
		UnclearedPoints += bCleared ? 0 : 1;
	}
	return Result;
}

// ---- splines and track pieces ----

USplineComponent* ASolarpunk_Railway::CreateRailwaySpline(int32 RailwayIndex, int32 RailwayCount, ERailwayTourPattern Pattern, int32 Variant,
	const TArray<int32>& InnerIndices, const TArray<int32>& OuterIndices)
{
	TArray<FVector> Tour = BuildStationTour(RailwayIndex, RailwayCount, Pattern, Variant, InnerIndices, OuterIndices);
	// Stored even when no spline follows, so tours stay aligned with RailwayPatterns while the
	// spline list may be shorter.
	StationTours.Add(Tour);
	// Two stations are enough, because each leg adds at least one interior point and the loop then
	// has four or more.
	if (Tour.Num() < 2)
	{
		return nullptr;
	}
	const TArray<FVector> Points = BuildTrackPoints(Tour);
	if (Points.Num() < 3)
	{
		return nullptr;
	}
	USplineComponent* Spline = NewObject<USplineComponent>(this, FName(*FString::Printf(TEXT("RailwaySpline_%d"), RailwayIndex)));
	if (Spline == nullptr)
	{
		return nullptr;
	}
	if (USceneComponent* Root = GetRootComponent())
	{
		Spline->AttachToComponent(Root, FAttachmentTransformRules::KeepRelativeTransform);
	}
	Spline->RegisterComponent();
	Spline->SetMobility(EComponentMobility::Movable);

	// Every edit deferred, one update at the end: a rebuild per point would be quadratic.
	Spline->ClearSplinePoints(false);
	for (const FVector& Point : Points)
	{
		Spline->AddSplinePoint(Point, ESplineCoordinateSpace::World, false);
	}
	Spline->SetClosedLoop(true, false);
	const int32 Count = Spline->GetNumberOfSplinePoints();
	for (int32 I = 0; I < Count; ++I)
	{
		Spline->SetSplinePointType(I, ESplinePointType::Curve, false);
	}
	// Curve points get their automatic tangents in this update, so it has to come before the
	// tangents are read below.
	Spline->UpdateSpline();

	if (CurveTangentScale != 1.0f && Count >= 2)
	{
		// Values above 1 make the curves swing wider, values below tighten them. The floor of 0.1
		// keeps tangents from vanishing or reversing.
		const float F = FMath::Max(CurveTangentScale, 0.1f);
		for (int32 I = 0; I < Count; ++I)
		{
			const FVector Arrive = Spline->GetArriveTangentAtSplinePoint(I, ESplineCoordinateSpace::Local);
			const FVector Leave = Spline->GetLeaveTangentAtSplinePoint(I, ESplineCoordinateSpace::Local);
			Spline->SetTangentsAtSplinePoint(I, Arrive * F, Leave * F, ESplineCoordinateSpace::Local, false);
		}
		Spline->UpdateSpline();
	}
	SmoothSplineTangents(Spline);
	return Spline;
}

// Evens out direction changes by drawing each tangent toward the mean of its two neighbours, pass
// after pass around the closed loop.
void ASolarpunk_Railway::SmoothSplineTangents(USplineComponent* Spline) const
{
	if (Spline == nullptr || TangentSmoothingIterations < 1 || TangentSmoothingStrength <= 0.0f)
	{
		return;
	}
	const int32 N = Spline->GetNumberOfSplinePoints();
	if (N < 3)
	{
		return;
	}
	const float A = FMath::Min(TangentSmoothingStrength, 1.0f);
	TArray<FVector> T;
	for (int32 I = 0; I < N; ++I)
	{
		// Only the leaving tangent is read. Writing one tangent back for both sides makes arrival
		// and departure equal at each point.
		T.Add(Spline->GetLeaveTangentAtSplinePoint(I, ESplineCoordinateSpace::Local));
	}
	TArray<FVector> Next;
	Next.SetNum(N);
	for (int32 Pass = 0; Pass < TangentSmoothingIterations; ++Pass)
	{
		for (int32 I = 0; I < N; ++I)
		{
			const FVector& Before = T[(I - 1 + N) % N];
			const FVector& After = T[(I + 1) % N];
			// A component of 0 between neighbours 10 and 20 becomes 7.5 at strength 0.5. Results
			// go to a second array, so each pass sees only values from the one before.
			Next[I] = T[I] + ((Before + After) * 0.5 - T[I]) * A;
		}
		Swap(T, Next);
	}
	for (int32 I = 0; I < N; ++I)
	{
		Spline->SetTangentAtSplinePoint(I, T[I], ESplineCoordinateSpace::Local, false);
	}
	Spline->UpdateSpline();
}

void ASolarpunk_Railway::BuildTrackMeshes()
{
	if (TrackMesh == nullptr)
	{
		return;
	}
	for (int32 R = 0; R < SplineComponents.Num(); ++R)
	{
		const USplineComponent* Spline = SplineComponents[R];
		if (!IsLiveComponent(Spline))
		{
			continue;
		}
		const int32 N = Spline->GetNumberOfSplinePoints();
		if (N < 2)
		{
			continue;
		}
		// One piece per segment, including the closing one from the last point back to the first.
		for (int32 J = 0; J < N; ++J)
		{
			FVector StartPos;
			FVector StartTangent;
			FVector EndPos;
			FVector EndTangent;
			// Local space fits because the spline and the pieces attach to the same root.
			// Neighbouring pieces share position and tangent at their joint, so the track runs on
			// without a kink.
			Spline->GetLocationAndTangentAtSplinePoint(J, StartPos, StartTangent, ESplineCoordinateSpace::Local);
			Spline->GetLocationAndTangentAtSplinePoint((J + 1) % N, EndPos, EndTangent, ESplineCoordinateSpace::Local);
			USplineMeshComponent* Piece = NewObject<USplineMeshComponent>(this, FName(*FString::Printf(TEXT("TrackMesh_R%d_S%d"), R, J)));
			if (Piece == nullptr)
			{
				continue;
			}
			Piece->SetStaticMesh(TrackMesh);
			if (USceneComponent* Root = GetRootComponent())
			{
				Piece->AttachToComponent(Root, FAttachmentTransformRules::KeepRelativeTransform);
			}
			Piece->SetMobility(EComponentMobility::Static);
			Piece->RegisterComponent();
			Piece->SetCastShadow(false);
			Piece->bAffectDynamicIndirectLighting = false;
			Piece->bAffectDistanceFieldLighting = false;
			Piece->SetForwardAxis(ESplineMeshAxis::X, false);
			Piece->SetCollisionProfileName(TrackMeshCollisionProfile);
			// The true rebuilds the mesh here, which also covers the forward axis set without an
			// update above.
			Piece->SetStartAndEnd(StartPos, StartTangent, EndPos, EndTangent, true);
			TrackMeshComponents.Add(Piece);
		}
	}
}

// ---- trains ----

void ASolarpunk_Railway::SetupTrains()
{
	const int32 MinTrains = FMath::Max(FMath::RoundToInt(static_cast<float>(TrainCountMinMax.X)), 1);
	// The maximum is raised to the minimum and then capped by MaxTrainsPerSpline. The cap can fall
	// below the minimum, hence the extra Min where TrainCount is called.
	const int32 MaxTrains = FMath::Min(FMath::Max(FMath::RoundToInt(static_cast<float>(TrainCountMinMax.Y)), MinTrains), MaxTrainsPerSpline);
	const int32 S = SplineComponents.Num();
	TrainsPerSpline.Init(0, S);
	// Running totals with one entry more than there are splines: 3, 2 and 4 trains give 0, 3, 5,
	// 9. Spline 1 owns rows 3 and 4, and the last entry is the total.
	TrainOffsets.Init(0, S + 1);
	for (int32 I = 0; I < S; ++I)
	{
		const USplineComponent* Spline = SplineComponents[I];
		// A destroyed spline still reserves its minimum rows; SpawnTrain leaves them empty and
		// MoveTrains passes over them.
		const float Length = IsLiveComponent(Spline) ? Spline->GetSplineLength() : 0.0f;
		const int32 T = SolarpunkRailway::TrainCount(Length, TrainSpacingCm, FMath::Min(MinTrains, MaxTrains), MaxTrains);
		TrainsPerSpline[I] = T;
		TrainOffsets[I + 1] = TrainOffsets[I] + T;
	}
	const int32 Rows = TrainOffsets[S];
	TrainStates.Init(FRailwayTrainState(), Rows);
	TrainPieceComponents.Empty();
	TrainPieceComponents.SetNum(Rows);
	TrainPieceLengths.Empty();
	TrainPieceLengths.SetNum(Rows);
	for (int32 I = 0; I < S; ++I)
	{
		for (int32 J = 0; J < TrainsPerSpline[I]; ++J)
		{
			SpawnTrain(I, J);
		}
	}
}

// Creates the pieces of one train, measures them and sets its starting state. The row must already
// exist, so SetupTrains sizes its arrays before calling this.
void ASolarpunk_Railway::SpawnTrain(int32 SplineIndex, int32 TrainIndex)
{
	if (!SplineComponents.IsValidIndex(SplineIndex) || !IsLiveComponent(SplineComponents[SplineIndex]) ||
		!TrainOffsets.IsValidIndex(SplineIndex))
	{
		return;
	}
	const int32 Row = TrainOffsets[SplineIndex] + TrainIndex;
	if (!TrainStates.IsValidIndex(Row) || !TrainPieceComponents.IsValidIndex(Row))
	{
		return;
	}
	const USplineComponent* Spline = SplineComponents[SplineIndex];
	const float Length = Spline->GetSplineLength();

	const int32 Lo = FMath::Clamp(TrainMiddleCountMin, 0, MaxMiddlePieces);
	const int32 Hi = FMath::Clamp(TrainMiddleCountMax, Lo, MaxMiddlePieces);
	const int32 MiddlePick = GenerationStream.RandHelper(Hi - Lo + 1);
	// The drawn number of middle pieces plus the two ends: a minimum of 2 and a pick of 1 make 5.
	const int32 Pieces = Lo + MiddlePick + 2;
	auto MeshOf = [this, Pieces](int32 P) { return (P == 0 || P == Pieces - 1) ? TrainStartEndMesh : TrainMiddleMesh; };

	TArray<UStaticMeshComponent*>& PieceList = TrainPieceComponents[Row];
	PieceList.Reset();
	USceneComponent* Root = GetRootComponent();
	for (int32 P = 0; P < Pieces; ++P)
	{
		UStaticMeshComponent* Piece =
			NewObject<UStaticMeshComponent>(this, FName(*FString::Printf(TEXT("TrainPiece_R%d_T%d_P%d"), SplineIndex, TrainIndex, P)));
		if (Piece == nullptr)
		{
			continue;
		}
		Piece->SetStaticMesh(MeshOf(P));
		if (Root != nullptr)
		{
			Piece->AttachToComponent(Root, FAttachmentTransformRules::KeepRelativeTransform);
		}
		Piece->RegisterComponent();
		Piece->SetMobility(EComponentMobility::Movable);
		Piece->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Piece->SetCollisionProfileName(FName(TEXT("NoCollision")));
		Piece->SetCastShadow(false);
		PieceList.Add(Piece);
	}

	TrainStates[Row] = FRailwayTrainState();

	if (TrainPieceLengths.IsValidIndex(Row))
	{
		TArray<float>& Lengths = TrainPieceLengths[Row];
		Lengths.Reset();
		const float PieceScale = FMath::Max(TrainMeshScale, 0.01f);
		for (int32 P = 0; P < Pieces; ++P)
		{
			const UStaticMesh* Mesh = MeshOf(P);
			// BoxExtent is half the size, hence the doubling: extent 600 at scale 0.5 is a length
			// of 600. The floor of 1 keeps the pieces apart even with a tiny or missing mesh.
			const float PieceLength =
				Mesh == nullptr ? 1.0f : FMath::Max(PieceScale * (2.0f * static_cast<float>(Mesh->GetBounds().BoxExtent.X)), 1.0f);
			Lengths.Add(PieceLength);
		}
	}

	// Never below 1, as the starting distance divides by it. Train 1 of 4 on a length of 2000
	// starts at 500.
	const int32 Trains = FMath::Max(TrainsPerSpline.IsValidIndex(SplineIndex) ? TrainsPerSpline[SplineIndex] : 0, 1);
	const float Direction = RailwayDirections.IsValidIndex(SplineIndex) ? RailwayDirections[SplineIndex] : DrawDirection(GenerationStream);
	FRailwayTrainState& State = TrainStates[Row];
	State.Direction = Direction;
	// Evenly spaced from 0: the fraction is taken in float, not by integer division.
	State.Distance = (static_cast<float>(TrainIndex) / static_cast<float>(Trains)) * Length;
	State.Speed = 0.0f;
	// Puts the train on its track right away instead of leaving it at the root until the first
	// tick.
	PlaceTrainPieces(Row);
}

// Returns false without a player controller; MoveTrains then measures visibility from the network
// centre.
bool ASolarpunk_Railway::GetViewPoint(FVector& OutLocation) const
{
	const UWorld* World = GetWorld();
	const APlayerController* Player = World != nullptr ? World->GetFirstPlayerController() : nullptr;
	if (Player == nullptr)
	{
		return false;
	}
	FRotator Rotation;
	Player->GetPlayerViewPoint(OutLocation, Rotation);
	return true;
}

// Advances each train along its spline, sets its speed by zone and hides it when it is far from
// the viewer. Rows whose spline is gone or that have no pieces are skipped.
void ASolarpunk_Railway::MoveTrains(float DeltaSeconds)
{
	if (TrainStates.IsEmpty())
	{
		return;
	}
	FVector Viewer = NetworkCenter;
	// A visibility distance of zero or less switches hiding off, and all trains stay visible.
	const bool bCulling = TrainVisibilityDistance > 0.0001f;
	if (bCulling)
	{
		FVector ViewLocation;
		if (GetViewPoint(ViewLocation))
		{
			Viewer = ViewLocation;
		}
	}
	const float VisibleSq = TrainVisibilityDistance * TrainVisibilityDistance;
	const bool bInnerZone = InnerZoneRadius >= 0.0001f;

	for (int32 I = 0; I < SplineComponents.Num(); ++I)
	{
		const USplineComponent* Spline = SplineComponents[I];
		if (!IsLiveComponent(Spline) || !TrainsPerSpline.IsValidIndex(I) || !TrainOffsets.IsValidIndex(I))
		{
			continue;
		}
		const float Length = Spline->GetSplineLength();
		// WrapDistance below divides by this length.
		if (Length < 0.0001f)
		{
			continue;
		}
		for (int32 T = 0; T < TrainsPerSpline[I]; ++T)
		{
			const int32 Row = TrainOffsets[I] + T;
			if (!TrainStates.IsValidIndex(Row) || !TrainPieceComponents.IsValidIndex(Row) || TrainPieceComponents[Row].IsEmpty())
			{
				continue;
			}
			FRailwayTrainState& State = TrainStates[Row];
			// Taken before the train moves, so speed zone and visibility both follow the position
			// of the previous step.
			const FVector Location = Spline->GetLocationAtDistanceAlongSpline(State.Distance, ESplineCoordinateSpace::World);
			const bool bInside = bInnerZone && static_cast<float>(FVector::Dist2D(NetworkCenter, Location)) < InnerZoneRadius;
			const float Target = bInside ? TrainSpeedInner : TrainSpeedOuter;
			State.Speed = SolarpunkRailway::StepSpeed(State.Speed, Target, TrainAccelerationRate, TrainBrakeRate, DeltaSeconds);
			// Direction is +1 or -1, and the wrap carries a train over the seam: 990 at speed 200
			// for 0.1 seconds on a length of 1000 ends at 10.
			State.Distance = WrapDistance(State.Distance + State.Speed * State.Direction * DeltaSeconds, Length);

			const bool bVisible = !bCulling || static_cast<float>(FVector::DistSquared(Viewer, Location)) < VisibleSq;
			// Components are touched only when the state changes, not on each tick.
			if (bVisible != State.bVisible)
			{
				State.bVisible = bVisible;
				for (UStaticMeshComponent* Piece : TrainPieceComponents[Row])
				{
					if (IsLiveComponent(Piece))
					{
						Piece->SetVisibility(bVisible, true);
					}
				}
			}
			// Hidden trains keep moving and only their placement is skipped, so one that comes
			// into view is put in the right spot in the same tick.
			if (bVisible)
			{
				PlaceTrainPieces(Row);
			}
		}
	}
}

void ASolarpunk_Railway::PlaceTrainPieces(int32 Row)
{
	if (!TrainStates.IsValidIndex(Row) || !TrainPieceComponents.IsValidIndex(Row))
	{
		return;
	}
	// Finds the spline that owns the row, which is the first whose next offset lies above it. With
	// offsets 0, 3, 5, 9, row 4 belongs to spline 1.
	int32 SplineIndex = 0;
	if (TrainOffsets.Num() >= 2)
	{
		for (int32 A = 0; A + 1 < TrainOffsets.Num(); ++A)
		{
			if (Row < TrainOffsets[A + 1])
			{
				SplineIndex = A;
				break;
			}
		}
	}
	if (!SplineComponents.IsValidIndex(SplineIndex) || !IsLiveComponent(SplineComponents[SplineIndex]))
	{
		return;
	}
	const USplineComponent* Spline = SplineComponents[SplineIndex];
	const TArray<UStaticMeshComponent*>& Pieces = TrainPieceComponents[Row];
	const float Length = Spline->GetSplineLength();
	// Piece and length counts must match, because both are indexed by piece position below.
	if (Pieces.IsEmpty() || Length < 0.0001f || !TrainPieceLengths.IsValidIndex(Row) || TrainPieceLengths[Row].Num() != Pieces.Num())
	{
		return;
	}
	const TArray<float>& Lengths = TrainPieceLengths[Row];
	const FRailwayTrainState& State = TrainStates[Row];
	// Uses the same floor as SpawnTrain; a different scale here would open gaps or overlaps
	// between pieces.
	const float PieceScale = FMath::Max(TrainMeshScale, 0.01f);
	const TArray<float> Centres = SolarpunkRailway::PieceCentres(State.Distance, State.Direction, Lengths, Length);
	for (int32 P = 0; P < Pieces.Num(); ++P)
	{
		UStaticMeshComponent* Piece = Pieces[P];
		if (!IsLiveComponent(Piece))
		{
			continue;
		}
		const FTransform T = Spline->GetTransformAtDistanceAlongSpline(Centres[P], ESplineCoordinateSpace::World, false);
		// Turned with the direction of travel, so the first piece leads nose first on splines run
		// in reverse.
		FVector Forward = T.GetRotation().RotateVector(FVector::ForwardVector) * State.Direction;
		// The last piece has the same mesh as the first and is turned round, so that its nose
		// faces backwards.
		if (P == Pieces.Num() - 1)
		{
			Forward = -Forward;
		}
		const FVector Up = T.GetRotation().RotateVector(FVector::UpVector);
		// Forward is kept exactly and Up only as closely as possible, so pieces pitch with the
		// slope of the track.
		const FQuat Rotation = FRotationMatrix::MakeFromXZ(Forward, Up).ToQuat();
		Piece->SetWorldTransform(FTransform(Rotation, T.GetLocation(), FVector(PieceScale)));
	}
}
