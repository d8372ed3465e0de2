/*
 * Replays several recorded rides against each other, second by second, and gathers standings, team
 * figures and event lines. For each second ReplayRace feeds the samples to the riders' live-values
 * handlers, ranks the handlers by distance, updates the teams and lets the event manager check the
 * lap and leader rules, whose events the race log turns into text. The rules, the log and the
 * compliance predicate find the running race through GRace, and time comes from a clock installed
 * as the global source, so races must not overlap. FormatRaceSummary and RaceSummaryToJson render
 * the finished summary.
 */
#include "RaceReplay.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "CPP_LiveValuesHandler.h"
#include "CompetitionEventHandler.h"
#include "CompetitionEventManager.h"
#include "ContentScene.h"
#include "Misc/Clock.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonWriter.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"
#include "UObject/UObjectGlobals.h"
#include "ZephyrunNames.h"

namespace
{
	using H = UCPP_LiveValuesHandler;

	// A member's mean power must reach this share of the FTP for the member to count
	// as compliant.
	constexpr float ComplianceShareOfFtp = 0.6f;

	// What the race's content reads while a race runs (one at a time, game thread).
	struct FRaceContext
	{
		// Counts from 1 while the events are checked, since the replay loop stores its index plus
		// one.
		int32 Second = 0;
		float ComplianceWatts = 0.f;
		// Borrowed: points at the event list of ReplayRace's local result, so it must not be used
		// after that function ends.
		TArray<FString>* Log = nullptr;
		// Per rule object: the lap each bike was last seen on, and the leader.
		std::map<const UObject*, std::map<int32, int32>> LapsSeen;
		// A new entry starts at 0, which no bike has, as bike numbers begin at 1. The first leader
		// therefore counts as a change too.
		std::map<const UObject*, int32> Leader;
	};
	// Null while no race runs; the content functions below test for that before they read it.
	FRaceContext* GRace = nullptr;

	// The race's own clock: one second per replayed second, so laps are timed in race time.
	class FRaceClock : public IClockSource
	{
	public:
		explicit FRaceClock(int64 InStartUtcTicks) : StartUtcTicks(InStartUtcTicks) {}
		// Race time is added to the real start time, so a time stamp still looks like an ordinary
		// date.
		int64 GetUtcTicks() const override { return StartUtcTicks + Seconds * ETimespan::TicksPerSecond; }
		int64 GetLocalOffsetTicks(int64) const override { return 0; }
		// Uses the same counter as the UTC time, so durations come out equal whichever of the two
		// is used to measure them.
		double GetMonotonicSeconds() const override { return static_cast<double>(Seconds); }
		// Advanced by the replay loop; the clock never moves by itself.
		int64 Seconds = 0;

	private:
		int64 StartUtcTicks;
	};

	FText Text(const FString& S) { return FText::FromString(S); }

	// Puts the rider's name, in the rider's colour, between two white texts. Counter, type and
	// priority are left to the calling rule.
	FCompetitionEvent MemberEvent(const FCPP_CompetitionGameMember& Member, const TCHAR* Tag, const FString& Before, const FString& After)
	{
		FCompetitionEvent Event;
		Event.EventTag = Tag;
		Event.BikeNumber = Member.BikeNumber;
		Event.EventMessage.TextWhite1 = Text(Before);
		Event.EventMessage.TextColored1 = Text(Member.UserName);
		Event.EventMessage.TextColored1_Color = FSlateColor(Member.UserColor);
		Event.EventMessage.TextWhite2 = Text(After);
		return Event;
	}

	// The rules of the race, the log that listens to them and the compliance predicate.
	FRegisterContentClasses GRaceClasses([] {
		// Package and class names together form the paths that ReplayRace loads, such as
		// "/Game/Race.LapRule"; change both sides together.
		UPackage* Package = CreatePackage(TEXT("/Game/Race"));

		// A rider begins a new lap: one event per rider, counting the laps completed.
		UClass* LapRule = UClass::CreateRuntimeClass(FName("LapRule"), UCompetitionEventHandler::StaticClass(), Package);
		ImplementEvent(LapRule, NAME_CompetitionEventHandler_CheckCondition,
			[](UObject* Self, bool& FireEvents, UCompetitionEventManager* Manager) -> TArray<FCompetitionEvent>
			{
				TArray<FCompetitionEvent> Events;
				if (GRace == nullptr || Manager == nullptr)
				{
					return Events;
				}
				// Keyed by the rule object, so two lap rules would not use up each other's laps.
				std::map<int32, int32>& Seen = GRace->LapsSeen[Self];
				for (const auto& [UserID, Member] : Manager->CompetitionGameMembers)
				{
					const int32 Lap = Member.LiveValues ? RaiseEventWithResult<int32>(Member.LiveValues, FName("GetCurrentLap")) : 0;
					int32& Last = Seen[Member.BikeNumber];
					// A bike seen for the first time has Last at 0 and is just recorded. Readings
					// of 1, 1 and 2 give one event, at the third, for completed lap 1; a jump from
					// 1 to 3 also gives one event, for lap 2.
					if (Lap > Last && Last > 0)
					{
						FCompetitionEvent Event = MemberEvent(Member, TEXT("lap"), TEXT(""), FString::Printf(TEXT(" completes lap %d"), Lap - 1));
						Event.EventCounter = Lap - 1;
						Events.Add(Event);
					}
					// Keeps the highest lap, so a reading that drops and rises again does not
					// announce the same lap twice.
					Last = std::max(Last, Lap);
				}
				FireEvents = !Events.IsEmpty();
				return Events;
			});

		// The lead changes hands: the new leader is highlighted.
		UClass* LeaderRule = UClass::CreateRuntimeClass(FName("LeaderRule"), UCompetitionEventHandler::StaticClass(), Package);
		ImplementEvent(LeaderRule, NAME_CompetitionEventHandler_CheckCondition,
			[](UObject* Self, bool& FireEvents, UCompetitionEventManager* Manager) -> TArray<FCompetitionEvent>
			{
				TArray<FCompetitionEvent> Events;
				if (GRace == nullptr || Manager == nullptr)
				{
					return Events;
				}
				for (const auto& [UserID, Member] : Manager->CompetitionGameMembers)
				{
					// Somebody holds rank 1 even before anyone has moved, because ties go to the
					// lower bike number; asking for a target value above zero keeps that from
					// being announced as a lead.
					if (Member.LiveValues && RaiseEventWithResult<int32>(Member.LiveValues, FName("GetRank")) == 1 &&
						RaiseEventWithResult<float>(Member.LiveValues, FName("GetTargetValue")) > 0.f)
					{
						int32& Leader = GRace->Leader[Self];
						// The rule runs once a second, so comparing with the stored bike limits
						// the event to real changes of leader.
						if (Leader != Member.BikeNumber)
						{
							Leader = Member.BikeNumber;
							FCompetitionEvent Event = MemberEvent(Member, TEXT("lead"), TEXT(""), TEXT(" takes the lead"));
							Event.EventType = ECompetitionEventType::HighlightMember;
							Event.Priority = 1;
							Events.Add(Event);
						}
					}
				}
				FireEvents = !Events.IsEmpty();
				return Events;
			});

		UClass* RaceLog = UClass::CreateRuntimeClass(FName("RaceLog"), UObject::StaticClass(), Package);
		AddScriptFunction(RaceLog, FName("OnCompetitionEvent"), FUNC_BlueprintCallable, {"CompetitionEvent"},
			[](UObject*, const FCompetitionEvent& Event)
			{
				if (GRace != nullptr && GRace->Log != nullptr)
				{
					const FCompetitionEventMessage& M = Event.EventMessage;
					// At second 75 a lap event of bike 2 reads "1:15 lap: #2 Ann completes lap 1";
					// the space after the name comes from the rule's own text.
					GRace->Log->Add(FString::Printf(TEXT("%d:%02d %s: #%d %s%s%s"), GRace->Second / 60, GRace->Second % 60, *Event.EventTag,
						Event.BikeNumber, *M.TextWhite1.ToString(), *M.TextColored1.ToString(), *M.TextWhite2.ToString()));
				}
			});

		UClass* Compliance = UClass::CreateRuntimeClass(FName("PowerCompliance"), UObject::StaticClass(), Package);
		// Reaching the threshold exactly counts as compliant. Without a running race there is no
		// threshold, and the answer is false.
		AddScriptFunction(Compliance, FName("IsCompliant"), FUNC_BlueprintCallable, {"Member"},
			[](UObject*, H* Member) -> bool
			{ return GRace != nullptr && Member != nullptr && Member->GetAverageWatt() >= GRace->ComplianceWatts; });
	});

	// Returns null when the class cannot be found; ReplayRace checks its whole set of objects at
	// once.
	UObject* MakeContent(const TCHAR* Path)
	{
		UClass* Class = StaticLoadClass(UObject::StaticClass(), nullptr, Path);
		return Class ? NewObject<UObject>(GetTransientPackage(), Class) : nullptr;
	}

	const FLinearColor RiderColors[] = {FLinearColor(1.f, 0.2f, 0.2f), FLinearColor(0.2f, 0.6f, 1.f), FLinearColor(0.2f, 0.9f, 0.3f),
		FLinearColor(1.f, 0.8f, 0.1f)};
}

bool ReplayRace(const TArray<FRaceRider>& Riders, const FRiderProfile& Profile, float LapKm, FRaceSummary& Summary, FString& Error)
{
	// Has to come before the MakeContent calls, which look up classes that the registered code
	// creates.
	FContentClasses::MakeAll();
	if (Riders.Num() < 2)
	{
		Error = TEXT("a race needs at least two rides");
		return false;
	}
	// Written as a negated comparison so that NaN, for which any comparison is false, is turned
	// down as well.
	if (!(LapKm > 0.f) || LapKm > 1000.f)
	{
		Error = FString::Printf(TEXT("the lap length must be above 0 and at most 1000 km, not %s"), *FString::SanitizeFloat(LapKm));
		return false;
	}
	// The set-up below reads the first and last sample of each ride, which an empty list does not
	// have.
	for (const FRaceRider& Rider : Riders)
	{
		if (Rider.Ride.Samples.IsEmpty())
		{
			Error = FString::Printf(TEXT("the ride of %s has no samples"), *Rider.Name);
			return false;
		}
	}
	UObject* Replay = MakeContent(TEXT("/Game/Replay.RideReplay"));
	UObject* LapRule = MakeContent(TEXT("/Game/Race.LapRule"));
	UObject* LeaderRule = MakeContent(TEXT("/Game/Race.LeaderRule"));
	UObject* Log = MakeContent(TEXT("/Game/Race.RaceLog"));
	UObject* Compliance = MakeContent(TEXT("/Game/Race.PowerCompliance"));
	TArray<UObject*> Made = {Replay, LapRule, LeaderRule, Log, Compliance};
	// Captures the list by reference, so the manager and the handlers added later are released
	// too. It skips nulls because it also runs when a class was missing.
	auto Release = [&Made]
	{
		for (UObject* Object : Made)
		{
			if (Object != nullptr)
			{
				Object->MarkAsGarbage();
			}
		}
	};
	if (Made.Contains(nullptr))
	{
		Release();
		Error = TEXT("the race's content classes are missing");
		return false;
	}

	// Filled locally and moved to Summary at the end, so a failed replay leaves the caller's
	// summary untouched.
	FRaceSummary Result;
	Result.LapKm = LapKm;
	FRaceContext Context;
	// An FTP of 250 W gives a threshold of about 150 W.
	Context.ComplianceWatts = ComplianceShareOfFtp * static_cast<float>(Profile.FTP);
	Context.Log = &Result.Events;
	GRace = &Context;
	// The previous source is remembered for the end of the function, and the start time is read
	// from it before the race clock takes over.
	const IClockSource* PreviousClock = &FClock::Get();
	FRaceClock RaceClock(FClock::UtcNow().GetTicks());
	FClock::SetSource(&RaceClock);

	UCompetitionEventManager* Manager = NewObject<UCompetitionEventManager>();
	Made.Add(Manager);
	for (UObject* Rule : {LapRule, LeaderRule})
	{
		// The cast holds because both rule classes were created with UCompetitionEventHandler as
		// their parent.
		UCompetitionEventHandler* Handler = static_cast<UCompetitionEventHandler*>(Rule);
		Handler->SetWorldContext(Manager);
		Handler->CompetitionEventManager = Manager;
		Manager->AddEventHandler(Handler);
	}
	FCompetitionEventDelegate Listener;
	// Bound by name: this must match the function added to the RaceLog class.
	Listener.BindUFunction(Log, FName("OnCompetitionEvent"));
	Manager->BindOnCompetitionEvent(Listener);

	struct FRacer
	{
		const FRaceRider* Rider;
		H* Handler;
		int32 BikeNumber;
		// The whole second of the ride's first sample. Subtracting it lets rides with different
		// start offsets begin together.
		int64 First;
		// Counts both end seconds: samples from 10.4 to 12.9 span seconds 10, 11 and 12, so 3.
		int32 Duration;
		// Index of the sample in use; it only moves forward, so a ride is walked once over the
		// whole race.
		int32 Next = 0;
		float Points = 0.f;
	};
	TArray<FRacer> Racers;
	// Ordered by team number, which is also the order of the teams in the summary.
	std::map<int32, TArray<H*>> TeamMembers;
	std::map<int32, H*> TeamHandlers;
	int32 RaceSeconds = 0;
	for (int32 Index = 0; Index < Riders.Num(); ++Index)
	{
		const FRaceRider& Rider = Riders[Index];
		H* Handler = NewObject<H>();
		Made.Add(Handler);
		// The riders and teams share the one profile, so differences between riders come from
		// their rides alone.
		Handler->Initialize(Profile.Gender, Profile.BirthDate, Profile.WeightGrams, true);
		const int64 First = static_cast<int64>(std::floor(Rider.Ride.Samples[0].Seconds));
		const int32 Duration = static_cast<int32>(static_cast<int64>(std::floor(Rider.Ride.Samples.Last().Seconds)) - First + 1);
		Racers.Add({&Rider, Handler, Index + 1, First, Duration});
		// The race lasts as long as its longest ride.
		RaceSeconds = std::max(RaceSeconds, Duration);
		FCPP_CompetitionGameMember Member;
		Member.UserID = Index + 1;
		Member.TeamID = Rider.TeamID;
		Member.UserName = Rider.Name;
		Member.BikeNumber = Index + 1;
		// Colours repeat after the fourth rider: index 4 takes the first one again.
		Member.UserColor = RiderColors[Index % UE_ARRAY_COUNT(RiderColors)];
		Member.LiveValues = Handler;
		Manager->AddMember(Member);
		// Team 0 means no team; such riders get no team handler and no team result.
		if (Rider.TeamID != 0)
		{
			TeamMembers[Rider.TeamID].Add(Handler);
			if (!TeamHandlers.count(Rider.TeamID))
			{
				H* Team = NewObject<H>();
				Made.Add(Team);
				Team->Initialize(Profile.Gender, Profile.BirthDate, Profile.WeightGrams, true);
				TeamHandlers[Rider.TeamID] = Team;
			}
		}
	}

	bool bOk = true;
	TArray<FRacer*> Order;
	for (FRacer& Racer : Racers)
	{
		// Pointers are taken once Racers is complete, because adding to it could move its
		// elements.
		Order.Add(&Racer);
	}
	for (int32 Second = 0; bOk && Second < RaceSeconds; ++Second)
	{
		Context.Second = Second + 1;
		for (FRacer& Racer : Racers)
		{
			// A rider whose ride is over gets no more samples but stays in the ranking below and
			// goes on earning points.
			if (Second >= Racer.Duration)
			{
				continue;
			}
			const TArray<FRideSample>& Samples = Racer.Rider->Ride.Samples;
			const double At = static_cast<double>(Racer.First + Second);
			// Stops at the last sample whose whole second is not after the current one. With
			// samples at 0, 1 and 5, seconds 2 to 4 reuse the sample of second 1; of several
			// samples within one second the last is used.
			while (Racer.Next + 1 < Samples.Num() && std::floor(Samples[Racer.Next + 1].Seconds) <= At)
			{
				++Racer.Next;
			}
			const FRideSample& Sample = Samples[Racer.Next];
			// After one failed call the test of bOk skips the remaining calls, and the outer loop
			// ends after this second.
			bOk = bOk && RaiseEvent(Replay, FName("ReplaySecond"), static_cast<UObject*>(Racer.Handler), Sample.Cadence, Sample.HeartRate,
							 Sample.Power, Sample.SpeedKmh, Sample.GradePercent, Profile.FTP, Profile.MaxHR, Profile.ThresholdPace,
							 Profile.Activity);
		}
		// Moved on before the laps are updated, so a lap finished in this second is timed at its
		// end.
		RaceClock.Seconds = Second + 1;
		std::stable_sort(Order.begin(), Order.end(), [](const FRacer* A, const FRacer* B) {
			const float DA = A->Handler->GetTotalDistanceKm();
			const float DB = B->Handler->GetTotalDistanceKm();
			// The bike number settles equal distances, so the order does not depend on the second
			// before.
			return DA != DB ? DA > DB : A->BikeNumber < B->BikeNumber;
		});
		for (int32 Place = 0; Place < Order.Num(); ++Place)
		{
			FRacer& Racer = *Order[Place];
			// Points add up every second: among 4 riders the first gains 3 and the last 0, so ten
			// seconds in front are worth 30.
			Racer.Points += static_cast<float>(Order.Num() - 1 - Place);
			const float Distance = Racer.Handler->GetTotalDistanceKm();
			// Laps count from 1: 4.2 km on a 2 km lap is lap 3, with two completed.
			const int32 Lap = static_cast<int32>(std::floor(Distance / LapKm)) + 1;
			RaiseEvent(Racer.Handler, FName("UpdateLiveCompetitionValues"), Place + 1, Distance, Racer.Handler->GetAverageWatt(), Racer.Points,
				Lap);
		}
		// Follows the riders' update, since a team's values are worked out from its members'
		// handlers.
		for (const auto& [TeamID, Members] : TeamMembers)
		{
			RaiseEvent(TeamHandlers[TeamID], FName("UpdateValuesForTeam"), Members);
		}
		// Comes last so that the rules see this second's ranks and laps.
		Manager->CheckEvents();
	}

	if (bOk)
	{
		Result.DurationSeconds = RaceSeconds;
		// Order still holds the last second's sorting, so the riders are listed by final place.
		for (const FRacer* Racer : Order)
		{
			FRaceRiderResult R;
			R.Name = Racer->Rider->Name;
			R.BikeNumber = Racer->BikeNumber;
			R.TeamID = Racer->Rider->TeamID;
			R.Rank = Racer->Handler->GetRank();
			R.Points = Racer->Handler->GetTargetPoints();
			R.Laps = Racer->Handler->GetCurrentLap();
			const float Best = Racer->Handler->GetBestLapTime();
			// A value of 1e8 ms or more, over 27 hours, is taken as no lap time and stored as 0,
			// which the text summary shows as "-".
			R.BestLapMs = Best < 1e8f ? Best : 0.f;
			R.DistanceKm = Racer->Handler->GetTotalDistanceKm();
			R.AverageWatt = Racer->Handler->GetAverageWatt();
			R.NP = Racer->Handler->GetNP();
			R.DurationSeconds = Racer->Duration;
			Result.Riders.Add(R);
		}
		FIsTeamMemberCompliant Predicate;
		Predicate.BindUFunction(Compliance, FName("IsCompliant"));
		for (const auto& [TeamID, Members] : TeamMembers)
		{
			const H* Team = TeamHandlers[TeamID];
			FRaceTeamResult T;
			T.TeamID = TeamID;
			T.Members = Members.Num();
			// The predicate reads its threshold through GRace, so this has to happen before GRace
			// is cleared.
			T.CompliantMembers = RaiseEventWithResult<int32>(TeamHandlers[TeamID], FName("GetNumberofCompliantTeamMembers"), Members, Predicate);
			T.AverageWatt = Team->GetAverageWatt();
			T.NP = Team->GetNP();
			T.AverageHR = Team->GetAverageHR();
			T.DistanceKm = Team->GetTotalDistanceKm();
			Result.Teams.Add(T);
		}
		Summary = MoveTemp(Result);
	}
	else
	{
		Error = TEXT("the race could not call the live-values handler");
	}
	// The clock source and GRace both point at locals of this function, so they are reset before
	// it returns, after a failure as well.
	FClock::SetSource(PreviousClock);
	GRace = nullptr;
	Release();
	return bOk;
}

namespace
{
	FString LapClock(float Milliseconds)
	{
		if (Milliseconds <= 0.f)
		{
			return TEXT("-");
		}
		// Rounds before splitting, so 59,600 ms becomes "1:00" and not "0:60".
		const int32 Seconds = static_cast<int32>(std::lround(Milliseconds / 1000.f));
		return FString::Printf(TEXT("%d:%02d"), Seconds / 60, Seconds % 60);
	}
}

// Durations are shown in minutes without hours: 3,725 seconds print as 62:05.
FString FormatRaceSummary(const FRaceSummary& S)
{
	FString Text = FString::Printf(TEXT("Race summary (%d riders, laps of %s km, %d:%02d)\n"), S.Riders.Num(), *FString::SanitizeFloat(S.LapKm),
		S.DurationSeconds / 60, S.DurationSeconds % 60);
	Text += TEXT("  Rank Bike Team Rider                 Points  Laps  Best lap  Distance   Avg W     NP\n");
	for (const FRaceRiderResult& R : S.Riders)
	{
		// The widths follow the heading line above, so change them together. The string made by
		// FromInt lives until the end of this statement, long enough for Printf to read it.
		Text += FString::Printf(TEXT("  %4d %4d %4s %-20s %7.0f %5d %9s %7.2f km %7.1f %6.1f\n"), R.Rank, R.BikeNumber,
			R.TeamID ? *FString::FromInt(R.TeamID) : TEXT("-"), *R.Name, R.Points, R.Laps, *LapClock(R.BestLapMs), R.DistanceKm, R.AverageWatt,
			R.NP);
	}
	for (const FRaceTeamResult& T : S.Teams)
	{
		Text += FString::Printf(TEXT("  Team %d: %d riders, %d compliant, avg %.1f W, NP %.1f W, avg HR %.1f bpm, %.2f km\n"), T.TeamID,
			T.Members, T.CompliantMembers, T.AverageWatt, T.NP, T.AverageHR, T.DistanceKm);
	}
	if (!S.Events.IsEmpty())
	{
		Text += TEXT("  Events:\n");
		for (const FString& Event : S.Events)
		{
			Text += TEXT("    ") + Event + TEXT("\n");
		}
	}
	return Text;
}

FString RaceSummaryToJson(const FRaceSummary& S)
{
	FString Json;
	// The writer appends to Json through the pointer, so Json has to outlive it.
	const TSharedRef<TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::Create(&Json);
	Writer->WriteObjectStart();
	Writer->WriteValue(TEXT("lapKm"), S.LapKm);
	Writer->WriteValue(TEXT("durationSeconds"), S.DurationSeconds);
	Writer->WriteArrayStart(TEXT("riders"));
	for (const FRaceRiderResult& R : S.Riders)
	{
		Writer->WriteObjectStart();
		Writer->WriteValue(TEXT("name"), R.Name);
		Writer->WriteValue(TEXT("bike"), R.BikeNumber);
		// Written as the plain number: riders without a team appear as 0, where the text table has
		// "-". The same goes for a missing best lap.
		Writer->WriteValue(TEXT("team"), R.TeamID);
		Writer->WriteValue(TEXT("rank"), R.Rank);
		Writer->WriteValue(TEXT("points"), R.Points);
		Writer->WriteValue(TEXT("laps"), R.Laps);
		Writer->WriteValue(TEXT("bestLapMs"), R.BestLapMs);
		Writer->WriteValue(TEXT("distanceKm"), R.DistanceKm);
		Writer->WriteValue(TEXT("averageWatt"), R.AverageWatt);
		Writer->WriteValue(TEXT("np"), R.NP);
		Writer->WriteValue(TEXT("durationSeconds"), R.DurationSeconds);
		Writer->WriteObjectEnd();
	}
	Writer->WriteArrayEnd();
	Writer->WriteArrayStart(TEXT("teams"));
	for (const FRaceTeamResult& T : S.Teams)
	{
		Writer->WriteObjectStart();
		Writer->WriteValue(TEXT("team"), T.TeamID);
		Writer->WriteValue(TEXT("members"), T.Members);
		Writer->WriteValue(TEXT("compliantMembers"), T.CompliantMembers);
		Writer->WriteValue(TEXT("averageWatt"), T.AverageWatt);
		Writer->WriteValue(TEXT("np"), T.NP);
		Writer->WriteValue(TEXT("averageHeartRate"), T.AverageHR);
		Writer->WriteValue(TEXT("distanceKm"), T.DistanceKm);
		Writer->WriteObjectEnd();
	}
	Writer->WriteArrayEnd();
	Writer->WriteArrayStart(TEXT("events"));
	for (const FString& Event : S.Events)
	{
		// Array elements carry no name, unlike the fields above.
		Writer->WriteValue(Event);
	}
	Writer->WriteArrayEnd();
	Writer->WriteObjectEnd();
	Writer->Close();
	return Json;
}
