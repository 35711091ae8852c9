#!/usr/bin/env python3
"""Writes the sample weather-data documents of resources/sample-data.

Every date in them is epoch seconds counted from REFERENCE (2025-06-15 12:00:00 UTC, the test
environment's start date), so tests see fixed values; the sample data service moves every date
key listed in DATE_KEYS by (now - REFERENCE), in whole hours, to serve them as current, and dates
the daily forecasts, narratives and sun times again for each place's present local dates by the
rules below (DAY_STARTS, NIGHT_STARTS, DAY_PART_ENDS). Run it again after changing
it: the output is deterministic.
"""
import datetime
import json
import math
import os
import sys
import zoneinfo

REFERENCE = 1749988800
HOUR = 3600
DAY = 86400
QUARTER = 900
DATE_KEYS = ["date", "dateTime", "validDate", "rise", "set", "endTime", "startTime", "tTime", "reportTime"]

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "sample-data")

COMPASS = ["N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE", "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"]
SKIES = [(32, "Sunny"), (30, "Partly Cloudy"), (28, "Mostly Cloudy"), (26, "Cloudy"), (11, "Showers"),
         (4, "Thunderstorms"), (34, "Mostly Sunny"), (12, "Rain")]


def compass(degrees):
    return COMPASS[int((degrees % 360) / 22.5 + 0.5) % 16]


class Place:
    def __init__(self, key, name, city, state, zip_code, country, country_code, lat, lng, elevation, tz, zone,
                 base_temp, marine, dma, claritas):
        self.__dict__.update(locals())


def location(p):
    return {
        "class": "location",
        "type": 1,
        "key": p.key,
        "obsID": p.key[:4] + "OBS",
        "parentLoc": p.key[:4],
        "forecastID": p.key + "F",
        "name": p.name,
        "city": p.city,
        "state": p.state,
        "zip": p.zip_code,
        "country": p.country,
        "countryCode": p.country_code,
        "dma": p.dma,
        "rgn4": "SE" if p.country_code == "US" else "",
        "rgn9": "SOUTHEAST" if p.country_code == "US" else "",
        "cID": p.claritas,
        "lat": p.lat,
        "lng": p.lng,
        "elv": p.elevation,
        "tz": p.tz,
        "zoneInfo": p.zone,
        "isMarineSurf": "true" if p.marine else "false",
        "standardPhrase": "No rain for the next 6 hours",
        "bluntPhrase": "Dry for now",
    }


def local_time(p, day, hour, minute=0):
    """Epoch seconds of hour:minute on the day `day` days after the reference's date, both in the
    place's own zone, as a forecast service dates its days and day parts."""
    zone = zoneinfo.ZoneInfo(p.zone)
    today = datetime.datetime.fromtimestamp(REFERENCE, zone).date() + datetime.timedelta(days=day)
    return int(datetime.datetime(today.year, today.month, today.day, hour, minute, tzinfo=zone).timestamp())


def reference_hour(p):
    return datetime.datetime.fromtimestamp(REFERENCE, zoneinfo.ZoneInfo(p.zone)).hour


# The first hour of a forecast day and of its night part, in the place's zone.
DAY_STARTS = 7
NIGHT_STARTS = 19
# After this hour of the place's day the service sends the day's night part only.
DAY_PART_ENDS = 15


def temperature(p, t):
    hours = (t - REFERENCE) / HOUR
    return round(p.base_temp + 9 * math.sin((hours - 3) / 24 * 2 * math.pi) - hours / 40)


def sky(i):
    return SKIES[(i * 7 + i // 5) % len(SKIES)]


def observation(p, finegrid):
    icon, text = SKIES[1]
    return {
        "date": REFERENCE - 600,
        "obsName": p.city + (" Fine Grid" if finegrid else " Airport"),
        "key": p.key[:4] + "OBS",
        "kzIcon": icon,
        "text": text,
        "temp": temperature(p, REFERENCE),
        "feelsLike": temperature(p, REFERENCE) + 3,
        "pressure": 30.02 if finegrid else 30.01,
        "pressureDescription": "Rising",
        "wSpeed": 9,
        "wDir": 230,
        "wDirText": compass(230),
        "wGust": 17,
        "visibility": 10,
        "humid": 58,
        "dewPoint": 66,
        "tend": 1,
        "uv": 8,
        "uvText": "Very High",
    }


def hourly(p, count):
    out = []
    for i in range(count):
        t = REFERENCE + (i + 1) * HOUR
        icon, text = sky(i)
        direction = (200 + 7 * i) % 360
        out.append({
            "dateTime": t, "key": p.key, "icon": icon, "wDesc": text,
            "temp": temperature(p, t), "feelsLike": temperature(p, t) + 2, "dew": 64 - i % 5,
            "humid": 50 + (i * 3) % 40, "pop": (i * 13) % 90, "uv": max(0, 9 - abs(i % 24 - 2)),
            "wSpeed": 5 + i % 11, "wDir": direction, "wDirText": compass(direction),
        })
    return out


def finegrid(p, count):
    # A record every quarter-hour from the hour the hourly forecast starts, so every full hour of
    # the place's zone opens into its :15, :30 and :45.
    out = []
    for i in range(count):
        t = REFERENCE + HOUR + i * QUARTER
        icon, text = sky(i + 3)
        direction = (180 + 11 * i) % 360
        out.append({
            "validDate": t, "key": p.key, "icon": icon, "text": text,
            "temp": temperature(p, t), "feelsLike": temperature(p, t) + 1, "dew": 63 - i % 4,
            "severity": i % 3, "visibility": 10 - i % 4, "humid": 55 + (i * 5) % 35, "pop": (i * 17) % 100,
            "precipRate": round((i % 5) * 0.02, 2), "snowRate": 0.0, "uv": max(0, 8 - abs(i % 24 - 3)),
            "uvText": "Moderate", "wSpeed": 4 + i % 9, "wDir": direction, "wDirText": compass(direction),
        })
    return out


def day_part(i, night):
    icon, text = sky(i + (4 if night else 0))
    direction = (150 + 23 * i + (180 if night else 0)) % 360
    return {
        "icon": icon,
        "phrase": "Tonight: %s with a low near %d." % (text, 60 + i) if night else "%s early, then clearing." % text,
        "bluntPhrase": text, "humid": 60 + i, "pop": (i * 11) % 80, "uv": 0 if night else 7,
        "wSpeed": 6 + i % 7, "wDir": direction, "wDirText": compass(direction),
        "weatherCode": "%04d" % (1000 + icon), "precip_type": "rain", "snwAccumPhrase": "",
        "snwAccumPhraseTerse": "", "extQual": "" if i % 3 else "Heavy rain possible",
    }


def daily(p, count):
    out = []
    for i in range(count):
        t = local_time(p, i, DAY_STARTS)
        item = {"validDate": t, "key": p.key, "maxTemp": p.base_temp + 9 - i % 4, "minTemp": p.base_temp - 8 + i % 3,
                "day": day_part(i, False), "night": day_part(i, True)}
        if i % 2 == 0:
            item["precip_type"] = "rain"
        # Snow lines of the ten-day list: a night phrase that takes two lines, and a day with both.
        if i == 3:
            item["night"]["snwAccumPhrase"] = "Snow accumulations of 3 to 5 inches, locally more."
        if i == 5:
            item["day"]["snwAccumPhrase"] = "Around an inch of snow."
            item["night"]["snwAccumPhrase"] = "1 to 3 inches of snow."
        out.append(item)
    # Once the first day's part has passed, the service sends its night only.
    if reference_hour(p) >= DAY_PART_ENDS:
        del out[0]["day"]
    return out


def narratives(p, count):
    out = []
    for i in range(count):
        icon, text = sky(i)
        # Day parts open at the place's morning and evening; the first is the one under way, which
        # before the morning is the night begun the evening before.
        first_is_night = reference_hour(p) >= NIGHT_STARTS or reference_hour(p) < DAY_STARTS
        first_day = -1 if reference_hour(p) < DAY_STARTS else 0
        part = i + (1 if first_is_night else 0)
        out.append({"key": p.key, "validDate": local_time(p, first_day + part // 2, NIGHT_STARTS if part % 2 else DAY_STARTS),
                    "dayPart": ("Tonight" if i % 2 else "Today") if i < 2 else ("Night %d" % (i // 2) if i % 2 else "Day %d" % (i // 2)),
                    "phrase": ("%s. High %d F. Winds SW at 5 to 10 mph." % (text, p.base_temp + 5)) + (
                        # One narrative longer than the 36-hour list's plain row holds.
                        " Clouds thicken through the afternoon with a few gusty showers; rain totals near a quarter inch."
                        if i == 2 else ""),
                    "icon": icon, "uv": 0 if i % 2 else 8})
    return out


def alerts(p):
    # Atlanta has three alerts of severities 2, 3 and 1 (the advisory without an end time), so the
    # severe-alert popup opens on its list; Miami Beach has one, so it opens on its detail.
    if p.country_code != "US":
        return []
    thunderstorm = {"areaId": "GAZ033", "areaName": "Fulton", "issueOffice": "Peachtree City GA", "endTime": REFERENCE + 6 * HOUR,
         "etn": "0042", "severity": 2, "significance": "W", "headline": "Severe Thunderstorm Warning",
         "description": "SEVERE THUNDERSTORM WARNING", "textId": 1, "text":
         "THE NATIONAL WEATHER SERVICE HAS ISSUED A SEVERE THUNDERSTORM WARNING FOR FULTON COUNTY.\n"
         "* UNTIL 6 PM EDT.\n* AT 1 PM EDT, A LINE OF STRONG STORMS WAS MOVING EAST AT 30 MPH.\n"
         "HAZARD...60 MPH WIND GUSTS AND QUARTER SIZE HAIL."}
    if p.key != "USGA0028":
        return [dict(thunderstorm, areaId="FLZ174", areaName="Miami-Dade", issueOffice="Miami FL",
                     text="THE NATIONAL WEATHER SERVICE HAS ISSUED A SEVERE THUNDERSTORM WARNING FOR MIAMI-DADE COUNTY.\n"
                          "* UNTIL 6 PM EDT.\nHAZARD...60 MPH WIND GUSTS.")]
    return [
        thunderstorm,
        {"areaId": "GAZ033", "areaName": "Fulton", "issueOffice": "Peachtree City GA",
         "etn": "0017", "severity": 3, "significance": "Y", "headline": "Heat Advisory",
         "description": "HEAT ADVISORY", "textId": 2, "text":
         "...HEAT ADVISORY REMAINS IN EFFECT...\n* HEAT INDEX VALUES UP TO 107."},
        {"areaId": "GAZ033", "areaName": "Fulton", "issueOffice": "Peachtree City GA", "endTime": REFERENCE + 2 * HOUR,
         "etn": "0043", "severity": 1, "significance": "W", "headline": "Tornado Warning",
         "description": "TORNADO WARNING", "textId": 3, "text":
         "THE NATIONAL WEATHER SERVICE HAS ISSUED A TORNADO WARNING FOR FULTON COUNTY.\n"
         "* UNTIL 2 PM EDT.\n* AT 12 PM EDT, A TORNADO WAS REPORTED NEAR EAST POINT.\nTAKE COVER NOW."},
    ]


# The five level texts of the pollen service.
POLLEN_LEVELS = [("No Activity", 0), ("Low", 1), ("Moderate", 2), ("High", 3), ("Very High", 4)]


def pollen():
    # Three forecast dates, each with one element per pollen kind; the day part is the one read.
    levels = {"TREEPOLLEN": [3, 2, 4], "WEEDPOLLEN": [1, 0, 2], "GRASSPOLLEN": [4, 3, 1]}
    out = []
    for d in range(3):
        for kind, values in levels.items():
            value = values[d]
            night = max(0, value - 1)
            out.append({
                "day": {"value": value, "description": POLLEN_LEVELS[value][0], "indexType": kind,
                        "dateTime": REFERENCE + d * DAY},
                "night": {"value": night, "description": POLLEN_LEVELS[night][0], "indexType": kind,
                          "dateTime": REFERENCE + d * DAY + 12 * HOUR},
            })
    return out


# Sunrise and sunset in mid-June, in the place's own time, as hour and minute.
SUN = {"USGA0028": ((6, 27), (20, 51)), "UKXX0085": ((4, 43), (21, 21)), "USFL0481": ((6, 30), (20, 14))}


def sun_times(p, count):
    (rise_hour, rise_minute), (set_hour, set_minute) = SUN[p.key]
    return [{"rise": local_time(p, i, rise_hour, rise_minute) + i * 20,
             "set": local_time(p, i, set_hour, set_minute) + i * 15} for i in range(count)]


def precip_events():
    return [
        {"eventNo": 1, "startTime": REFERENCE + 2 * HOUR, "endTime": REFERENCE + 3 * HOUR + 1800, "eventType": 1,
         "intensity": 2, "severity": 1, "characteristic": 0, "imminence": 2, "confidence": 70},
        {"eventNo": 2, "startTime": REFERENCE + 7 * HOUR, "endTime": REFERENCE + 8 * HOUR, "eventType": 2,
         "intensity": 3, "severity": 2, "characteristic": 1, "imminence": 1, "confidence": 45},
    ]


def aggregate(p):
    root = {
        "Location": location(p),
        "FinegridObservation": observation(p, True),
        "StandardObservation": observation(p, False),
        "WhenWillItRain": {"standardPhrase": "Rain starting in 2 hours", "bluntPhrase": "Rain soon", "overallType": 1},
        # The pollen service covers the US only.
        "Pollen": pollen() if p.country_code == "US" else [],
        "SunRiseSet": sun_times(p, 10),
        "HourlyForecasts": hourly(p, 48),
        "HourlyFinegridForecasts": finegrid(p, 24),
        "NarrativeForecasts": narratives(p, 20),
        "DailyForecasts": daily(p, 10),
        "WeatherAlerts": alerts(p),
        "FinegridPrecipForecasts": precip_events(),
    }
    return [root]


PLACES = [
    Place("USGA0028", "Atlanta, GA", "Atlanta", "GA", "30303", "United States", "US", 33.749, -84.388, 1050.0,
          -4, "America/New_York", 84, False, "524", "14"),
    Place("UKXX0085", "London, United Kingdom", "London", "", "", "United Kingdom", "GB", 51.507, -0.128, 36.0,
          1, "Europe/London", 66, False, "", ""),
    Place("USFL0481", "Miami Beach, FL", "Miami Beach", "FL", "33139", "United States", "US", 25.790, -80.130, 7.0,
          -4, "America/New_York", 88, True, "528", "22"),
]


def write(name, value, raw=None):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(raw if raw is not None else json.dumps(value, indent=1, ensure_ascii=False) + "\n")


def main():
    for p in PLACES:
        write("aggregate/%s.json" % p.key, aggregate(p))
    atlanta = aggregate(PLACES[0])[0]
    write("aggregate-failures/error-object.json", {"class": "error", "type": "INVALID_KEY", "cat": "AUTH", "text": "The key is not valid."})
    write("aggregate-failures/error-class-only.json", {"class": "error"})
    write("aggregate-failures/two-roots.json", [atlanta, atlanta])
    write("aggregate-failures/empty-array.json", [])
    write("aggregate-failures/empty-root.json", [{}])
    write("aggregate-failures/no-location.json", [{"FinegridObservation": observation(PLACES[0], True)}])
    write("aggregate-failures/malformed.json", None, raw='[{"Location": {"key": "USGA0028", "type": 1,\n')
    write("aggregate-failures/wrong-kinds.json", [{"Location": location(PLACES[0]), "HourlyForecasts": {"dateTime": REFERENCE}}])
    write("aggregate-failures/element-not-object.json", [{"Location": location(PLACES[0]), "DailyForecasts": [1, 2]}])
    with open(os.path.join(OUT, "DATE_KEYS"), "w") as f:
        f.write("# Keys whose values are epoch seconds counted from the reference time below.\n")
        f.write("reference %d\n" % REFERENCE)
        f.write("\n".join(DATE_KEYS) + "\n")


if __name__ == "__main__":
    sys.exit(main())
