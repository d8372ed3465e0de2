/*
 * Converts colors between 8-bit sRGB, linear float and HSV. Bytes become linear through a
 * 256-entry table; the way back clamps each channel and either scales it to a byte or, for sRGB,
 * looks it up in thresholds computed once from the curve. HSV travels in the same type, with R, G
 * and B holding hue in degrees, saturation and value, so the caller must track which form a color
 * holds. Alpha is linear throughout and never goes through the curve.
 */
#include "Math/Color.h"

#include "Math/Vector.h"

#include <algorithm>
#include <bit>
#include <iterator>

// Indexed by the sRGB byte, so a lookup needs no range check: 0 gives 0.0, 128 about 0.216 and 255
// exactly 1.0.
const float FLinearColor::sRGBToLinearTable[256] = {
	0.0f, 0.000303526991f, 0.000607053982f, 0.000910580973f, 0.00121410796f, 0.00151763496f, 0.00182116195f, 0.00212468882f,
	0.00242821593f, 0.0027317428f, 0.00303526991f, 0.00334653584f, 0.00367650739f, 0.00402471703f, 0.00439144205f, 0.00477695325f,
	0.00518151652f, 0.00560539169f, 0.00604883302f, 0.00651209056f, 0.00699541019f, 0.00749903219f, 0.00802319311f, 0.00856812578f,
	0.00913405884f, 0.00972121768f, 0.010329823f, 0.0109600937f, 0.0116122449f, 0.012286488f, 0.0129830325f, 0.0137020834f,
	0.0144438436f, 0.0152085144f, 0.0159962941f, 0.0168073755f, 0.0176419541f, 0.01850022f, 0.0193823613f, 0.0202885624f,
	0.0212190095f, 0.0221738853f, 0.0231533665f, 0.0241576321f, 0.0251868591f, 0.0262412224f, 0.0273208916f, 0.02842604f,
	0.0295568351f, 0.0307134446f, 0.0318960324f, 0.0331047662f, 0.0343398079f, 0.0356013142f, 0.0368894488f, 0.0382043719f,
	0.0395462364f, 0.0409151986f, 0.0423114114f, 0.043735031f, 0.045186203f, 0.0466650873f, 0.0481718257f, 0.0497065671f,
	0.0512694567f, 0.0528606474f, 0.054480277f, 0.0561284907f, 0.0578054301f, 0.0595112368f, 0.0612460524f, 0.0630100146f,
	0.064803265f, 0.0666259378f, 0.0684781671f, 0.0703600943f, 0.0722718537f, 0.0742135718f, 0.0761853829f, 0.078187421f,
	0.0802198201f, 0.0822827071f, 0.0843762085f, 0.0865004584f, 0.0886555836f, 0.0908417106f, 0.0930589661f, 0.0953074694f,
	0.097587347f, 0.0998987257f, 0.102241732f, 0.104616486f, 0.107023105f, 0.10946171f, 0.111932427f, 0.114435375f,
	0.116970666f, 0.119538426f, 0.122138776f, 0.124771819f, 0.127437681f, 0.130136475f, 0.13286832f, 0.135633335f,
	0.138431609f, 0.141263291f, 0.144128472f, 0.147027269f, 0.149959788f, 0.152926147f, 0.155926466f, 0.158960834f,
	0.162029371f, 0.165132195f, 0.168269396f, 0.171441108f, 0.174647406f, 0.177888423f, 0.18116425f, 0.18447499f,
	0.187820777f, 0.191201687f, 0.194617838f, 0.198069319f, 0.20155625f, 0.205078736f, 0.208636865f, 0.212230757f,
	0.215860501f, 0.219526201f, 0.223227963f, 0.226965874f, 0.230740055f, 0.23455058f, 0.238397568f, 0.242281124f,
	0.246201321f, 0.25015828f, 0.254152089f, 0.258182853f, 0.262250662f, 0.266355604f, 0.270497799f, 0.274677306f,
	0.278894275f, 0.283148736f, 0.287440836f, 0.291770637f, 0.296138257f, 0.300543785f, 0.304987311f, 0.309468925f,
	0.313988715f, 0.318546772f, 0.323143214f, 0.327778101f, 0.332451522f, 0.337163627f, 0.341914415f, 0.346704066f,
	0.351532608f, 0.356400132f, 0.361306787f, 0.366252601f, 0.371237695f, 0.376262128f, 0.38132602f, 0.386429429f,
	0.391572475f, 0.396755219f, 0.401977777f, 0.407240212f, 0.412542611f, 0.417885065f, 0.423267663f, 0.428690493f,
	0.434153646f, 0.439657182f, 0.445201188f, 0.450785786f, 0.456411034f, 0.462076992f, 0.467783809f, 0.473531485f,
	0.479320168f, 0.48514995f, 0.491020858f, 0.496932983f, 0.502886474f, 0.50888133f, 0.514917672f, 0.520995557f,
	0.527115107f, 0.533276379f, 0.539479494f, 0.545724452f, 0.55201143f, 0.558340371f, 0.564711511f, 0.571124852f,
	0.577580452f, 0.584078431f, 0.590618849f, 0.597201765f, 0.603827357f, 0.610495567f, 0.617206573f, 0.623960376f,
	0.630757153f, 0.637596846f, 0.644479692f, 0.651405632f, 0.658374846f, 0.665387273f, 0.672443151f, 0.679542482f,
	0.686685324f, 0.693871737f, 0.701101899f, 0.708375752f, 0.715693474f, 0.723055124f, 0.730460763f, 0.73791039f,
	0.745404184f, 0.752942204f, 0.760524511f, 0.768151164f, 0.775822222f, 0.783537805f, 0.791297913f, 0.799102724f,
	0.806952238f, 0.814846575f, 0.822785735f, 0.830769897f, 0.838799f, 0.846873224f, 0.854992628f, 0.863157213f,
	0.871367097f, 0.8796224f, 0.887923121f, 0.896269381f, 0.904661179f, 0.913098633f, 0.921581864f, 0.930110872f,
	0.938685715f, 0.947306514f, 0.955973327f, 0.964686275f, 0.973445296f, 0.982250571f, 0.991102099f, 1.0f,
};

FLinearColor::FLinearColor(const FColor& Color)
	: R(sRGBToLinearTable[Color.R]), G(sRGBToLinearTable[Color.G]), B(sRGBToLinearTable[Color.B]), A(static_cast<float>(Color.A) * (1.0f / 255.0f))
{
}

// Components are taken over unclamped, and alpha, which a vector lacks, becomes opaque.
FLinearColor::FLinearColor(const FVector& Vector)
	: R(static_cast<float>(Vector.X)), G(static_cast<float>(Vector.Y)), B(static_cast<float>(Vector.Z)), A(1.0f)
{
}

FVector::FVector(const FLinearColor& C) : X(C.R), Y(C.G), Z(C.B) {}

FLinearColor FLinearColor::FromSRGBColor(const FColor& Color)
{
	return FLinearColor(Color);
}

namespace
{
	float EncodeSRGB(float Linear)
	{
		// The sRGB curve is a straight line near zero and a power above it. An input of 0.5 gives
		// about 0.7354, which QuantizeUnit turns into 188.
		return Linear <= 0.0031308f ? Linear * 12.92f : FMath::Pow(Linear, 1.0f / 2.4f) * 1.055f - 0.055f;
	}

	// An input of 1.0 gives floor(255.5) = 255, so the cast can't overflow; 0.5 gives floor(128.0)
	// = 128.
	uint8 QuantizeUnit(float Value)
	{
		// Value is already clamped to [0, 1]; halves round up.
		return static_cast<uint8>(FMath::FloorToInt32(Value * 255.0f + 0.5f));
	}

	// The encoded byte only grows with its input, so it is the number of thresholds at
	// or below the input: Lower[k] is the smallest float of [0, 1] whose byte is at
	// least k, found once by bisection over the floats' bit patterns with the curve
	// itself. The bytes are the curve's exactly, without three powers a pixel.
	struct FSRGBThresholds
	{
		// Lower[K - 1] belongs to byte K. Byte 0 needs no threshold, hence 255 entries for 256
		// bytes.
		float Lower[255];

		FSRGBThresholds()
		{
			for (int32 K = 1; K <= 255; ++K)
			{
				// For floats from 0 up, the bit patterns taken as integers sort like the values,
				// so the integers can be bisected. High always meets the condition for K and
				// everything below Low fails it; they meet at the first float that qualifies,
				// after at most 30 steps.
				uint32 Low = 0;
				uint32 High = 0x3F800000u; // 1.0f, whose byte is 255
				while (Low < High)
				{
					const uint32 Middle = Low + (High - Low) / 2;
					if (QuantizeUnit(EncodeSRGB(std::bit_cast<float>(Middle))) >= K)
					{
						High = Middle;
					}
					else
					{
						// Middle itself failed, so it is left out; with Low = Middle a range of
						// one would never shrink.
						Low = Middle + 1;
					}
				}
				Lower[K - 1] = std::bit_cast<float>(Low);
			}
		}
	};

	uint8 EncodeSRGBByte(float Clamped)
	{
		static const FSRGBThresholds Thresholds;
		// upper_bound finds the first threshold greater than the input, so its index counts those
		// at or below. Input 0 gives 0 and 1.0 gives 255; an input equal to a threshold already
		// gets that threshold's byte.
		return static_cast<uint8>(std::upper_bound(std::begin(Thresholds.Lower), std::end(Thresholds.Lower), Clamped) - std::begin(Thresholds.Lower));
	}
}

FColor FLinearColor::ToFColorSRGB() const
{
	return ToFColor(true);
}

FColor FLinearColor::ToFColor(bool bSRGB) const
{
	// Clamping comes first because both paths to a byte rely on an input in [0, 1].
	float FloatR = FMath::Clamp(R, 0.0f, 1.0f);
	float FloatG = FMath::Clamp(G, 0.0f, 1.0f);
	float FloatB = FMath::Clamp(B, 0.0f, 1.0f);
	const float FloatA = FMath::Clamp(A, 0.0f, 1.0f);
	if (bSRGB)
	{
		return FColor(EncodeSRGBByte(FloatR), EncodeSRGBByte(FloatG), EncodeSRGBByte(FloatB), QuantizeUnit(FloatA));
	}
	return FColor(QuantizeUnit(FloatR), QuantizeUnit(FloatG), QuantizeUnit(FloatB), QuantizeUnit(FloatA));
}

FLinearColor FLinearColor::HSVToLinearRGB() const
{
	// Here R is the hue, G the saturation and B the value.
	const float Hue = R;
	const float Saturation = G;
	const float Value = B;

	const float HDiv60 = Hue / 60.0f;
	const float HDiv60Floor = std::floor(HDiv60);
	const float HDiv60Fraction = HDiv60 - HDiv60Floor;

	// Entry 0 is the highest channel and 1 the lowest, while 2 falls and 3 rises across a sector.
	// For hue 90, saturation 1 and value 1 the sector is 1, the fraction 0.5 and the entries 1, 0,
	// 0.5, 0.5.
	const float RGBValues[4] = {
		Value,
		Value * (1.0f - Saturation),
		Value * (1.0f - (HDiv60Fraction * Saturation)),
		Value * (1.0f - ((1.0f - HDiv60Fraction) * Saturation)),
	};
	// Each row names the entries for R, G and B in one 60-degree sector. Row 1 is {2, 0, 1}, so
	// hue 90 becomes (0.5, 1, 0).
	static constexpr uint32 RGBSwizzle[6][3] = {
		{0, 3, 1},
		{2, 0, 1},
		{1, 0, 3},
		{1, 2, 0},
		{3, 1, 0},
		{0, 1, 2},
	};
	// A negative sector wraps the way a 64-bit conversion cut to 32 bits does.
	const uint32 SwizzleIndex = static_cast<uint32>(static_cast<uint64>(KestoMath::ConvertToInt<int64>(HDiv60Floor))) % 6;
	return FLinearColor(RGBValues[RGBSwizzle[SwizzleIndex][0]], RGBValues[RGBSwizzle[SwizzleIndex][1]],
		RGBValues[RGBSwizzle[SwizzleIndex][2]], A);
}

FLinearColor FLinearColor::LinearRGBToHSV() const
{
	const float RGBMin = FMath::Min3(R, G, B);
	const float RGBMax = FMath::Max3(R, G, B);
	const float RGBRange = RGBMax - RGBMin;

	// Equal channels are caught first, since their range of 0 would be a divisor below. The other
	// cases start from the sector of the largest channel: (0.5, 1, 0) gives (0 - 0.5) * 60 + 120 =
	// 90. For red the difference can be negative, so 360 is added and the remainder taken: (1, 0,
	// 0.5) gives 330.
	const float Hue = (RGBMax == RGBMin ? 0.0f
			: RGBMax == R			   ? FMath::Fmod((((G - B) / RGBRange) * 60.0f) + 360.0f, 360.0f)
			: RGBMax == G			   ? (((B - R) / RGBRange) * 60.0f) + 120.0f
			: RGBMax == B			   ? (((R - G) / RGBRange) * 60.0f) + 240.0f
									   : 0.0f);
	// Black would divide by zero here, so it gets saturation 0.
	const float Saturation = (RGBMax == 0.0f ? 0.0f : RGBRange / RGBMax);
	const float Value = RGBMax;
	return FLinearColor(Hue, Saturation, Value, A);
}

FLinearColor FLinearColor::MakeFromHSV8(uint8 H, uint8 S, uint8 V)
{
	// Byte 255 maps to hue 360, which the % 6 in HSVToLinearRGB brings back to sector 0, the same
	// color as hue 0.
	const FLinearColor ColorHSV(static_cast<float>(H) * 360.0f / 255.0f, static_cast<float>(S) / 255.0f, static_cast<float>(V) / 255.0f);
	return ColorHSV.HSVToLinearRGB();
}
