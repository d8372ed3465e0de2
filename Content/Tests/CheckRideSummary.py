#!/usr/bin/env python3
"""CheckRideSummary.py <KESTO> <project folder>

Replays the sample ride with KESTO and checks its JSON summary against the same ride
computed here, independently, in double precision from the published definitions:
power from heart rate when the power is 0, speed from the cycling physics on the ride's
grade, distance, energy, normalized power, IF, TSS, elevation and the best averages.
Then checks that a malformed ride names its line and column, exits non-zero and writes
no summary, and that bad replay options are usage errors.
"""
import csv
import datetime
import json
import math
import os
import subprocess
import sys
import tempfile

kesto, project = sys.argv[1], sys.argv[2]
ride = os.path.join(project, "Content", "Rides", "SampleRide.csv")
FTP, MAX_HR, WEIGHT, BIRTH_YEAR = 260, 185, 72.0, 1988
failures = []


def check(name, ours, expected, rel=1e-3, absolute=1e-6):
    if not math.isclose(ours, expected, rel_tol=rel, abs_tol=absolute):
        failures.append(f"{name}: KESTO {ours}, expected {expected}")


def speed_for_power(power, grade):
    # Rider plus 7.711 kg of bicycle; rolling coefficient 0.005; drag 0.38619313 x 0.509 m^2;
    # 98 % drive train. The positive root by bisection in double precision.
    theta = math.atan(grade / 100.0)
    weight = (WEIGHT + 7.711) * 9.8067
    force = weight * math.sin(theta) + weight * math.cos(theta) * 0.005

    def needed(v):
        return (force + 0.509 * 0.38619313 * v * v) * v / 0.98

    lo, hi = -1000.0, 1000.0
    for _ in range(200):
        mid = (lo + hi) / 2
        if needed(mid) > power:
            hi = mid
        else:
            lo = mid
    return (lo + hi) / 2


def power_from_heart_rate(hr):
    ratio = min(hr / MAX_HR, 1.0)
    factor = (ratio - 0.85) * 10 + 1 if ratio >= 0.85 else max(ratio - 0.25, 0.0) * 1.667
    return math.floor(FTP * factor)


with open(ride, newline="") as f:
    rows = list(csv.DictReader(f))
by_second = {}
for row in rows:
    by_second[int(float(row["seconds"]))] = row
first, last = min(by_second), max(by_second)

powers, hrs, cadences, speeds = [], [], [], []
kcal = gain = loss = 0.0
age = datetime.date.today().year - BIRTH_YEAR
current = None
for second in range(first, last + 1):
    current = by_second.get(second, current)  # a second without a sample holds the last one
    power, cadence, hr = int(current["power"]), int(current["cadence"]), int(current["heart_rate"])
    grade = float(current["grade_percent"])
    if power == 0 and hr > 0:
        power = power_from_heart_rate(hr)
    if cadence > 0:
        cadences.append(cadence)
    if hr > 0:
        hrs.append(hr)
    speed = speed_for_power(power, grade) * 3.6 if power >= 1 else cadence * 0.10298607 * 3.6
    speeds.append(speed)
    if power > 0:
        powers.append(power)
        kcal += power / 1000.0
    elif hr > 0:  # Keytel et al. (2005), men, kJ per minute to kcal per second; never below 0
        kcal += max((-55.0969 + 0.6309 * hr + 0.1988 * WEIGHT + 0.2017 * age) / 4.184 / 60.0, 0.0)
    else:
        kcal += 750.0 / 3600.0
    change = speed / 3.6 * grade / 100.0
    if grade > 0:
        gain += change
    elif grade < 0:
        loss += change

windows = [sum(powers[i:i + 30]) / 30.0 for i in range(len(powers) - 29)]
np_ = (sum(w ** 4 for w in windows) / len(windows)) ** 0.25
intensity = np_ / FTP
tss = len(powers) * np_ * intensity / (FTP * 3600.0) * 100.0


def best_average(seconds):
    if len(powers) < seconds:
        return 0
    best = max(sum(powers[i:i + seconds]) for i in range(len(powers) - seconds + 1))
    return best // seconds


with tempfile.TemporaryDirectory() as work:
    summary_path = os.path.join(work, "summary.json")
    run = subprocess.run([kesto, "--ride", ride, "--project", project, "--summary", summary_path, "--ftp", str(FTP), "--max-hr",
                          str(MAX_HR), "--weight", str(WEIGHT), "--gender", "Male", "--birth-date", f"{BIRTH_YEAR}-07-01", "-benchmark"],
                         capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        sys.exit(f"KESTO exited with {run.returncode}: {run.stderr}")
    for text in ("Ride summary (Cycling)", "Summary written to", "Ticks: 3"):
        if text not in run.stdout:
            failures.append(f"standard output lacks {text!r}")
    with open(summary_path, encoding="utf-8") as f:
        s = json.load(f)
    # The power chart lies beside the summary.
    chart_path = os.path.join(work, "summaryPower.png")
    if not os.path.exists(chart_path):
        failures.append("no power chart beside the summary")
    else:
        with open(chart_path, "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                failures.append("the power chart is not a PNG")

    if s["durationSeconds"] != last - first + 1:
        failures.append(f"duration {s['durationSeconds']}, expected {last - first + 1}")
    check("distanceKm", s["distanceKm"], sum(speeds) / 3600.0)
    check("averageSpeedKmh", s["averageSpeedKmh"], sum(speeds) / len(speeds))
    check("maxSpeedKmh", s["maxSpeedKmh"], max(speeds), rel=1e-4)
    check("averageWatt", s["averageWatt"], sum(powers) / len(powers), rel=1e-5)
    check("maxWatt", s["maxWatt"], max(powers), rel=0)
    check("np", s["np"], np_, rel=1e-4)
    check("if", s["if"], intensity, rel=1e-4)
    check("tss", s["tss"], tss, rel=1e-4)
    check("averageHeartRate", s["averageHeartRate"], sum(hrs) / len(hrs), rel=1e-5)
    check("maxHeartRate", s["maxHeartRate"], max(hrs), rel=0)
    check("averageCadence", s["averageCadence"], sum(cadences) / len(cadences), rel=1e-5)
    check("kcal", s["kcal"], kcal, rel=1e-4)
    check("elevationGainMeters", s["elevationGainMeters"], gain)
    check("elevationLossMeters", s["elevationLossMeters"], loss)
    for name, seconds in (("5s", 5), ("1min", 60), ("5min", 300), ("20min", 1200), ("60min", 3600)):
        # Truncated means; the float product may land one below an exact integer.
        ours, expected = s["bestAverageWatts"][name], best_average(seconds)
        if ours not in (expected, expected - 1):
            failures.append(f"best {name}: KESTO {ours}, expected {expected}")
    if any(s["bestTimesSeconds"].values()):
        failures.append(f"a ride has no running best times: {s['bestTimesSeconds']}")

    # A malformed ride: the line and column, a non-zero exit, no summary written.
    bad = os.path.join(work, "bad.csv")
    with open(bad, "w") as f:
        f.write("secs,watts,hr\n0,200,140\n1,2x0,141\n")
    bad_summary = os.path.join(work, "bad.json")
    run = subprocess.run([kesto, "--ride", bad, "--project", project, "--summary", bad_summary], capture_output=True, text=True, timeout=120)
    if run.returncode == 0 or f"{bad}:3:2: not a number: '2x0'" not in run.stderr:
        failures.append(f"malformed ride: exit {run.returncode}, {run.stderr!r}")
    if os.path.exists(bad_summary):
        failures.append("malformed ride: a summary was written")

    # The replay's options are checked with the program's own: usage and exit 2.
    for args, text in ((["--ftp", "abc"], "FTP needs a whole number"), (["--scene", "Nope"], "no scene 'Nope' (scenes: "),
                       (["--ride"], "--ride needs FILE"), (["--activity", "Rowing"], "Activity is Cycling or Running")):
        run = subprocess.run([kesto, "--project", project] + args, capture_output=True, text=True, timeout=120)
        if run.returncode != 2 or text not in run.stderr or "usage: KESTO" not in run.stderr:
            failures.append(f"{args}: exit {run.returncode}, {run.stderr[:200]!r}")

for failure in failures:
    print("FAIL:", failure)
print("ride summary checked" if not failures else f"{len(failures)} differences")
sys.exit(1 if failures else 0)
