// libFuzzer entry for the ride reader: any bytes either read as a ride whose samples keep
// the reader's promises, or fail with a position inside the text.

#include <cstdlib>

#include "RideCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8* Data, size_t Size)
{
	FRideCsv Ride;
	FRideCsvError Error;
	if (!ReadRideCsv(Data, static_cast<int64>(Size), Ride, Error))
	{
		if (Error.Line < 0 || Error.Column < 0 || Error.Message.IsEmpty() || static_cast<size_t>(Error.Line) > Size + 1)
		{
			std::abort();
		}
		return 0;
	}
	double Previous = 0.0;
	for (const FRideSample& Sample : Ride.Samples)
	{
		if (!(Sample.Seconds >= Previous && Sample.Seconds <= MaxRideSeconds) || Sample.Power < 0 || Sample.Cadence < 0 ||
			Sample.HeartRate < 0 || !(Sample.SpeedKmh >= 0.f))
		{
			std::abort();
		}
		Previous = Sample.Seconds;
	}
	return 0;
}
