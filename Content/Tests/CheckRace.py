#!/usr/bin/env python3
"""CheckRace.py <KESTO> <project folder>

Races the sample ride against a weaker copy of it and checks the race summary against
what can be known without the race: each rider's distance is the one the plain ride
replay reports for the same ride, the laps follow from the distance, the points of all
riders add up to what the places hand out each second, every completed lap has its
event, and a team of one has its rider's values. Then checks the race's errors.
"""
import csv
import json
import math
import os
import subprocess
import sys
import tempfile

kesto, project = sys.argv[1], sys.argv[2]
sample = os.path.join(project, "Content", "Rides", "SampleRide.csv")
failures = []


def close(name, ours, expected, rel=1e-6):
    if not math.isclose(ours, expected, rel_tol=rel, abs_tol=1e-9):
        failures.append(f"{name}: KESTO {ours}, expected {expected}")


def run(args):
    return subprocess.run([kesto, "--project", project] + args, capture_output=True, text=True, timeout=120)


def ride_distance(path, work):
    summary = os.path.join(work, os.path.basename(path) + ".json")
    done = run(["--ride", path, "--summary", summary])
    if done.returncode != 0:
        failures.append(f"replay of {path}: exit {done.returncode}: {done.stderr[:200]!r}")
        return 0.0
    with open(summary) as f:
        return json.load(f)["distanceKm"]


with tempfile.TemporaryDirectory() as work:
    weaker = os.path.join(work, "Weaker.csv")
    with open(sample) as source, open(weaker, "w", newline="") as target:
        rows = list(csv.DictReader(source))
        writer = csv.DictWriter(target, fieldnames=list(rows[0].keys()))
        writer.writeheader()
        for row in rows:
            row["power"] = str(int(row["power"]) * 4 // 5)
            writer.writerow(row)
    seconds = math.floor(float(rows[-1]["seconds"])) - math.floor(float(rows[0]["seconds"])) + 1
    lap_km = 2.0

    race_json = os.path.join(work, "race.json")
    done = run(["--race", sample, "--race", weaker, "--teams", "2", "--lap-km", str(lap_km), "--race-summary", race_json])
    if done.returncode != 0:
        print(f"FAIL: the race: exit {done.returncode}: {done.stderr}")
        sys.exit(1)
    with open(race_json) as f:
        race = json.load(f)
    if "Race summary (2 riders" not in done.stdout:
        failures.append(f"no race summary printed: {done.stdout[:200]!r}")

    riders = {r["name"]: r for r in race["riders"]}
    expected_km = {"SampleRide": ride_distance(sample, work), "Weaker": ride_distance(weaker, work)}
    if sorted(riders) != sorted(expected_km):
        failures.append(f"riders: {sorted(riders)}")
    else:
        for name, km in expected_km.items():
            rider = riders[name]
            close(f"{name} distance", rider["distanceKm"], km)
            if rider["laps"] != math.floor(km / lap_km) + 1:
                failures.append(f"{name} laps: {rider['laps']} for {km} km")
            if rider["durationSeconds"] != seconds:
                failures.append(f"{name} duration: {rider['durationSeconds']}")
            if rider["laps"] > 1 and not 0 < rider["bestLapMs"] <= seconds * 1000:
                failures.append(f"{name} best lap: {rider['bestLapMs']}")
            laps_logged = sum(1 for e in race["events"] if " lap: " in e and f"#{rider['bike']} " in e)
            if laps_logged != rider["laps"] - 1:
                failures.append(f"{name}: {laps_logged} lap events for {rider['laps']} laps")
        # The stronger rider ends ahead; places hand out 1 point a second between them.
        if [r["name"] for r in race["riders"]] != ["SampleRide", "Weaker"] or [r["rank"] for r in race["riders"]] != [1, 2]:
            failures.append(f"ranking: {[(r['name'], r['rank']) for r in race['riders']]}")
        close("points", sum(r["points"] for r in race["riders"]), float(seconds))
        # Teams of one: the team's values are its rider's.
        teams = {t["team"]: t for t in race["teams"]}
        for rider in race["riders"]:
            team = teams.get(rider["team"])
            if team is None or team["members"] != 1:
                failures.append(f"team of {rider['name']}: {team}")
                continue
            close(f"team {rider['team']} distance", team["distanceKm"], rider["distanceKm"])
            close(f"team {rider['team']} power", team["averageWatt"], rider["averageWatt"])

    # Errors: a race of one, more teams than riders (exit 1); bad options (usage, exit 2).
    for args, code, text in ((["--race", sample], 1, "a race needs at least two rides"),
                             (["--race", sample, "--race", sample, "--teams", "3"], 1, "3 teams need at least as many rides"),
                             (["--race", os.path.join(work, "missing.csv"), "--race", sample], 1, "cannot read the ride"),
                             (["--teams", "x"], 2, "--teams needs a whole number"),
                             (["--lap-km", "0"], 2, "--lap-km needs a length above 0"),
                             (["--race"], 2, "--race needs FILE")):
        done = run(["--race-summary", os.path.join(work, "never.json")] + args)
        if done.returncode != code or text not in done.stderr:
            failures.append(f"{args}: exit {done.returncode}, {done.stderr[:200]!r}")
    if os.path.exists(os.path.join(work, "never.json")):
        failures.append("a failed race wrote a summary")

for failure in failures:
    print("FAIL:", failure)
print("race checked" if not failures else f"{len(failures)} differences")
sys.exit(1 if failures else 0)
