#pragma once

// Grid cells of the Solarpunk city: 64-bit cell coordinates (a far or a finely
// spaced point cannot wrap), the cell jitter hash, the one horizontal distance
// test and the uniform grid of tower circles that keeps the overlap test local.

#include "CoreMinimal.h"
#include "Containers/Map.h"

#include <cmath>

struct FSolarpunkCell
{
	int64 I = 0;
	int64 J = 0;

	bool operator==(const FSolarpunkCell& Other) const { return I == Other.I && J == Other.J; }
	friend uint32 GetTypeHash(const FSolarpunkCell& Cell) { return HashCombine(GetTypeHash(Cell.I), GetTypeHash(Cell.J)); }
};

namespace SolarpunkCity
{
	// Horizontal squared distance: the differences in double, each rounded to
	// float, squared and summed in float. Every horizontal test of the city
	// compares this (or its square root) in float.
	inline float HorizontalDistanceSquared(double AX, double AY, double BX, double BY)
	{
		const float DX = static_cast<float>(AX - BX);
		const float DY = static_cast<float>(AY - BY);
		return DX * DX + DY * DY;
	}
	inline float HorizontalDistanceSquared(const FVector& A, const FVector& B) { return HorizontalDistanceSquared(A.X, A.Y, B.X, B.Y); }

	// floor(V / Spacing) in double, held inside the 64-bit range (only finite
	// values reach a grid).
	int64 CellCoordinate(double V, double Spacing);
	inline FSolarpunkCell CellOf(double X, double Y, double Spacing) { return {CellCoordinate(X, Spacing), CellCoordinate(Y, Spacing)}; }

	// The jitter value of a cell in [0, 1): a 32-bit mix of the seed and the
	// low 32 bits of the cell's coordinates.
	float CellJitter(int64 I, int64 J, uint32 Seed);

	// Two segments cross when each one's ends lie strictly on both sides of the
	// other (cross products in double, rounded to float): touching or
	// collinear segments do not.
	bool SegmentsCross(const FVector2D& P1, const FVector2D& P2, const FVector2D& Q1, const FVector2D& Q2);
}

// Tower circles by cell, so that a new tower meets only its neighbours instead
// of every collider of every city. It answers exactly what a scan over all
// circles answers: a cell range is taken wide enough to hold every circle the
// float test could accept, and the same float test decides.
class FSolarpunkTowerGrid
{
public:
	// Starts empty with cells of CellSize (at least 1).
	void Reset(double InCellSize);
	// A circle of the given (scaled) radius; non-finite ones are left out (the
	// distance test can never accept them).
	void Add(int32 Index, const FVector& Location, float Radius);

	// Calls Visit(Index, Location, Radius) for every stored circle that could
	// be within Reach + its radius of Location, and stops when it answers true.
	// False when the range is too wide for the grid to help: the caller scans.
	template <typename F>
	bool VisitNear(const FVector& Location, float Reach, F&& Visit, bool& bOutFound) const;

	// Cells one query may look at before a scan is cheaper.
	static constexpr int64 MaxCellsPerAxis = 64;

private:
	struct FEntry
	{
		int32 Index;
		FVector Location;
		float Radius;
	};
	double CellSize = 1.0;
	float LargestRadius = 0.0f;
	TMap<FSolarpunkCell, TArray<FEntry>> Cells;
};

template <typename F>
bool FSolarpunkTowerGrid::VisitNear(const FVector& Location, float Reach, F&& Visit, bool& bOutFound) const
{
	bOutFound = false;
	// A margin over the float rounding of the differences and their squares.
	const double Span = (std::abs(static_cast<double>(Reach)) + LargestRadius) * 1.0001 + 1.0;
	if (!FMath::IsFinite(Span) || !FMath::IsFinite(Location.X) || !FMath::IsFinite(Location.Y))
	{
		return false;
	}
	const FSolarpunkCell Lo = SolarpunkCity::CellOf(Location.X - Span, Location.Y - Span, CellSize);
	const FSolarpunkCell Hi = SolarpunkCity::CellOf(Location.X + Span, Location.Y + Span, CellSize);
	if (Hi.I - Lo.I >= MaxCellsPerAxis || Hi.J - Lo.J >= MaxCellsPerAxis)
	{
		return false;
	}
	for (int64 I = Lo.I; I <= Hi.I; ++I)
	{
		for (int64 J = Lo.J; J <= Hi.J; ++J)
		{
			const TArray<FEntry>* Entries = Cells.Find(FSolarpunkCell{I, J});
			if (Entries == nullptr)
			{
				continue;
			}
			for (const FEntry& Entry : *Entries)
			{
				if (Visit(Entry.Index, Entry.Location, Entry.Radius))
				{
					bOutFound = true;
					return true;
				}
			}
		}
	}
	return true;
}
