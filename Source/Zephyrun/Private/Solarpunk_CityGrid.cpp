/*
 * Turns positions into whole-number cells, gives a cell a repeatable pseudo-random value, tests
 * two segments for a crossing and files towers by cell. Reset fixes the cell size and empties the
 * buckets, so it has to come before the Add calls that rely on that size.
 */
#include "Solarpunk_CityGrid.h"

#include <cmath>

int64 SolarpunkCity::CellCoordinate(double V, double Spacing)
{
	// 2^62: far beyond any world, and the neighbour ranges around it stay exact.
	constexpr double Limit = 4611686018427387904.0;
	const double Cell = std::floor(V / Spacing);
	// Written as a negation so that NaN also lands here. Flooring keeps negatives apart: -50 at
	// spacing 1000 gives -1, not 0.
	if (!(Cell > -Limit))
	{
		return static_cast<int64>(-Limit);
	}
	return static_cast<int64>(Cell < Limit ? Cell : Limit);
}

float SolarpunkCity::CellJitter(int64 I, int64 J, uint32 Seed)
{
	uint32 H = (Seed * 0x9E3779B9u) ^ (static_cast<uint32>(I) * 0x85EBCA6Bu) ^ (static_cast<uint32>(J) * 0xC2B2AE35u);
	H ^= H >> 16;
	H *= 0x7FEB352Du;
	H ^= H >> 15;
	H *= 0x846CA68Bu;
	// 24 bits fit a float exactly, so the result stays below 1.
	return static_cast<float>(((H >> 16) ^ H) & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

bool SolarpunkCity::SegmentsCross(const FVector2D& P1, const FVector2D& P2, const FVector2D& Q1, const FVector2D& Q2)
{
	auto Cross = [](const FVector2D& U, const FVector2D& V) { return static_cast<float>(U.X * V.Y - U.Y * V.X); };
	auto Opposite = [](float A, float B) { return (A > 0.0f && B < 0.0f) || (A < 0.0f && B > 0.0f); };
	const float D1 = Cross(Q2 - Q1, P1 - Q1);
	const float D2 = Cross(Q2 - Q1, P2 - Q1);
	const float D3 = Cross(P2 - P1, Q1 - P1);
	const float D4 = Cross(P2 - P1, Q2 - P1);
	// Strict signs: segments that merely touch or are collinear do not cross.
	return Opposite(D1, D2) && Opposite(D3, D4);
}

void FSolarpunkTowerGrid::Reset(double InCellSize)
{
	CellSize = FMath::IsFinite(InCellSize) && InCellSize >= 1.0 ? InCellSize : 1.0;
	LargestRadius = 0.0f;
	Cells.Reset();
}

void FSolarpunkTowerGrid::Add(int32 Index, const FVector& Location, float Radius)
{
	if (!FMath::IsFinite(Location.X) || !FMath::IsFinite(Location.Y) || !FMath::IsFinite(Radius))
	{
		return;
	}
	LargestRadius = FMath::Max(LargestRadius, std::abs(Radius));
	Cells.FindOrAdd(SolarpunkCity::CellOf(Location.X, Location.Y, CellSize)).Add(FEntry{Index, Location, Radius});
}
