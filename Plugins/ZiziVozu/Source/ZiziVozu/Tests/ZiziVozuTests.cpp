/*
 * Checks the unit conversions in three ways: against values worked out by hand, against themselves
 * by converting there and back, and by calling one through the reflection system. Two helpers
 * carry the bulk of it: one compares with a relative bound, the other walks through each pair of
 * units of a kind. The tests share no state and can run in any order. Unit counts and function
 * names are written out by hand, so a new unit or conversion has to be added here before it is
 * covered.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Modules/ModuleManager.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "ZiziVozuBPLibrary.h"

using Lib = UZiziVozuBPLibrary;

namespace
{
	// Relative closeness for values worked out by hand from the unit definitions.
	void ExpectRelative(double Actual, double Expected, double Tolerance = 1e-12)
	{
		// The bound grows with the expected value: for 1e60 it allows an error of 1e48. The tiny
		// 1e-300 keeps it above zero when the expected value is 0.
		EXPECT_NEAR(Actual, Expected, std::fabs(Expected) * Tolerance + 1e-300) << "expected " << Expected;
	}

	// Every pair of units of one kind: converting there and back returns the input,
	// and (for the factor rule) converting a unit to itself is exact.
	template <typename EnumType, typename Fn>
	void ExpectRoundTrips(int32 Count, Fn Convert, bool bFactorRule = true)
	{
		// The negative and fractional inputs would expose a conversion that loses the sign or cuts
		// to whole numbers.
		const double Inputs[] = {1.0, -3.75, 45.5, 1e-3};
		// The enumerators count up from 0 without gaps, so each integer below Count is a unit. A
		// Count too small leaves the last units untested; one too large makes the conversion
		// answer 0 and fails the way back. Five units give 25 pairs and 100 round trips.
		for (int32 A = 0; A < Count; ++A)
		{
			for (int32 B = 0; B < Count; ++B)
			{
				for (double Input : Inputs)
				{
					const EnumType From = static_cast<EnumType>(A);
					const EnumType To = static_cast<EnumType>(B);
					const double There = Convert(Input, From, To);
					// A factor only brings rounding in proportion to the input. An offset does
					// not: 0.001 degrees Celsius passes through about 273.151 kelvin, where
					// neighbouring doubles lie some 6e-14 apart, far more than the 1e-17 a
					// relative bound would allow. Such kinds get a fixed bound instead.
					EXPECT_NEAR(Convert(There, To, From), Input, bFactorRule ? std::fabs(Input) * 1e-14 : 1e-9) << A << " -> " << B;
					if (A == B && bFactorRule)
					{
						// Multiplying by one factor and then dividing by the other could round
						// twice and miss this exact match.
						EXPECT_EQ(There, Input);
					}
				}
			}
		}
	}
}

TEST(ZiziVozuTest, SpeedAndPace)
{
	// 36 km/h is 36000 m in 3600 s.
	EXPECT_DOUBLE_EQ(Lib::ConvertSpeed(36, EUnitSpeed::KilometerPerHour, EUnitSpeed::MeterPerSecond), 10.0);
	EXPECT_DOUBLE_EQ(Lib::ConvertSpeed(1, EUnitSpeed::Knot, EUnitSpeed::KilometerPerHour), 1.852);
	EXPECT_DOUBLE_EQ(Lib::ConvertSpeed(10, EUnitSpeed::MilePerHour, EUnitSpeed::KilometerPerHour), 16.09344);
	// One foot per second is 3600 feet in an hour, and a mile has 5280 feet: about 0.68 miles per
	// hour.
	ExpectRelative(Lib::ConvertSpeed(1, EUnitSpeed::FootPerSecond, EUnitSpeed::MilePerHour), 3600.0 / 5280.0);
	// A pace is time over distance, so the shorter kilometre gives the smaller number: about 4.97
	// minutes.
	EXPECT_DOUBLE_EQ(Lib::ConvertPace(8, EUnitPace::MinutesPerMile, EUnitPace::MinutesPerKilometer), 8 / 1.609344);

	// At 5 minutes each, 60 minutes hold 12 kilometres.
	EXPECT_DOUBLE_EQ(Lib::ConvertPaceToSpeed(5, EUnitPace::MinutesPerKilometer, EUnitSpeed::KilometerPerHour), 12.0);
	EXPECT_EQ(Lib::ConvertPaceToSpeed(0, EUnitPace::MinutesPerMile, EUnitSpeed::KilometerPerHour), 0.0);
	// A negative pace keeps its sign, whereas a negative speed has no pace and gives 0 further
	// down.
	EXPECT_LT(Lib::ConvertPaceToSpeed(-5, EUnitPace::MinutesPerKilometer, EUnitSpeed::MeterPerSecond), 0.0);
	// 8 minutes per mile is 7.5 miles per hour.
	EXPECT_DOUBLE_EQ(Lib::ConvertPaceToSpeed(8, EUnitPace::MinutesPerMile, EUnitSpeed::MilePerHour), 7.5);

	EXPECT_DOUBLE_EQ(Lib::ConvertSpeedToPace(12, EUnitSpeed::KilometerPerHour, EUnitPace::MinutesPerKilometer), 5.0);
	EXPECT_DOUBLE_EQ(Lib::ConvertSpeedToPace(7.5, EUnitSpeed::MilePerHour, EUnitPace::MinutesPerMile), 8.0);
	// Below 1 mm/s there is no pace; exactly 1 mm/s still converts.
	EXPECT_EQ(Lib::ConvertSpeedToPace(0.0035, EUnitSpeed::KilometerPerHour, EUnitPace::MinutesPerKilometer), 0.0);
	// 0.0036 km/h is 3.6 m in 3600 s, the limit itself. A kilometre then takes 1,000,000 s, or
	// about 16667 minutes.
	EXPECT_GT(Lib::ConvertSpeedToPace(0.0036, EUnitSpeed::KilometerPerHour, EUnitPace::MinutesPerKilometer), 16000.0);
	EXPECT_EQ(Lib::ConvertSpeedToPace(-10, EUnitSpeed::MeterPerSecond, EUnitPace::MinutesPerKilometer), 0.0);

	ExpectRoundTrips<EUnitSpeed>(5, Lib::ConvertSpeed);
	ExpectRoundTrips<EUnitPace>(2, Lib::ConvertPace);
}

TEST(ZiziVozuTest, CommonRuleTables)
{
	// The pound counts as 453.592 g here but the ounce as 28.349523125 g, so 16 ounces make about
	// 1.0000008 pounds. Expecting 1.0 would miss the 1e-12 bound, and a finer pound in the
	// conversion would break the mass and pound-force cases.
	struct FCase
	{
		double Actual, Expected;
	};
	// Expected values from the unit definitions (hand arithmetic), not from the tables.
	const FCase Cases[] = {
		{Lib::ConvertLength(1, EUnitLength::Mile, EUnitLength::Kilometer), 1.609344},
		{Lib::ConvertLength(1, EUnitLength::Parsec, EUnitLength::LightYear), 3.2615637771674337},
		{Lib::ConvertLength(12, EUnitLength::Inch, EUnitLength::Foot), 1.0},
		{Lib::ConvertLength(1, EUnitLength::NauticalMile, EUnitLength::Meter), 1852.0},
		{Lib::ConvertMass(1, EUnitMass::Pound, EUnitMass::Gram), 453.592},
		{Lib::ConvertMass(1, EUnitMass::Stone, EUnitMass::Pound), 6350.0 / 453.592},
		{Lib::ConvertMass(16, EUnitMass::Ounce, EUnitMass::Pound), 16 * 28.349523125 / 453.592},
		{Lib::ConvertMass(1, EUnitMass::Gigatonne, EUnitMass::Kilogram), 1e12},
		{Lib::ConvertForce(1, EUnitForce::PoundForce, EUnitForce::Newton), 0.453592 * 9.80665},
		{Lib::ConvertForce(1, EUnitForce::Newton, EUnitForce::Dyne), 1e5},
		{Lib::ConvertArea(1, EUnitArea::Hectare, EUnitArea::Acre), 10000 / 4046.8564224},
		{Lib::ConvertArea(1, EUnitArea::SquareMile, EUnitArea::Acre), 640.0},
		{Lib::ConvertVolume(1, EUnitVolume::Litre, EUnitVolume::MilliLitre), 1000.0},
		{Lib::ConvertVolume(1, EUnitVolume::GallonUS, EUnitVolume::CubicInch), 231.0},
		{Lib::ConvertVolume(1, EUnitVolume::PintUS, EUnitVolume::GallonUS), 0.125},
		{Lib::ConvertDataStorage(1, EUnitDataStorage::kibibyte, EUnitDataStorage::byte), 1024.0},
		{Lib::ConvertDataStorage(1, EUnitDataStorage::byte, EUnitDataStorage::nibble), 2.0},
		{Lib::ConvertDataRate(1, EUnitDataRate::megabyte, EUnitDataRate::megabit), 8.0},
		{Lib::ConvertDataRate(1, EUnitDataRate::tebibyte, EUnitDataRate::bit), 8.0 * 1099511627776.0},
		{Lib::ConvertEnergy(1, EUnitEnergy::Kilocalorie, EUnitEnergy::Joule), 4184.0},
		{Lib::ConvertEnergy(1, EUnitEnergy::KilowattHour, EUnitEnergy::Joule), 3.6e6},
		{Lib::ConvertPower(1, EUnitPower::Horsepower, EUnitPower::Watt), 745.7},
		{Lib::ConvertPower(3600, EUnitPower::CaloriesPerHour, EUnitPower::Watt), 4.184},
		{Lib::ConvertFrequency(120, EUnitFrequency::BeatsPerMinute, EUnitFrequency::Hertz), 2.0},
		{Lib::ConvertTime(1, EUnitTime::Day, EUnitTime::Minute), 1440.0},
		{Lib::ConvertBitcoin(1, EUnitBitcoin::Bitcoin, EUnitBitcoin::Millisatoshi), 1e11},
		{Lib::ConvertMetricUnit(1, EUnitMetricPrefix::kilo, EUnitMetricPrefix::milli), 1e6},
		{Lib::ConvertMetricUnit(1, EUnitMetricPrefix::quetta, EUnitMetricPrefix::quecto), 1e60},
	};
	for (const FCase& C : Cases)
	{
		// A failure is reported from inside the helper for every case alike, so the expected value
		// in the message is what tells the cases apart.
		ExpectRelative(C.Actual, C.Expected);
	}

	ExpectRoundTrips<EUnitArea>(11, Lib::ConvertArea);
	ExpectRoundTrips<EUnitBitcoin>(5, Lib::ConvertBitcoin);
	ExpectRoundTrips<EUnitDataRate>(18, Lib::ConvertDataRate);
	ExpectRoundTrips<EUnitDataStorage>(11, Lib::ConvertDataStorage);
	ExpectRoundTrips<EUnitEnergy>(10, Lib::ConvertEnergy);
	ExpectRoundTrips<EUnitForce>(5, Lib::ConvertForce);
	ExpectRoundTrips<EUnitFrequency>(6, Lib::ConvertFrequency);
	ExpectRoundTrips<EUnitLength>(14, Lib::ConvertLength);
	ExpectRoundTrips<EUnitMass>(15, Lib::ConvertMass);
	// The widest pair spans 60 powers of ten, and the relative bound still holds on the way back.
	ExpectRoundTrips<EUnitMetricPrefix>(25, Lib::ConvertMetricUnit);
	ExpectRoundTrips<EUnitPower>(3, Lib::ConvertPower);
	ExpectRoundTrips<EUnitTime>(7, Lib::ConvertTime);
	ExpectRoundTrips<EUnitVolume>(14, Lib::ConvertVolume);

	// A unit outside its enumeration converts to nothing.
	EXPECT_EQ(Lib::ConvertLength(5, static_cast<EUnitLength>(14), EUnitLength::Meter), 0.0);
	// Speeds end at 4, so 9 names none. The rule holds as well when a conversion goes from one
	// enumeration to another.
	EXPECT_EQ(Lib::ConvertSpeedToPace(5, static_cast<EUnitSpeed>(9), EUnitPace::MinutesPerKilometer), 0.0);
}

TEST(ZiziVozuTest, SlopeAndTemperature)
{
	// The tangent of 45 degrees is 1, a grade of 100 percent. Pi is not exact in a double, hence
	// the small bound.
	EXPECT_NEAR(Lib::ConvertSlope(45, EUnitSlope::AngleDegrees, EUnitSlope::PercentGrade), 100.0, 1e-12);
	EXPECT_NEAR(Lib::ConvertSlope(10, EUnitSlope::PercentGrade, EUnitSlope::AngleDegrees), std::atan(0.1) * 180.0 / M_PI, 1e-12);
	EXPECT_DOUBLE_EQ(Lib::ConvertSlope(0.25, EUnitSlope::SlopeRatio, EUnitSlope::PercentGrade), 25.0);
	// The inputs stay within 90 degrees on purpose: 135 and -45 degrees share the slope ratio -1,
	// so a steeper angle could not be told apart after passing through another unit.
	ExpectRoundTrips<EUnitSlope>(3, Lib::ConvertSlope, false);

	struct FFixedPoint
	{
		double Celsius, Fahrenheit, Kelvin;
	};
	// Freezing and boiling water, the point where both scales read the same (-40 * 1.8 + 32 =
	// -40), and absolute zero.
	const FFixedPoint Points[] = {{0, 32, 273.15}, {100, 212, 373.15}, {-40, -40, 233.15}, {-273.15, -459.67, 0}};
	for (const FFixedPoint& P : Points)
	{
		// Some expected values are 0, where a relative bound would leave no room for rounding, so
		// the bound is absolute.
		EXPECT_NEAR(Lib::ConvertTemperature(P.Celsius, EUnitTemperature::Celsius, EUnitTemperature::Fahrenheit), P.Fahrenheit, 1e-9);
		EXPECT_NEAR(Lib::ConvertTemperature(P.Fahrenheit, EUnitTemperature::Fahrenheit, EUnitTemperature::Celsius), P.Celsius, 1e-9);
		EXPECT_NEAR(Lib::ConvertTemperature(P.Celsius, EUnitTemperature::Celsius, EUnitTemperature::Kelvin), P.Kelvin, 1e-9);
		EXPECT_NEAR(Lib::ConvertTemperature(P.Kelvin, EUnitTemperature::Kelvin, EUnitTemperature::Fahrenheit), P.Fahrenheit, 1e-9);
	}
	// This also brings in Kelvin to Celsius and Fahrenheit to Kelvin, which the points above leave
	// out.
	ExpectRoundTrips<EUnitTemperature>(3, Lib::ConvertTemperature, false);
}

TEST(ZiziVozuTest, BodyHeight)
{
	// 5 * 12 + 11 = 71 inches, times 2.54.
	EXPECT_NEAR(Lib::ConvertHeightImperialToMetric(5, 11), 180.34, 1e-12);
	EXPECT_NEAR(Lib::ConvertHeightImperialToMetric(0, 14), 35.56, 1e-12);
	EXPECT_NEAR(Lib::ConvertHeightImperialToMetric(-1, 0), -30.48, 1e-12);

	// Starting from -1 shows that the call writes each output, since no expected value is
	// negative.
	int32 Feet = -1, Inches = -1;
	float Remainder = -1.f;
	Lib::ConvertHeightMetricToImperial(180.f, Feet, Inches, Remainder);
	EXPECT_EQ(Feet, 5);
	EXPECT_EQ(Inches, 10);
	// 180 cm = 70.866... in.
	EXPECT_NEAR(Remainder, 180.0 / 2.54 - 70.0, 1e-5);
	// The outputs still hold the results for 180 cm, so the zeros prove they are overwritten.
	Lib::ConvertHeightMetricToImperial(0.f, Feet, Inches, Remainder);
	EXPECT_EQ(Feet, 0);
	EXPECT_EQ(Inches, 0);
	EXPECT_EQ(Remainder, 0.f);
}

TEST(ZiziVozuTest, ContentCallsThroughReflection)
{
	// The plug-in's module is known by its name and does no start-up work of its own.
	ASSERT_TRUE(FModuleManager::Get().ModuleExists(TEXT("ZiziVozu")));
	IModuleInterface* Module = FModuleManager::Get().LoadModule(TEXT("ZiziVozu"));
	ASSERT_NE(Module, nullptr);
	EXPECT_NE(dynamic_cast<FDefaultModuleImpl*>(Module), nullptr);
	EXPECT_FALSE(Module->IsGameModule());

	UClass* Class = UZiziVozuBPLibrary::StaticClass();
	ASSERT_NE(Class, nullptr);
	// The path is spelled out instead of taken from ZIZIVOZU_PACKAGE, so a change to the macro
	// alone fails here.
	EXPECT_EQ(Class->GetOutermost()->GetName(), FString(TEXT("/Script/ZiziVozu")));
	const TCHAR* Names[] = {TEXT("ConvertSpeed"), TEXT("ConvertPace"), TEXT("ConvertPaceToSpeed"), TEXT("ConvertSpeedToPace"),
		TEXT("ConvertArea"), TEXT("ConvertBitcoin"), TEXT("ConvertDataRate"), TEXT("ConvertDataStorage"), TEXT("ConvertEnergy"),
		TEXT("ConvertForce"), TEXT("ConvertFrequency"), TEXT("ConvertLength"), TEXT("ConvertMass"), TEXT("ConvertMetricUnit"),
		TEXT("ConvertPower"), TEXT("ConvertTime"), TEXT("ConvertVolume"), TEXT("ConvertSlope"), TEXT("ConvertTemperature"),
		TEXT("ConvertHeightImperialToMetric"), TEXT("ConvertHeightMetricToImperial")};
	for (const TCHAR* Name : Names)
	{
		UFunction* Function = Class->FindFunctionByName(FName(Name));
		// A missing function ends the test at once, because the next line dereferences the
		// pointer.
		ASSERT_NE(Function, nullptr) << FString(Name).ToUTF8();
		EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_BlueprintPure));
	}

	// ProcessEvent reads the arguments from raw memory, so the fields must match the function's
	// parameters in type and order, with the return value last. The two one-byte enums sit at
	// offsets 8 and 9, and padding puts ReturnValue at 16.
	struct
	{
		double Input = 36.0;
		EUnitSpeed From = EUnitSpeed::KilometerPerHour;
		EUnitSpeed To = EUnitSpeed::MeterPerSecond;
		double ReturnValue = 0.0;
	} Parms;
	// The function is static, so the class default object will do as the target. ReturnValue
	// starts at 0, so a call that writes nothing back fails.
	Class->GetDefaultObject()->ProcessEvent(Class->FindFunctionByName(FName(TEXT("ConvertSpeed"))), &Parms);
	EXPECT_DOUBLE_EQ(Parms.ReturnValue, 10.0);

	UEnum* Speed = StaticEnum<EUnitSpeed>();
	ASSERT_NE(Speed, nullptr);
	EXPECT_EQ(Speed->GetOutermost()->GetName(), FString(TEXT("/Script/ZiziVozu")));
	// 4, 17 and 24 are the last values of their enumerations, so a name left out or shifted during
	// registration shows up here.
	EXPECT_EQ(Speed->GetNameStringByValue(4), FString(TEXT("Knot")));
	EXPECT_EQ(StaticEnum<EUnitDataRate>()->GetNameStringByValue(17), FString(TEXT("tebibyte")));
	EXPECT_EQ(StaticEnum<EUnitMetricPrefix>()->GetNameStringByValue(24), FString(TEXT("quetta")));
}
