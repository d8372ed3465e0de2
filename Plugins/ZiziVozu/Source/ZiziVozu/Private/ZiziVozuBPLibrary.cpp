/*
 * Converts values between units for Blueprint callers. Most conversions share one path: a table
 * holds the size of each unit in a common base unit, Lookup picks the entry at the enumerator's
 * numeric value, and CommonRule scales the input by the quotient of two entries. Pace against
 * speed is a reciprocal, and slope, temperature and height have arithmetic of their own. The
 * functions keep no state, and a unit outside its table or switch gives 0. The registration blocks
 * in the middle give enums and functions their reflected names.
 */
#include "ZiziVozuBPLibrary.h"

#include <cmath>
#include <iterator>

#include "Modules/ModuleManager.h"

// The default module class adds no startup or shutdown work, so the library needs no set-up call
// before use.
IMPLEMENT_MODULE(FDefaultModuleImpl, ZiziVozu)

namespace
{
	// SI prefixes (the doubles nearest the powers of ten).
	constexpr double Quecto = 1e-30, Ronto = 1e-27, Yocto = 1e-24, Zepto = 1e-21, Atto = 1e-18, Femto = 1e-15, Pico = 1e-12,
					 Nano = 1e-9, Micro = 1e-6, Milli = 1e-3, Centi = 1e-2, Deci = 1e-1, Deca = 1e1, Hecto = 1e2, Kilo = 1e3,
					 Mega = 1e6, Giga = 1e9, Tera = 1e12, Peta = 1e15, Exa = 1e18, Zetta = 1e21, Yotta = 1e24, Ronna = 1e27,
					 Quetta = 1e30;
	// Each step is 1024 times the one before. All are powers of two, so the doubles hold them
	// exactly.
	constexpr double Kibi = 1024.0, Mebi = Kibi * 1024.0, Gibi = Mebi * 1024.0, Tebi = Gibi * 1024.0, Pebi = Tebi * 1024.0;

	// Metres and seconds.
	constexpr double Meter = 1.0, Centimeter = Centi, Kilometer = Kilo, Inch = 0.0254, Foot = 0.3048, Yard = 0.9144,
					 Mile = 1609.344, NauticalMile = 1852.0;
	// Hour also serves as the number of joules in a watt-hour, since a watt is one joule per
	// second.
	constexpr double Second = 1.0, Hour = 3600.0;
	// Joules and grams.
	constexpr double Calorie = 4.184;
	// In grams, so the force table divides it by Kilo to get kilograms.
	constexpr double Pound = 453.592;

	// Factors against the bare unit, which stands at index 12 with twelve smaller prefixes before
	// it and twelve larger ones after. As in the tables below, the position is the enumerator's
	// value, so an entry inserted in the middle shifts the meaning of those behind it.
	constexpr double MetricFactors[] = {Quecto, Ronto, Yocto, Zepto, Atto, Femto, Pico, Nano, Micro, Milli, Centi, Deci, 1.0,
		Deca, Hecto, Kilo, Mega, Giga, Tera, Peta, Exa, Zetta, Yotta, Ronna, Quetta};

	// In metres per second: a kilometre per hour is 1000 / 3600 = 0.2778.
	constexpr double SpeedFactors[] = {1.0, Kilometer / Hour, Foot / Second, Mile / Hour, NauticalMile / Hour};

	// In minutes per kilometre. A mile is longer than a kilometre, so one minute per mile is only
	// 1000 / 1609.344 = 0.6214 minutes per kilometre.
	constexpr double PaceFactors[] = {1.0, Kilometer / Mile};

	// In metres.
	constexpr double LengthFactors[] = {Nano, Micro, Milli, Centi, Meter, Kilometer, Inch, Foot, Yard, Mile, NauticalMile,
		149597870700.0, 9460730472580800.0, 30856775814913672.0};

	// In square metres. Squared units are built from the length constants, so a foot gives 0.3048
	// * 0.3048 = 0.09290304.
	constexpr double AreaFactors[] = {Milli * Milli, Centi * Centi, 1.0, Kilo * Kilo, Inch * Inch, Foot * Foot, Yard * Yard,
		Mile * Mile, 100.0, 4046.8564224, 10000.0};

	// In cubic metres. Centi cubed and Deci cubed appear twice, for the cubic units and for the
	// millilitre and litre; the same expression in both places makes their quotient exactly 1.
	constexpr double VolumeFactors[] = {Milli * Milli * Milli, Centi * Centi * Centi, Deci * Deci * Deci, 1.0, Kilo * Kilo * Kilo,
		Inch * Inch * Inch, Foot * Foot * Foot, 0.000473176473, 0.00056826125, Centi * Centi * Centi, Deci * Deci * Deci,
		0.003785411784, 0.00454609, 0.158987294928};

	// The pound and the stone are the rounded values content has always shown.
	constexpr double MassFactors[] = {Nano, Micro, Milli, 1.0, Kilo, Mega, Giga, Tera, Peta, Pound, 28.349523125, 31.1034768,
		0.2, 6350.0, 0.06479891};

	// In seconds.
	constexpr double TimeFactors[] = {Nano, Micro, Milli, Second, 60.0, Hour, 86400.0};

	// In joules. The first and fourth entries are both 1.0 because a watt-second is a joule.
	constexpr double EnergyFactors[] = {1.0, Calorie, Calorie * Kilo, 1.0, Hour, Hour * Kilo, 2.685 * Mega, 1e-7, 6.12 * Giga,
		1055.0};

	// In watts. Calorie / Hour is 4.184 J spread over 3600 s, about 0.00116 W.
	constexpr double PowerFactors[] = {1.0, 745.7, Calorie / Hour};

	// In newtons. The pound-force is 0.453592 kg * 9.80665 = 4.448 N, while the poundal
	// accelerates the same mass by one foot per second squared, 0.1383 N.
	constexpr double ForceFactors[] = {1.0, 1e-5, 9.80665, (Pound / Kilo) * 9.80665, (Pound / Kilo) * Foot};

	// In hertz. Beats and revolutions per minute share 1/60, so converting one to the other leaves
	// the number as it is.
	constexpr double FrequencyFactors[] = {1.0, Kilo, Mega, Giga, 1.0 / 60.0, 1.0 / 60.0};

	// In bits. Decimal and binary units alternate, and the byte units carry the factor 8: a
	// mebibyte is 8 * 1048576 bits.
	constexpr double DataRateFactors[] = {1.0, 8.0, Kilo, Kibi, 8.0 * Kilo, 8.0 * Kibi, Mega, Mebi, 8.0 * Mega, 8.0 * Mebi, Giga,
		Gibi, 8.0 * Giga, 8.0 * Gibi, Tera, Tebi, 8.0 * Tera, 8.0 * Tebi};

	// In bits, so the nibble is 4 and the byte 8.
	constexpr double DataStorageFactors[] = {1.0, 4.0, 8.0, 8.0 * Kilo, 8.0 * Kibi, 8.0 * Mega, 8.0 * Mebi, 8.0 * Giga, 8.0 * Gibi,
		8.0 * Tera, 8.0 * Tebi};

	// In satoshis: the bitcoin is 100000000 and the millisatoshi a thousandth.
	constexpr double BitcoinFactors[] = {Milli, 1.0, 100.0, 100000.0, 100000000.0};

	// Catches an entry added to or dropped from one of these tables at compile time. It checks
	// lengths only, so two swapped entries still pass.
	static_assert(std::size(MetricFactors) == 25 && std::size(LengthFactors) == 14 && std::size(AreaFactors) == 11
		&& std::size(VolumeFactors) == 14 && std::size(MassFactors) == 15 && std::size(TimeFactors) == 7
		&& std::size(EnergyFactors) == 10 && std::size(DataRateFactors) == 18 && std::size(DataStorageFactors) == 11);
	// An exact comparison of doubles is sound here, since the product is 2 to the power of 50.
	static_assert(Pebi == 1125899906842624.0);

	// 1000 m / 60 s: a pace in minutes per kilometre turned into metres per second.
	constexpr double PaceToSpeedConstant = 1000.0 / 60.0;

	// Reads the factor at the unit's numeric value. Blueprint data can carry a number that no
	// enumerator has, so the index is checked first; a negative value would become a huge size_t
	// and fail the same test. OutFactor is left alone on failure.
	template <typename EnumType, size_t N>
	bool Lookup(const double (&Factors)[N], EnumType Unit, double& OutFactor)
	{
		const size_t Index = static_cast<size_t>(Unit);
		if (Index >= N)
		{
			return false;
		}
		OutFactor = Factors[Index];
		return true;
	}

	// Input * (factor(From) / factor(To)), the quotient first.
	template <typename EnumType, size_t N>
	double CommonRule(const double (&Factors)[N], double Input, EnumType From, EnumType To)
	{
		// Both units are looked up before any arithmetic, so an unknown one gives 0 and no
		// division by the initial 0.0 takes place.
		double FromFactor = 0.0;
		double ToFactor = 0.0;
		if (!Lookup(Factors, From, FromFactor) || !Lookup(Factors, To, ToFactor))
		{
			return 0.0;
		}
		// Converting a unit to itself gives a quotient of exactly 1 and returns the input
		// unchanged. Multiplying first could round differently in the last digit.
		return Input * (FromFactor / ToFactor);
	}
}

// Pairs enumerators with the names reflection knows them by. A changed string changes the
// reflected name even when the C++ name stays.
KESTO_IMPLEMENT_ENUM(EUnitSpeed, ZIZIVOZU_PACKAGE)
{
	B.Value(EUnitSpeed::MeterPerSecond, "MeterPerSecond");
	B.Value(EUnitSpeed::KilometerPerHour, "KilometerPerHour");
	B.Value(EUnitSpeed::FootPerSecond, "FootPerSecond");
	B.Value(EUnitSpeed::MilePerHour, "MilePerHour");
	B.Value(EUnitSpeed::Knot, "Knot");
}

KESTO_IMPLEMENT_ENUM(EUnitPace, ZIZIVOZU_PACKAGE)
{
	B.Value(EUnitPace::MinutesPerKilometer, "MinutesPerKilometer");
	B.Value(EUnitPace::MinutesPerMile, "MinutesPerMile");
}

// Writes the enumerator and its text from one argument, so the two cannot drift apart:
// (EUnitLength, Meter) becomes B.Value(EUnitLength::Meter, "Meter"). It is undefined again after
// the last enum.
#define ZIZIVOZU_VALUE(Enum, Name) B.Value(Enum::Name, #Name)

// The lower-case spellings are the reflected names too, because the macro turns the identifier
// itself into the string.
KESTO_IMPLEMENT_ENUM(EUnitMetricPrefix, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitMetricPrefix, quecto); ZIZIVOZU_VALUE(EUnitMetricPrefix, ronto); ZIZIVOZU_VALUE(EUnitMetricPrefix, yocto);
	ZIZIVOZU_VALUE(EUnitMetricPrefix, zepto); ZIZIVOZU_VALUE(EUnitMetricPrefix, atto); ZIZIVOZU_VALUE(EUnitMetricPrefix, femto);
	ZIZIVOZU_VALUE(EUnitMetricPrefix, pico); ZIZIVOZU_VALUE(EUnitMetricPrefix, nano); ZIZIVOZU_VALUE(EUnitMetricPrefix, micro);
	ZIZIVOZU_VALUE(EUnitMetricPrefix, milli); ZIZIVOZU_VALUE(EUnitMetricPrefix, centi); ZIZIVOZU_VALUE(EUnitMetricPrefix, deci);
	ZIZIVOZU_VALUE(EUnitMetricPrefix, base); ZIZIVOZU_VALUE(EUnitMetricPrefix, deca); ZIZIVOZU_VALUE(EUnitMetricPrefix, hecto);
	ZIZIVOZU_VALUE(EUnitMetricPrefix, kilo); ZIZIVOZU_VALUE(EUnitMetricPrefix, mega); ZIZIVOZU_VALUE(EUnitMetricPrefix, giga);
	ZIZIVOZU_VALUE(EUnitMetricPrefix, tera); ZIZIVOZU_VALUE(EUnitMetricPrefix, peta); ZIZIVOZU_VALUE(EUnitMetricPrefix, exa);
	ZIZIVOZU_VALUE(EUnitMetricPrefix, zetta); ZIZIVOZU_VALUE(EUnitMetricPrefix, yotta); ZIZIVOZU_VALUE(EUnitMetricPrefix, ronna);
	ZIZIVOZU_VALUE(EUnitMetricPrefix, quetta);
}

KESTO_IMPLEMENT_ENUM(EUnitBinaryPrefix, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitBinaryPrefix, base); ZIZIVOZU_VALUE(EUnitBinaryPrefix, kibi); ZIZIVOZU_VALUE(EUnitBinaryPrefix, mebi);
	ZIZIVOZU_VALUE(EUnitBinaryPrefix, gibi); ZIZIVOZU_VALUE(EUnitBinaryPrefix, tebi); ZIZIVOZU_VALUE(EUnitBinaryPrefix, pebi);
}

// Listed in the same order as LengthFactors, which makes it easy to compare the two; a new unit
// needs an entry in both.
KESTO_IMPLEMENT_ENUM(EUnitLength, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitLength, Nanometer); ZIZIVOZU_VALUE(EUnitLength, Micrometer); ZIZIVOZU_VALUE(EUnitLength, Millimeter);
	ZIZIVOZU_VALUE(EUnitLength, Centimeter); ZIZIVOZU_VALUE(EUnitLength, Meter); ZIZIVOZU_VALUE(EUnitLength, Kilometer);
	ZIZIVOZU_VALUE(EUnitLength, Inch); ZIZIVOZU_VALUE(EUnitLength, Foot); ZIZIVOZU_VALUE(EUnitLength, Yard);
	ZIZIVOZU_VALUE(EUnitLength, Mile); ZIZIVOZU_VALUE(EUnitLength, NauticalMile); ZIZIVOZU_VALUE(EUnitLength, AstronomicalUnit);
	ZIZIVOZU_VALUE(EUnitLength, LightYear); ZIZIVOZU_VALUE(EUnitLength, Parsec);
}

KESTO_IMPLEMENT_ENUM(EUnitArea, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitArea, SquareMillimeter); ZIZIVOZU_VALUE(EUnitArea, SquareCentimeter); ZIZIVOZU_VALUE(EUnitArea, SquareMeter);
	ZIZIVOZU_VALUE(EUnitArea, SquareKilometer); ZIZIVOZU_VALUE(EUnitArea, SquareInch); ZIZIVOZU_VALUE(EUnitArea, SquareFoot);
	ZIZIVOZU_VALUE(EUnitArea, SquareYard); ZIZIVOZU_VALUE(EUnitArea, SquareMile); ZIZIVOZU_VALUE(EUnitArea, Are);
	ZIZIVOZU_VALUE(EUnitArea, Acre); ZIZIVOZU_VALUE(EUnitArea, Hectare);
}

KESTO_IMPLEMENT_ENUM(EUnitVolume, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitVolume, CubicMillimeter); ZIZIVOZU_VALUE(EUnitVolume, CubicCentimeter); ZIZIVOZU_VALUE(EUnitVolume, CubicDecimeter);
	ZIZIVOZU_VALUE(EUnitVolume, CubicMeter); ZIZIVOZU_VALUE(EUnitVolume, CubicKilometer); ZIZIVOZU_VALUE(EUnitVolume, CubicInch);
	ZIZIVOZU_VALUE(EUnitVolume, CubicFoot); ZIZIVOZU_VALUE(EUnitVolume, PintUS); ZIZIVOZU_VALUE(EUnitVolume, PintImp);
	ZIZIVOZU_VALUE(EUnitVolume, MilliLitre); ZIZIVOZU_VALUE(EUnitVolume, Litre); ZIZIVOZU_VALUE(EUnitVolume, GallonUS);
	ZIZIVOZU_VALUE(EUnitVolume, GallonImp); ZIZIVOZU_VALUE(EUnitVolume, Barrel);
}

KESTO_IMPLEMENT_ENUM(EUnitMass, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitMass, Nanogram); ZIZIVOZU_VALUE(EUnitMass, Microgram); ZIZIVOZU_VALUE(EUnitMass, Milligram);
	ZIZIVOZU_VALUE(EUnitMass, Gram); ZIZIVOZU_VALUE(EUnitMass, Kilogram); ZIZIVOZU_VALUE(EUnitMass, Tonne);
	ZIZIVOZU_VALUE(EUnitMass, Kilotonne); ZIZIVOZU_VALUE(EUnitMass, Megatonne); ZIZIVOZU_VALUE(EUnitMass, Gigatonne);
	ZIZIVOZU_VALUE(EUnitMass, Pound); ZIZIVOZU_VALUE(EUnitMass, Ounce); ZIZIVOZU_VALUE(EUnitMass, TroyOunce);
	ZIZIVOZU_VALUE(EUnitMass, Carat); ZIZIVOZU_VALUE(EUnitMass, Stone); ZIZIVOZU_VALUE(EUnitMass, Grain);
}

KESTO_IMPLEMENT_ENUM(EUnitTime, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitTime, Nanosecond); ZIZIVOZU_VALUE(EUnitTime, Microsecond); ZIZIVOZU_VALUE(EUnitTime, Millisecond);
	ZIZIVOZU_VALUE(EUnitTime, Second); ZIZIVOZU_VALUE(EUnitTime, Minute); ZIZIVOZU_VALUE(EUnitTime, Hour);
	ZIZIVOZU_VALUE(EUnitTime, Day);
}

KESTO_IMPLEMENT_ENUM(EUnitEnergy, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitEnergy, Joule); ZIZIVOZU_VALUE(EUnitEnergy, Calorie); ZIZIVOZU_VALUE(EUnitEnergy, Kilocalorie);
	ZIZIVOZU_VALUE(EUnitEnergy, WattSecond); ZIZIVOZU_VALUE(EUnitEnergy, WattHour); ZIZIVOZU_VALUE(EUnitEnergy, KilowattHour);
	ZIZIVOZU_VALUE(EUnitEnergy, HorsepowerHour); ZIZIVOZU_VALUE(EUnitEnergy, Erg); ZIZIVOZU_VALUE(EUnitEnergy, BarrelOfOilEquivalent);
	ZIZIVOZU_VALUE(EUnitEnergy, BritishThermalUnit);
}

KESTO_IMPLEMENT_ENUM(EUnitPower, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitPower, Watt); ZIZIVOZU_VALUE(EUnitPower, Horsepower); ZIZIVOZU_VALUE(EUnitPower, CaloriesPerHour);
}

KESTO_IMPLEMENT_ENUM(EUnitForce, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitForce, Newton); ZIZIVOZU_VALUE(EUnitForce, Dyne); ZIZIVOZU_VALUE(EUnitForce, KilogramForce);
	ZIZIVOZU_VALUE(EUnitForce, PoundForce); ZIZIVOZU_VALUE(EUnitForce, Poundal);
}

KESTO_IMPLEMENT_ENUM(EUnitFrequency, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitFrequency, Hertz); ZIZIVOZU_VALUE(EUnitFrequency, Kilohertz); ZIZIVOZU_VALUE(EUnitFrequency, Megahertz);
	ZIZIVOZU_VALUE(EUnitFrequency, Gigahertz); ZIZIVOZU_VALUE(EUnitFrequency, BeatsPerMinute);
	ZIZIVOZU_VALUE(EUnitFrequency, RevolutionsPerMinute);
}

KESTO_IMPLEMENT_ENUM(EUnitDataRate, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitDataRate, bit); ZIZIVOZU_VALUE(EUnitDataRate, byte); ZIZIVOZU_VALUE(EUnitDataRate, kilobit);
	ZIZIVOZU_VALUE(EUnitDataRate, kibibit); ZIZIVOZU_VALUE(EUnitDataRate, kilobyte); ZIZIVOZU_VALUE(EUnitDataRate, kibibyte);
	ZIZIVOZU_VALUE(EUnitDataRate, megabit); ZIZIVOZU_VALUE(EUnitDataRate, mebibit); ZIZIVOZU_VALUE(EUnitDataRate, megabyte);
	ZIZIVOZU_VALUE(EUnitDataRate, mebibyte); ZIZIVOZU_VALUE(EUnitDataRate, gigabit); ZIZIVOZU_VALUE(EUnitDataRate, gibibit);
	ZIZIVOZU_VALUE(EUnitDataRate, gigabyte); ZIZIVOZU_VALUE(EUnitDataRate, gibibyte); ZIZIVOZU_VALUE(EUnitDataRate, terabit);
	ZIZIVOZU_VALUE(EUnitDataRate, tebibit); ZIZIVOZU_VALUE(EUnitDataRate, terabyte); ZIZIVOZU_VALUE(EUnitDataRate, tebibyte);
}

KESTO_IMPLEMENT_ENUM(EUnitDataStorage, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitDataStorage, bit); ZIZIVOZU_VALUE(EUnitDataStorage, nibble); ZIZIVOZU_VALUE(EUnitDataStorage, byte);
	ZIZIVOZU_VALUE(EUnitDataStorage, kilobyte); ZIZIVOZU_VALUE(EUnitDataStorage, kibibyte); ZIZIVOZU_VALUE(EUnitDataStorage, megabyte);
	ZIZIVOZU_VALUE(EUnitDataStorage, mebibyte); ZIZIVOZU_VALUE(EUnitDataStorage, gigabyte); ZIZIVOZU_VALUE(EUnitDataStorage, gibibyte);
	ZIZIVOZU_VALUE(EUnitDataStorage, terabyte); ZIZIVOZU_VALUE(EUnitDataStorage, tebibyte);
}

KESTO_IMPLEMENT_ENUM(EUnitBitcoin, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitBitcoin, Millisatoshi); ZIZIVOZU_VALUE(EUnitBitcoin, Satoshi); ZIZIVOZU_VALUE(EUnitBitcoin, Bit);
	ZIZIVOZU_VALUE(EUnitBitcoin, Millibitcoin); ZIZIVOZU_VALUE(EUnitBitcoin, Bitcoin);
}

// Slope and temperature have no factor table. Their conversions switch on the enumerator, so its
// numeric value does not matter there.
KESTO_IMPLEMENT_ENUM(EUnitSlope, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitSlope, SlopeRatio); ZIZIVOZU_VALUE(EUnitSlope, PercentGrade); ZIZIVOZU_VALUE(EUnitSlope, AngleDegrees);
}

KESTO_IMPLEMENT_ENUM(EUnitTemperature, ZIZIVOZU_PACKAGE)
{
	ZIZIVOZU_VALUE(EUnitTemperature, Celsius); ZIZIVOZU_VALUE(EUnitTemperature, Fahrenheit); ZIZIVOZU_VALUE(EUnitTemperature, Kelvin);
}

#undef ZIZIVOZU_VALUE

KESTO_IMPLEMENT_CLASS(UZiziVozuBPLibrary, ZIZIVOZU_PACKAGE, CLASS_None)
{
	// Combining the flags gives an integer, hence the cast back. Callable and pure together make a
	// Blueprint node without execution pins.
	const EFunctionFlags Pure = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure);
	// The strings name the parameters in the order of the C++ signature, so reordering one side
	// means reordering the other.
	B.Function<&UZiziVozuBPLibrary::ConvertSpeed>("ConvertSpeed", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertPace>("ConvertPace", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertPaceToSpeed>("ConvertPaceToSpeed", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertSpeedToPace>("ConvertSpeedToPace", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertArea>("ConvertArea", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertBitcoin>("ConvertBitcoin", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertDataRate>("ConvertDataRate", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertDataStorage>("ConvertDataStorage", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertEnergy>("ConvertEnergy", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertForce>("ConvertForce", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertFrequency>("ConvertFrequency", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertLength>("ConvertLength", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertMass>("ConvertMass", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertMetricUnit>("ConvertMetricUnit", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertPower>("ConvertPower", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertTime>("ConvertTime", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertVolume>("ConvertVolume", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertSlope>("ConvertSlope", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertTemperature>("ConvertTemperature", Pure, {"Input", "From", "To"});
	B.Function<&UZiziVozuBPLibrary::ConvertHeightImperialToMetric>("ConvertHeightImperialToMetric", Pure, {"Feet", "Inches"});
	// Only Centimeters is an input; the other three names belong to reference parameters that
	// carry the results.
	B.Function<&UZiziVozuBPLibrary::ConvertHeightMetricToImperial>("ConvertHeightMetricToImperial", Pure,
		{"Centimeters", "Feet", "Inches", "InchesRemainder"});
}

// 36 km/h becomes 36 * (0.27778 / 1.0) = 10 m/s.
double UZiziVozuBPLibrary::ConvertSpeed(double Input, EUnitSpeed From, EUnitSpeed To)
{
	return CommonRule(SpeedFactors, Input, From, To);
}

// 8 minutes per mile becomes 8 * 0.62137 = 4.97 minutes per kilometre.
double UZiziVozuBPLibrary::ConvertPace(double Input, EUnitPace From, EUnitPace To)
{
	return CommonRule(PaceFactors, Input, From, To);
}

// Pace is time over distance and speed distance over time, so no single factor links them. The
// pace is brought to minutes per kilometre, inverted into metres per second and then scaled to the
// wanted unit. 5 min/km gives 16.667 / 5 = 3.333 m/s, which is 12 km/h.
double UZiziVozuBPLibrary::ConvertPaceToSpeed(double Input, EUnitPace From, EUnitSpeed To)
{
	double ToFactor = 0.0;
	if (!Lookup(SpeedFactors, To, ToFactor))
	{
		return 0.0;
	}
	const double Pace = ConvertPace(Input, From, EUnitPace::MinutesPerKilometer);
	// Guards the division below. It also catches an unknown From, for which ConvertPace returns 0.
	if (Pace == 0.0)
	{
		return 0.0;
	}
	const double SpeedMS = PaceToSpeedConstant / Pace;
	// The table's entry for metres per second is the numerator because SpeedMS is in that unit.
	return SpeedMS * (SpeedFactors[static_cast<size_t>(EUnitSpeed::MeterPerSecond)] / ToFactor);
}

// The inverse of ConvertPaceToSpeed: 12 km/h is 3.333 m/s, and 16.667 / 3.333 gives 5 min/km. An
// unknown To gives 0 through ConvertPace.
double UZiziVozuBPLibrary::ConvertSpeedToPace(double Input, EUnitSpeed From, EUnitPace To)
{
	double FromFactor = 0.0;
	if (!Lookup(SpeedFactors, From, FromFactor))
	{
		return 0.0;
	}
	const double SpeedMS = Input * (FromFactor / SpeedFactors[static_cast<size_t>(EUnitSpeed::MeterPerSecond)]);
	// Standing still has no finite pace. Speeds under a millimetre per second, negative ones
	// included, give 0 instead of a huge or negative pace.
	if (SpeedMS < 0.001)
	{
		return 0.0;
	}
	return ConvertPace(PaceToSpeedConstant / SpeedMS, EUnitPace::MinutesPerKilometer, To);
}

// One hectare to acres is 10000 / 4046.8564224, about 2.471.
double UZiziVozuBPLibrary::ConvertArea(double Input, EUnitArea From, EUnitArea To) { return CommonRule(AreaFactors, Input, From, To); }
// One bitcoin to millibitcoin is 100000000 / 100000 = 1000.
double UZiziVozuBPLibrary::ConvertBitcoin(double Input, EUnitBitcoin From, EUnitBitcoin To) { return CommonRule(BitcoinFactors, Input, From, To); }
// One megabyte to megabits is 8000000 / 1000000 = 8.
double UZiziVozuBPLibrary::ConvertDataRate(double Input, EUnitDataRate From, EUnitDataRate To) { return CommonRule(DataRateFactors, Input, From, To); }
// One kibibyte to bytes is 8192 / 8 = 1024.
double UZiziVozuBPLibrary::ConvertDataStorage(double Input, EUnitDataStorage From, EUnitDataStorage To) { return CommonRule(DataStorageFactors, Input, From, To); }
// One kilowatt-hour to kilocalories is 3600000 / 4184, about 860.4.
double UZiziVozuBPLibrary::ConvertEnergy(double Input, EUnitEnergy From, EUnitEnergy To) { return CommonRule(EnergyFactors, Input, From, To); }
double UZiziVozuBPLibrary::ConvertForce(double Input, EUnitForce From, EUnitForce To) { return CommonRule(ForceFactors, Input, From, To); }
// 120 beats per minute to hertz is 120 * (1 / 60) = 2.
double UZiziVozuBPLibrary::ConvertFrequency(double Input, EUnitFrequency From, EUnitFrequency To) { return CommonRule(FrequencyFactors, Input, From, To); }
double UZiziVozuBPLibrary::ConvertLength(double Input, EUnitLength From, EUnitLength To) { return CommonRule(LengthFactors, Input, From, To); }
// One stone gives 6350 / 453.592, about 13.9994 pounds and not 14, because both factors are
// rounded.
double UZiziVozuBPLibrary::ConvertMass(double Input, EUnitMass From, EUnitMass To) { return CommonRule(MassFactors, Input, From, To); }
// 5 kilo to milli is 5 * (1000 / 0.001) = 5000000.
double UZiziVozuBPLibrary::ConvertMetricUnit(double Input, EUnitMetricPrefix From, EUnitMetricPrefix To) { return CommonRule(MetricFactors, Input, From, To); }
double UZiziVozuBPLibrary::ConvertPower(double Input, EUnitPower From, EUnitPower To) { return CommonRule(PowerFactors, Input, From, To); }
double UZiziVozuBPLibrary::ConvertTime(double Input, EUnitTime From, EUnitTime To) { return CommonRule(TimeFactors, Input, From, To); }
double UZiziVozuBPLibrary::ConvertVolume(double Input, EUnitVolume From, EUnitVolume To) { return CommonRule(VolumeFactors, Input, From, To); }

// Goes through the ratio of rise to run, so each unit needs one step in and one step out. A 100
// percent grade is a ratio of 1 and an angle of 45 degrees.
double UZiziVozuBPLibrary::ConvertSlope(double Input, EUnitSlope From, EUnitSlope To)
{
	constexpr double DegToRad = 0.017453292519943295;
	constexpr double RadToDeg = 57.29577951308232;
	double Ratio;
	switch (From)
	{
		case EUnitSlope::SlopeRatio: Ratio = Input; break;
		case EUnitSlope::PercentGrade: Ratio = Input * 0.01; break;
		// std::tan takes radians, so the degrees are converted first.
		case EUnitSlope::AngleDegrees: Ratio = std::tan(Input * DegToRad); break;
		default: return 0.0;
	}
	switch (To)
	{
		case EUnitSlope::SlopeRatio: return Ratio;
		case EUnitSlope::PercentGrade: return Ratio * 100.0;
		// atan returns angles between -90 and 90 degrees only. An input of 135 degrees has the
		// ratio -1 and comes back as -45.
		case EUnitSlope::AngleDegrees: return std::atan(Ratio) * RadToDeg;
		default: return 0.0;
	}
}

// Goes through kelvin, since these scales differ by an offset as well as a factor and the table
// rule cannot express that. 212 °F gives 180 * 5/9 + 273.15 = 373.15 K, which is 100 °C. Values
// below absolute zero are converted like others.
double UZiziVozuBPLibrary::ConvertTemperature(double Input, EUnitTemperature From, EUnitTemperature To)
{
	constexpr double FiveNinths = 0.5555555555555556;
	double Kelvin;
	switch (From)
	{
		case EUnitTemperature::Celsius: Kelvin = Input + 273.15; break;
		// The 32 comes off before scaling; Fahrenheit output below undoes the steps in reverse
		// order, scaling first and adding 32 last.
		case EUnitTemperature::Fahrenheit: Kelvin = (Input - 32.0) * FiveNinths + 273.15; break;
		case EUnitTemperature::Kelvin: Kelvin = Input; break;
		default: return 0.0;
	}
	switch (To)
	{
		case EUnitTemperature::Celsius: return Kelvin - 273.15;
		case EUnitTemperature::Fahrenheit: return (Kelvin - 273.15) * 1.8 + 32.0;
		case EUnitTemperature::Kelvin: return Kelvin;
		default: return 0.0;
	}
}

// Sums both parts in metres and multiplies by 100 for centimetres: 5 feet 11 inches is 1.524 +
// 0.2794 = 1.8034 m, so 180.34. Inches may exceed 11, as they are simply added.
double UZiziVozuBPLibrary::ConvertHeightImperialToMetric(int32 Feet, int32 Inches)
{
	return (Meter / Centimeter) * (Inch * Inches + Foot * Feet);
}

// Peels off whole feet, then whole inches, and returns what is left as a fraction of an inch. 180
// cm gives 5 feet, leaving 0.276 m; that holds 10 inches, leaving 0.022 m, about 0.866 inch.
void UZiziVozuBPLibrary::ConvertHeightMetricToImperial(float Centimeters, int32& Feet, int32& Inches, float& InchesRemainder)
{
	double Meters = (Centimeter / Meter) * static_cast<double>(Centimeters);
	// Truncation goes toward zero, so a negative height gives parts that are negative or zero and
	// still add up to the input.
	Feet = FMath::TruncToInt32(Meters / Foot);
	// The whole feet must be removed before inches are counted, or Inches would hold the full
	// height.
	Meters -= Feet * Foot;
	Inches = FMath::TruncToInt32(Meters / Inch);
	Meters -= Inches * Inch;
	InchesRemainder = static_cast<float>((Meter / Inch) * Meters);
}
