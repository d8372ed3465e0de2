// Splines and float curves against closed forms and independent integration.
#include "Components/SplineComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Curves/CurveFloat.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	// Gives each test a registered spline as the root of an actor in a world of its own. Local and
	// world space then differ by just the transform a test sets on the component.
	class SplineTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("SplineWorld"));
			Actor = World->SpawnActor<AActor>();
			Spline = NewObject<USplineComponent>(Actor, TEXT("Spline"));
			Actor->SetRootComponent(Spline);
			Spline->RegisterComponent();
		}
		void TearDown() override
		{
			// The world goes first, so that the collection after it can take the actor and its
			// components.
			World->DestroyWorld();
			CollectGarbage();
		}
		UWorld* World = nullptr;
		AActor* Actor = nullptr;
		USplineComponent* Spline = nullptr;
	};

	// What names the case in the failure text. A tolerance of 0 asks for exact equality, as the
	// checks on empty and one-point splines do.
	void ExpectNear(const FVector& Actual, const FVector& Expected, double Tolerance, const char* What)
	{
		EXPECT_TRUE(Actual.Equals(Expected, Tolerance)) << What << ": " << Actual.ToString().ToUTF8() << " vs " << Expected.ToString().ToUTF8();
	}
}

TEST_F(SplineTest, AStraightTwoPointSplineAnswersEveryQueryExactly)
{
	// Start and End are in the component's local space, and the roll is given to both points.
	struct FCase
	{
		const char* What;
		FTransform Component;
		FVector Start;
		FVector End;
		double RollDegrees;
	};
	// The spans are 1000, 2000, 2500 and 800 units long. The scaled case shows that distances are
	// measured in local units: its length stays 800, and distance 400 is local (0, 400, 0) but
	// world (0, 800, 0).
	const FCase Cases[] = {
		{"along X", FTransform::Identity, FVector(0.0, 0.0, 0.0), FVector(1000.0, 0.0, 0.0), 0.0},
		{"translated", FTransform(FVector(500.0, -200.0, 30.0)), FVector(100.0, 0.0, 0.0), FVector(2100.0, 0.0, 0.0), 0.0},
		{"turned and banked", FTransform(FRotator(0.0, 90.0, 0.0), FVector(0.0, 0.0, 0.0)), FVector(0.0, 0.0, 0.0),
			FVector(2500.0, 0.0, 0.0), 20.0},
		{"scaled actor", FTransform(FQuat::Identity, FVector::ZeroVector, FVector(2.0, 2.0, 2.0)), FVector(0.0, 0.0, 0.0),
			FVector(0.0, 800.0, 0.0), 0.0},
	};
	for (const FCase& Case : Cases)
	{
		Spline->SetWorldTransform(Case.Component);
		// The edits pass false to put off the rebuild. The last rotation call leaves that argument
		// at its default and so updates the spline once for all of them, before the first query.
		Spline->ClearSplinePoints(false);
		Spline->AddSplinePoint(Case.Start, ESplineCoordinateSpace::Local, false);
		Spline->AddSplinePoint(Case.End, ESplineCoordinateSpace::Local, false);
		Spline->SetRotationAtSplinePoint(0, FRotator(0.0, 0.0, Case.RollDegrees), ESplineCoordinateSpace::Local, false);
		Spline->SetRotationAtSplinePoint(1, FRotator(0.0, 0.0, Case.RollDegrees), ESplineCoordinateSpace::Local);

		const FVector Span = Case.End - Case.Start;
		const double Length = Span.Size();
		EXPECT_NEAR(Spline->GetSplineLength(), Length, Length * 1e-6) << Case.What;
		// The frame a banked straight track has, from the landed rotation maths.
		const FRotator Frame(Span.Rotation().Pitch, Span.Rotation().Yaw, Case.RollDegrees);
		// The right-hand factor is applied first: the frame of the track, then the turn of the
		// component. Inside this loop the name hides the fixture's World.
		const FQuat World = Case.Component.GetRotation() * Frame.Quaternion();
		for (double Fraction : {0.0, 0.25, 0.5, 0.8, 1.0})
		{
			const float D = static_cast<float>(Length * Fraction);
			const FVector LocalPoint = Case.Start + Span * Fraction;
			ExpectNear(Spline->GetLocationAtDistanceAlongSpline(D, ESplineCoordinateSpace::Local), LocalPoint, 1e-3, Case.What);
			ExpectNear(Spline->GetLocationAtDistanceAlongSpline(D, ESplineCoordinateSpace::World), Case.Component.TransformPosition(LocalPoint),
				1e-3, Case.What);
			// Over one unit of key a straight two-point spline covers its whole span, so the
			// tangent is the span itself. It takes on the component's scale: in the scaled case
			// (0, 800, 0) becomes (0, 1600, 0).
			ExpectNear(Spline->GetTangentAtDistanceAlongSpline(D, ESplineCoordinateSpace::World), Case.Component.TransformVector(Span), 1e-6,
				Case.What);
			// Direction, right and up are unit vectors, so they are compared with the axes of the
			// rotation alone, free of scale.
			ExpectNear(Spline->GetDirectionAtDistanceAlongSpline(D, ESplineCoordinateSpace::World), World.GetAxisX(), 1e-9, Case.What);
			ExpectNear(Spline->GetRightVectorAtDistanceAlongSpline(D, ESplineCoordinateSpace::World), World.GetAxisY(), 1e-6, Case.What);
			ExpectNear(Spline->GetUpVectorAtDistanceAlongSpline(D, ESplineCoordinateSpace::World), World.GetAxisZ(), 1e-6, Case.What);
			const FTransform T = Spline->GetTransformAtDistanceAlongSpline(D, ESplineCoordinateSpace::World);
			ExpectNear(T.GetLocation(), Case.Component.TransformPosition(LocalPoint), 1e-3, Case.What);
			// The points have no scale of their own, so what remains is the component's, (2, 2, 2)
			// in the last case.
			ExpectNear(T.GetScale3D(), Case.Component.GetScale3D(), 1e-9, Case.What);
			EXPECT_NEAR(Spline->GetRollAtDistanceAlongSpline(D, ESplineCoordinateSpace::Local), Case.RollDegrees, 1e-6) << Case.What;
			// Keys run from 0 to 1 over the two points and the speed is constant, so the key
			// equals the fraction of the length.
			EXPECT_NEAR(Spline->GetInputKeyValueAtDistanceAlongSpline(D), Fraction, 1e-6) << Case.What;
		}
		// Distances outside the spline are clamped to its ends.
		ExpectNear(Spline->GetLocationAtDistanceAlongSpline(-5.0f, ESplineCoordinateSpace::Local), Case.Start, 1e-9, Case.What);
		ExpectNear(Spline->GetLocationAtDistanceAlongSpline(1.0e7f, ESplineCoordinateSpace::Local), Case.End, 1e-9, Case.What);
		// NaN compares false with every number, so it can slip through a plain clamp; it has to
		// count as the start.
		ExpectNear(Spline->GetLocationAtDistanceAlongSpline(NAN, ESplineCoordinateSpace::Local), Case.Start, 1e-9, Case.What);
		// The closest point to a world location beside the track.
		const FVector Beside = Case.Component.TransformPosition(Case.Start + Span * 0.3 + FVector(0.0, 0.0, 40.0));
		// The location lies 40 local units above the track, at a right angle to each of the spans,
		// so the offset does not move the closest key away from 0.3.
		EXPECT_NEAR(Spline->FindInputKeyClosestToWorldLocation(Beside), 0.3, 1e-5) << Case.What;
		ExpectNear(Spline->FindLocationClosestToWorldLocation(Beside, ESplineCoordinateSpace::Local), Case.Start + Span * 0.3, 1e-2, Case.What);
	}
}

TEST_F(SplineTest, AQuarterCircleIsAboutPiRHalfLongAndItsTableMatchesIntegration)
{
	const double R = 5000.0;
	const int32 N = 7;
	// Seven points make six segments, so each unit of key covers 90 / 6 = 15 degrees, about 0.2618
	// radians.
	const double Step = (UE_DOUBLE_PI / 2.0) / (N - 1);
	Spline->ClearSplinePoints(false);
	for (int32 i = 0; i < N; ++i)
	{
		const double A = Step * i;
		Spline->AddSplinePoint(FVector(R * std::cos(A), R * std::sin(A), 0.0), ESplineCoordinateSpace::Local, false);
		// The circle's own derivative per unit of key.
		Spline->SetTangentAtSplinePoint(i, FVector(-std::sin(A), std::cos(A), 0.0) * (R * Step), ESplineCoordinateSpace::Local, false);
		// Setting a tangent turns the point into a custom one, which keeps the later update from
		// replacing it with an automatic tangent.
		EXPECT_EQ(Spline->GetSplinePointType(i), ESplinePointType::CurveCustomTangent);
	}
	// The calls in the loop passed false, so the length table is built here, before the first
	// query needs it.
	Spline->UpdateSpline();
	EXPECT_NEAR(Spline->GetSplineLength(), UE_DOUBLE_PI * R / 2.0, UE_DOUBLE_PI * R / 2.0 * 1e-5);

	// Independently: the sum of many short chords of the curve.
	double Chords = 0.0;
	// The arc is about 7854 units long, so each chord spans about 0.04 units and falls short of
	// the curve by next to nothing.
	const int32 Samples = 200000;
	FVector Prev = Spline->EvalPosition(0.0f);
	for (int32 i = 1; i <= Samples; ++i)
	{
		// The keys run from 0 to 6. The division is done in double and narrowed last, so rounding
		// does not add up along the way.
		const FVector P = Spline->EvalPosition(static_cast<float>(static_cast<double>(N - 1) * i / Samples));
		Chords += (P - Prev).Size();
		Prev = P;
	}
	EXPECT_NEAR(Spline->GetSplineLength(), Chords, Chords * 1e-6);
	// Turns a distance into a key and back again. The tolerance is relative: 2 units at a distance
	// of 1000, 12 at 6000.
	for (float D : {1000.0f, 3000.0f, 6000.0f})
	{
		EXPECT_NEAR(Spline->GetDistanceAlongSplineAtSplineInputKey(Spline->GetInputKeyValueAtDistanceAlongSpline(D)), D, D * 2e-3);
	}
	// The middle of the arc: right vector towards the centre, location on the circle.
	const FVector Mid = Spline->GetLocationAtDistanceAlongSpline(Spline->GetSplineLength() / 2.0f, ESplineCoordinateSpace::World);
	EXPECT_NEAR(Mid.Size(), R, R * 1e-4);
	const FVector Right = Spline->GetRightVectorAtDistanceAlongSpline(Spline->GetSplineLength() / 2.0f, ESplineCoordinateSpace::World);
	// The circle's centre is the origin, so the way to it from Mid is Mid negated. The track runs
	// counter-clockwise seen from above, which puts the centre on its right.
	ExpectNear(Right, -Mid.GetSafeNormal(), 1e-3, "right vector");
	// On the diagonal beyond the arc, so the closest point is the one at 45 degrees, about
	// (3535.5, 3535.5, 0).
	const FVector Outside(R * 2.0, R * 2.0, 0.0);
	ExpectNear(Spline->FindLocationClosestToWorldLocation(Outside, ESplineCoordinateSpace::World), FVector(R, R, 0.0) / std::sqrt(2.0), 1.0,
		"closest");
}

TEST_F(SplineTest, AutomaticTangentsAndClosedLoops)
{
	Spline->SetSplinePoints({FVector(0.0, 0.0, 0.0), FVector(100.0, 0.0, 0.0), FVector(100.0, 100.0, 0.0)}, ESplineCoordinateSpace::Local);
	// An end point of an open spline has one neighbour, so its tangent is the whole difference to
	// it.
	ExpectNear(Spline->GetLeaveTangentAtSplinePoint(0, ESplineCoordinateSpace::Local), FVector(100.0, 0.0, 0.0), 1e-12, "first");
	// A middle point takes half the way from its previous to its next neighbour: ((100, 100, 0) -
	// (0, 0, 0)) / 2 = (50, 50, 0).
	ExpectNear(Spline->GetArriveTangentAtSplinePoint(1, ESplineCoordinateSpace::Local), FVector(50.0, 50.0, 0.0), 1e-12, "middle");
	ExpectNear(Spline->GetLeaveTangentAtSplinePoint(2, ESplineCoordinateSpace::Local), FVector(0.0, 100.0, 0.0), 1e-12, "last");
	EXPECT_EQ(Spline->GetNumberOfSplineSegments(), 2);
	FVector Location;
	FVector Tangent;
	Spline->GetLocationAndTangentAtSplinePoint(1, Location, Tangent, ESplineCoordinateSpace::Local);
	ExpectNear(Location, FVector(100.0, 0.0, 0.0), 0.0, "point location");
	ExpectNear(Tangent, FVector(50.0, 50.0, 0.0), 1e-12, "point tangent");
	ExpectNear(Spline->GetLocationAtSplineInputKey(1.0f, ESplineCoordinateSpace::Local), FVector(100.0, 0.0, 0.0), 1e-12, "at point");
	EXPECT_NEAR(Spline->GetDistanceAlongSplineAtSplinePoint(2), Spline->GetSplineLength(), 1e-3);

	Spline->SetClosedLoop(true);
	EXPECT_EQ(Spline->GetNumberOfSplineSegments(), 3);
	// Closing the loop makes point 2 the previous neighbour of point 0: ((100, 0, 0) - (100, 100,
	// 0)) / 2 = (0, -50, 0).
	ExpectNear(Spline->GetLeaveTangentAtSplinePoint(0, ESplineCoordinateSpace::Local), FVector(0.0, -50.0, 0.0), 1e-12, "wrapped");
	// The full length now includes the closing segment and so leads back to the first point.
	ExpectNear(Spline->GetLocationAtDistanceAlongSpline(Spline->GetSplineLength(), ESplineCoordinateSpace::Local), FVector::ZeroVector, 1e-9,
		"loop end");

	// A user tangent survives updates; linear points are straight.
	Spline->SetTangentAtSplinePoint(1, FVector(0.0, 10.0, 0.0), ESplineCoordinateSpace::Local);
	// This rebuild would bring back the automatic (50, 50, 0) if the point had not become a custom
	// one.
	Spline->UpdateSpline();
	ExpectNear(Spline->GetLeaveTangentAtSplinePoint(1, ESplineCoordinateSpace::Local), FVector(0.0, 10.0, 0.0), 1e-12, "user");
	Spline->SetClosedLoop(false, false);
	// The type of the point that starts a segment decides its shape: point 1 keeps its custom
	// tangent, yet a quarter of the key gives a quarter of the 100 units.
	Spline->SetSplinePointType(0, ESplinePointType::Linear);
	ExpectNear(Spline->GetLocationAtSplineInputKey(0.25f, ESplineCoordinateSpace::Local), FVector(25.0, 0.0, 0.0), 1e-12, "linear");

	// No points, one point: nothing to measure, never a read out of range.
	Spline->ClearSplinePoints();
	EXPECT_EQ(Spline->GetSplineLength(), 0.0f);
	ExpectNear(Spline->GetLocationAtDistanceAlongSpline(10.0f, ESplineCoordinateSpace::Local), FVector::ZeroVector, 0.0, "empty");
	Spline->AddSplinePoint(FVector(5.0, 0.0, 0.0), ESplineCoordinateSpace::World);
	// A single point has length 0, so the distance 10 is clamped back to it. The component is not
	// moved in this test, so world and local positions agree.
	ExpectNear(Spline->GetLocationAtDistanceAlongSpline(10.0f, ESplineCoordinateSpace::Local), FVector(5.0, 0.0, 0.0), 0.0, "one point");
}

TEST_F(SplineTest, SplineMeshBoundsFollowTheCurve)
{
	UStaticMesh* Mesh = NewObject<UStaticMesh>(nullptr, TEXT("Rail"));
	Mesh->SetBoundingBox(FBox(FVector(0.0, -10.0, -5.0), FVector(100.0, 10.0, 5.0)));
	USplineMeshComponent* Piece = NewObject<USplineMeshComponent>(Actor, TEXT("Piece"));
	Piece->SetupAttachment(Spline);
	Piece->RegisterComponent();
	Piece->SetStaticMesh(Mesh);
	// The arguments are start, start tangent, end and end tangent. Both tangents equal the way
	// from start to end, which gives a straight piece at constant speed, with its middle at 500.
	Piece->SetStartAndEnd(FVector(0.0, 0.0, 0.0), FVector(1000.0, 0.0, 0.0), FVector(1000.0, 0.0, 0.0), FVector(1000.0, 0.0, 0.0));
	ExpectNear(Piece->EvalPosition(0.5), FVector(500.0, 0.0, 0.0), 1e-9, "middle");
	const FBox Box = Piece->Bounds.GetBox();
	// The box has to reach 10, the mesh's half-width, past both ends along X as well as sideways.
	// The checks are one-sided because a larger box still covers the mesh.
	EXPECT_LE(Box.Min.X, -10.0);
	EXPECT_GE(Box.Max.X, 1010.0);
	EXPECT_GE(Box.Max.Y, 10.0);
	// The mesh was made without an outer, so it is marked here for the collection in TearDown.
	Mesh->MarkAsGarbage();
}

TEST_F(SplineTest, DistancesOnALongSplineWithAZeroLengthSegmentMapToTheirKeys)
{
	// Uneven steps and one point repeated: the lookup finds the segment first, then the step.
	TArray<FVector> Points;
	for (int32 I = 0; I < 3000; ++I)
	{
		const double A = 2.0 * UE_DOUBLE_PI * I / 3000.0;
		// The radius swings between 47000 and 53000 in seven waves, which makes the segments
		// differ in length.
		const double R = 50000.0 + 3000.0 * std::sin(7.0 * A);
		Points.Add(FVector(std::cos(A) * R, std::sin(A) * R, 0.0));
		if (I == 1234)
		{
			// Point 1235 now repeats point 1234, so the segment between these keys has no length.
			// Points after it sit one index higher, 3001 in all.
			Points.Add(Points.Last());
		}
	}
	Spline->SetSplinePoints(Points, ESplineCoordinateSpace::Local, false);
	Spline->SetClosedLoop(true);
	const float Length = Spline->GetSplineLength();
	// A circle of the mean radius 50000 would already measure about 314159, and the waves add to
	// that.
	ASSERT_GT(Length, 300000.0f);
	for (int32 I = 1; I < 997; ++I)
	{
		const float D = Length * static_cast<float>(I) / 997.0f;
		const float Key = Spline->GetInputKeyValueAtDistanceAlongSpline(D);
		// Near key 3000 a float moves in steps of about 0.00024, and one key covers roughly 100
		// units. That alone shifts the distance by some hundredths, hence 0.5.
		EXPECT_NEAR(Spline->GetDistanceAlongSplineAtSplineInputKey(Key), D, 0.5f) << I; // keys in float
	}
	// At the repeated point the key moves on past the empty segment.
	const float AtRepeat = Spline->GetDistanceAlongSplineAtSplinePoint(1235);
	// One unit is about a hundredth of the next segment, so the key should be close to 1235.01. A
	// lookup stuck in the empty segment would answer with a key starting from 1234.
	EXPECT_NEAR(Spline->GetInputKeyValueAtDistanceAlongSpline(AtRepeat + 1.0f), 1235.0f, 0.1f);
	// On a closed loop the last key equals the number of points, here 3001, because the closing
	// segment adds one.
	EXPECT_EQ(Spline->GetInputKeyValueAtDistanceAlongSpline(Length * 2.0f), static_cast<float>(Points.Num()));
}

TEST(CurveFloatTest, InterpolationTangentsAndExtrapolation)
{
	UCurveFloat* Curve = NewObject<UCurveFloat>();
	EXPECT_EQ(Curve->GetFloatValue(3.0f), 0.0f);
	// A reference into the curve object, so edits through it show up in GetFloatValue.
	FRichCurve& C = Curve->FloatCurve;
	// f(t) = t^3 between the keys 0 and 1 is a Hermite segment with tangents 0 and 3.
	const FKeyHandle K0 = C.AddKey(0.0f, 0.0f);
	const FKeyHandle K1 = C.AddKey(1.0f, 1.0f);
	C.SetKeyTangents(K0, 0.0f, 0.0f);
	// Tangents are slopes, here the derivative 3t^2 at t = 0 and t = 1. At 0.5 the segment gives
	// 0.125.
	C.SetKeyTangents(K1, 3.0f, 3.0f);
	for (float T : {0.1f, 0.5f, 0.9f})
	{
		EXPECT_NEAR(Curve->GetFloatValue(T), T * T * T, 1e-6f);
	}
	C.AddKey(3.0f, 5.0f);
	// Auto tangent in the middle: slope from the previous to the next key.
	C.SetKeyTangentMode(K1, RCTM_Auto);
	// The neighbours are (0, 0) and (3, 5), so the slope is (5 - 0) / (3 - 0).
	EXPECT_FLOAT_EQ(C.Keys[1].LeaveTangent, 5.0f / 3.0f);
	C.SetKeyInterpMode(FKeyHandle{1}, RCIM_Linear);
	// A key's mode governs the segment that starts at it. Between (1, 1) and (3, 5) time 2 is
	// halfway, which gives 3.
	EXPECT_FLOAT_EQ(Curve->GetFloatValue(2.0f), 3.0f);
	C.SetKeyInterpMode(FKeyHandle{1}, RCIM_Constant);
	// A constant segment holds its first value up to the next key; at exactly 3 the next key's
	// value applies.
	EXPECT_FLOAT_EQ(Curve->GetFloatValue(2.9f), 1.0f);
	EXPECT_FLOAT_EQ(Curve->GetFloatValue(3.0f), 5.0f);

	struct FExtrapolation
	{
		ERichCurveExtrapolation Mode;
		float Time;
		float Expected;
	};
	C.Reset();
	C.AddKey(0.0f, 0.0f);
	C.AddKey(2.0f, 4.0f);
	C.SetKeyInterpMode(FKeyHandle{0}, RCIM_Linear);
	C.SetKeyInterpMode(FKeyHandle{1}, RCIM_Linear);
	// The two keys span times 0 to 2 with slope 2. Cycle maps 3 to 1 and -0.5 to 1.5, giving 2 and
	// 3; with offset the rise of 4 per round is added, 2 + 4 = 6. Oscillate runs back from the
	// end, so 2.5 reads as 1.5 and gives 3.
	const FExtrapolation Cases[] = {
		{RCCE_Constant, 5.0f, 4.0f},
		{RCCE_Constant, -5.0f, 0.0f},
		{RCCE_Linear, 3.0f, 6.0f},
		{RCCE_Linear, -1.0f, -2.0f},
		{RCCE_Cycle, 3.0f, 2.0f},
		{RCCE_Cycle, -0.5f, 3.0f},
		{RCCE_CycleWithOffset, 3.0f, 6.0f},
		{RCCE_Oscillate, 3.0f, 2.0f},
		{RCCE_Oscillate, 2.5f, 3.0f},
	};
	for (const FExtrapolation& Case : Cases)
	{
		// Both sides get the mode, so a case may lie before the first key or after the last.
		C.PreInfinityExtrap = C.PostInfinityExtrap = Case.Mode;
		EXPECT_NEAR(Curve->GetFloatValue(Case.Time), Case.Expected, 1e-5f) << static_cast<int>(Case.Mode) << " at " << Case.Time;
	}
	Curve->MarkAsGarbage();
}
