#pragma once

// Unit conversions for content. Every conversion works in double precision;
// most multiply by the quotient of the two units' factors (the size of one unit
// in the base unit of its kind), so converting a unit to itself is exact.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "UObject/Reflection.h"

#define ZIZIVOZU_PACKAGE "/Script/ZiziVozu"

// Metres per second.
enum class EUnitSpeed : uint8
{
	MeterPerSecond,
	KilometerPerHour,
	FootPerSecond,
	MilePerHour,
	Knot,
};
KESTO_DECLARE_ENUM(EUnitSpeed)

// Minutes per kilometre.
enum class EUnitPace : uint8
{
	MinutesPerKilometer,
	MinutesPerMile,
};
KESTO_DECLARE_ENUM(EUnitPace)

enum class EUnitMetricPrefix : uint8
{
	quecto,
	ronto,
	yocto,
	zepto,
	atto,
	femto,
	pico,
	nano,
	micro,
	milli,
	centi,
	deci,
	base,
	deca,
	hecto,
	kilo,
	mega,
	giga,
	tera,
	peta,
	exa,
	zetta,
	yotta,
	ronna,
	quetta,
};
KESTO_DECLARE_ENUM(EUnitMetricPrefix)

enum class EUnitBinaryPrefix : uint8
{
	base,
	kibi,
	mebi,
	gibi,
	tebi,
	pebi,
};
KESTO_DECLARE_ENUM(EUnitBinaryPrefix)

// Metres.
enum class EUnitLength : uint8
{
	Nanometer,
	Micrometer,
	Millimeter,
	Centimeter,
	Meter,
	Kilometer,
	Inch,
	Foot,
	Yard,
	Mile,
	NauticalMile,
	AstronomicalUnit,
	LightYear,
	Parsec,
};
KESTO_DECLARE_ENUM(EUnitLength)

// Square metres.
enum class EUnitArea : uint8
{
	SquareMillimeter,
	SquareCentimeter,
	SquareMeter,
	SquareKilometer,
	SquareInch,
	SquareFoot,
	SquareYard,
	SquareMile,
	Are,
	Acre,
	Hectare,
};
KESTO_DECLARE_ENUM(EUnitArea)

// Cubic metres.
enum class EUnitVolume : uint8
{
	CubicMillimeter,
	CubicCentimeter,
	CubicDecimeter,
	CubicMeter,
	CubicKilometer,
	CubicInch,
	CubicFoot,
	PintUS,
	PintImp,
	MilliLitre,
	Litre,
	GallonUS,
	GallonImp,
	Barrel,
};
KESTO_DECLARE_ENUM(EUnitVolume)

// Grams.
enum class EUnitMass : uint8
{
	Nanogram,
	Microgram,
	Milligram,
	Gram,
	Kilogram,
	Tonne,
	Kilotonne,
	Megatonne,
	Gigatonne,
	Pound,
	Ounce,
	TroyOunce,
	Carat,
	Stone,
	Grain,
};
KESTO_DECLARE_ENUM(EUnitMass)

// Seconds.
enum class EUnitTime : uint8
{
	Nanosecond,
	Microsecond,
	Millisecond,
	Second,
	Minute,
	Hour,
	Day,
};
KESTO_DECLARE_ENUM(EUnitTime)

// Joules.
enum class EUnitEnergy : uint8
{
	Joule,
	Calorie,
	Kilocalorie,
	WattSecond,
	WattHour,
	KilowattHour,
	HorsepowerHour,
	Erg,
	BarrelOfOilEquivalent,
	BritishThermalUnit,
};
KESTO_DECLARE_ENUM(EUnitEnergy)

// Watts.
enum class EUnitPower : uint8
{
	Watt,
	Horsepower,
	CaloriesPerHour,
};
KESTO_DECLARE_ENUM(EUnitPower)

// Newtons.
enum class EUnitForce : uint8
{
	Newton,
	Dyne,
	KilogramForce,
	PoundForce,
	Poundal,
};
KESTO_DECLARE_ENUM(EUnitForce)

// Hertz.
enum class EUnitFrequency : uint8
{
	Hertz,
	Kilohertz,
	Megahertz,
	Gigahertz,
	BeatsPerMinute,
	RevolutionsPerMinute,
};
KESTO_DECLARE_ENUM(EUnitFrequency)

// Bits per second.
enum class EUnitDataRate : uint8
{
	bit,
	byte,
	kilobit,
	kibibit,
	kilobyte,
	kibibyte,
	megabit,
	mebibit,
	megabyte,
	mebibyte,
	gigabit,
	gibibit,
	gigabyte,
	gibibyte,
	terabit,
	tebibit,
	terabyte,
	tebibyte,
};
KESTO_DECLARE_ENUM(EUnitDataRate)

// Bits.
enum class EUnitDataStorage : uint8
{
	bit,
	nibble,
	byte,
	kilobyte,
	kibibyte,
	megabyte,
	mebibyte,
	gigabyte,
	gibibyte,
	terabyte,
	tebibyte,
};
KESTO_DECLARE_ENUM(EUnitDataStorage)

// Satoshi.
enum class EUnitBitcoin : uint8
{
	Millisatoshi,
	Satoshi,
	Bit,
	Millibitcoin,
	Bitcoin,
};
KESTO_DECLARE_ENUM(EUnitBitcoin)

enum class EUnitSlope : uint8
{
	SlopeRatio,
	PercentGrade,
	AngleDegrees,
};
KESTO_DECLARE_ENUM(EUnitSlope)

enum class EUnitTemperature : uint8
{
	Celsius,
	Fahrenheit,
	Kelvin,
};
KESTO_DECLARE_ENUM(EUnitTemperature)

// A unit value outside its enumeration makes any conversion answer 0.
class UZiziVozuBPLibrary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UZiziVozuBPLibrary, UBlueprintFunctionLibrary)

public:
	static double ConvertSpeed(double Input, EUnitSpeed From, EUnitSpeed To);
	static double ConvertPace(double Input, EUnitPace From, EUnitPace To);
	// A pace of 0 has no speed: 0.
	static double ConvertPaceToSpeed(double Input, EUnitPace From, EUnitSpeed To);
	// Below 0.001 m/s (standing still, or any negative speed) there is no pace: 0.
	static double ConvertSpeedToPace(double Input, EUnitSpeed From, EUnitPace To);

	static double ConvertArea(double Input, EUnitArea From, EUnitArea To);
	static double ConvertBitcoin(double Input, EUnitBitcoin From, EUnitBitcoin To);
	static double ConvertDataRate(double Input, EUnitDataRate From, EUnitDataRate To);
	static double ConvertDataStorage(double Input, EUnitDataStorage From, EUnitDataStorage To);
	static double ConvertEnergy(double Input, EUnitEnergy From, EUnitEnergy To);
	static double ConvertForce(double Input, EUnitForce From, EUnitForce To);
	static double ConvertFrequency(double Input, EUnitFrequency From, EUnitFrequency To);
	static double ConvertLength(double Input, EUnitLength From, EUnitLength To);
	static double ConvertMass(double Input, EUnitMass From, EUnitMass To);
	static double ConvertMetricUnit(double Input, EUnitMetricPrefix From, EUnitMetricPrefix To);
	static double ConvertPower(double Input, EUnitPower From, EUnitPower To);
	static double ConvertTime(double Input, EUnitTime From, EUnitTime To);
	static double ConvertVolume(double Input, EUnitVolume From, EUnitVolume To);
	// Through the slope ratio (rise over run).
	static double ConvertSlope(double Input, EUnitSlope From, EUnitSlope To);
	// Through kelvin.
	static double ConvertTemperature(double Input, EUnitTemperature From, EUnitTemperature To);

	// Centimetres; inches beyond 11 and negative values are taken as they come.
	static double ConvertHeightImperialToMetric(int32 Feet, int32 Inches);
	// Whole feet, whole inches, and the fraction of an inch left over.
	static void ConvertHeightMetricToImperial(float Centimeters, int32& Feet, int32& Inches, float& InchesRemainder);
};
