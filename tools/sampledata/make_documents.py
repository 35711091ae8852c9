#!/usr/bin/env python3
"""Writes the sample documents of resources/sample-data other than the aggregate ones: location only,
place search, points of interest, active storms, flu, marine, social posts, news feed, mobile
configuration and tropical news, each with the failure variants the readers' tests use.

It runs make_aggregates.py first, so one run writes every sample. Dates follow the same scheme:
epoch seconds counted from REFERENCE under the keys of DATE_KEYS, which the sample data service
moves to the present. The output is deterministic.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import make_aggregates as agg  # noqa: E402
from make_aggregates import DAY, HOUR, PLACES, REFERENCE, write  # noqa: E402

# More places for the place search and the points of interest: (type, key, name, city, state, zip,
# country name, country code, latitude, longitude, temperature, severe).
SEARCH_PLACES = [
    (1, "USGA0028", "Atlanta, GA", "Atlanta", "GA", "30303", "United States", "US", 33.749, -84.388, 84, "true"),
    (4, "30303", "Atlanta, GA (30303)", "Atlanta", "GA", "30303", "United States", "US", 33.749, -84.388, 84, "true"),
    (1, "USGA0027", "Athens, GA", "Athens", "GA", "30601", "United States", "US", 33.961, -83.378, 82, "false"),
    (1, "GRXX0004", "Athens, Greece", "Athens", "", "", "Greece", "GR", 37.984, 23.728, 91, "false"),
    (1, "USTX0057", "Austin, TX", "Austin", "TX", "78701", "United States", "US", 30.267, -97.743, 96, "false"),
    (1, "UKXX0085", "London, United Kingdom", "London", "", "", "United Kingdom", "GB", 51.507, -0.128, 66, "false"),
    (1, "CAXX0255", "London, ON, Canada", "London", "ON", "", "Canada", "CA", 42.984, -81.246, 73, "false"),
    (1, "USFL0481", "Miami Beach, FL", "Miami Beach", "FL", "33139", "United States", "US", 25.790, -80.130, 88, "true"),
    (1, "USFL0316", "Miami, FL", "Miami", "FL", "33130", "United States", "US", 25.774, -80.194, 89, "false"),
    (1, "USNY0996", "New York, NY", "New York", "NY", "10001", "United States", "US", 40.713, -74.006, 79, "false"),
    (1, "USIL0225", "Chicago, IL", "Chicago", "IL", "60601", "United States", "US", 41.878, -87.630, 75, "false"),
    (1, "USCO0105", "Denver, CO", "Denver", "CO", "80202", "United States", "US", 39.739, -104.990, 81, "false"),
    (1, "USWA0395", "Seattle, WA", "Seattle", "WA", "98101", "United States", "US", 47.606, -122.332, 68, "false"),
    (1, "USCA0638", "Los Angeles, CA", "Los Angeles", "CA", "90012", "United States", "US", 34.052, -118.244, 85, "false"),
]


def location_only(p):
    return agg.location(p)


def search_results():
    return {"errors": [], "results": [
        {"type": t, "key": key, "name": name, "city": city, "state": state, "zip": zip_code,
         "countryName": country, "country": code}
        for (t, key, name, city, state, zip_code, country, code, _lat, _lng, _tmp, _sev) in SEARCH_PLACES]}


def points():
    out = []
    for i, (t, key, name, city, _state, _zip, _country, code, lat, lng, tmp, severe) in enumerate(SEARCH_PLACES):
        if t != 1 or code != "US":
            continue
        point = {"locType": 1, "id": key, "dnam": city, "lat": "%.3f" % lat, "lng": "%.3f" % lng,
                 "last_updated": "2025-06-15 11:%02d" % (50 - i), "severe": severe, "tmp": str(tmp)}
        if key == "USNY0996":
            del point["severe"]  # the service leaves the flag out; the reader takes that as severe
        out.append(point)
    return out


def storms():
    return [
        {"id": "AL022025", "name": "Bret", "isActive": "true", "reportTime": REFERENCE - 2 * HOUR,
         "nextUpdate": "5 PM EDT", "cat": "H2", "lat": 25.40, "lng": -78.20, "pressure": 967,
         "wind": {"speed": 105, "gusts": 130}, "moving": {"head": {"deg": "300", "cdnl": "WNW"}, "speed": 12},
         "maxType": "HU", "near": {"distance": "95 mi E of Miami, FL"}},
        {"id": "EP052025", "name": "Erick", "isActive": "true", "reportTime": REFERENCE - 3 * HOUR,
         "nextUpdate": "8 PM PDT", "cat": "TS", "lat": 16.10, "lng": -104.50, "pressure": 1001,
         "wind": {"speed": 50, "gusts": 65}, "moving": {"head": {"deg": "290", "cdnl": "WNW"}, "speed": 9},
         "maxType": "TS", "near": {"distance": "210 mi SW of Manzanillo"}},
        {"id": "AL032025", "name": "Chantal", "isActive": "True", "reportTime": REFERENCE - 6 * HOUR,
         "nextUpdate": "", "cat": "TD", "lat": 33.60, "lng": -48.20, "pressure": 1009,
         "moving": {"head": {"deg": "0", "cdnl": "N"}, "speed": 3}, "maxType": "TD"},
    ]


FLU_LEVELS = ["No Activity", "Sporadic", "Local Activity", "Regional", "Widespread"]


def flu(p):
    # Eight weekly reports, not in date order; the reader keeps the newest six.
    weeks = [3, 0, 7, 1, 5, 2, 6, 4]
    return [{"dateTime": REFERENCE - w * 7 * DAY, "desc": FLU_LEVELS[(w + len(p.key)) % len(FLU_LEVELS)]} for w in weeks]


def marine(p):
    stations = []
    for i in range(6):
        # Parts of the day at 08:00 and 20:00 in the place's zone; the tides of the first two days fall
        # in the same parts, the third day has none.
        stations.append({"validDate": REFERENCE + i * 12 * HOUR, "dName": "Evening" if i % 2 else "Morning",
                         "sTemp": 84 - i % 2, "sState": "Moderate chop" if i % 3 else "Light chop",
                         "sDesc": "Seas 2 to 4 ft", "wnd": "E winds 10 to 15 kt", "wSpeed": 10 + i, "wDir": 90 + 10 * i})
    tides = []
    for i in range(8):
        tides.append({"key": "8723170", "tTime": REFERENCE + i * 6 * HOUR + 1200, "tType": "L" if i % 2 else "H",
                      "tHgt": "%.2f" % (2.6 if i % 2 == 0 else 0.1 + i / 100)})
        if i == 3:
            # A second station, whose tides the reader leaves out.
            tides.append({"key": "8722670", "tTime": REFERENCE + i * 6 * HOUR, "tType": "H", "tHgt": "2.90"})
    tides[1]["tType"] = "l"
    return [{"MarineForecastStations": stations, "TideData": tides}]


def tweets():
    out = []
    first = 1934567890123456789  # beyond the 53 bits a double holds exactly
    names = ["stormchaser", "atlwx", "peachtreeskies", "gaweather", "rainorshine"]
    for i in range(30):
        post = {"tweetId": first - i * 1000003, "text": "Storms rolling in over #Atlanta, stay safe @%s http://sample.norvane.test/p/%d"
                % (names[(i + 1) % 5], i), "date": REFERENCE - i * 1200}
        if i % 7 != 3:
            post["tweeter"] = {"screenName": names[i % 5],
                               "profileImageURL": "https://images.socialposts.example/avatar/%s.png" % names[i % 5]}
        if i % 4 == 0:
            post["location"] = {"name": "Atlanta", "country": "United States"}
        out.append(post)
    out[5]["tweetId"] = str(out[5]["tweetId"])
    return out


def news_feed():
    items = []
    stories = [("Heat builds across the Southeast", "Highs near 100 return to Georgia and the Carolinas."),
               ("Bret strengthens near the Bahamas", "The hurricane is expected to turn north by the weekend."),
               ("Storms flood roads in Atlanta", "Up to three inches of rain fell in an hour."),
               ("Pollen counts stay high", "Grass pollen remains at high levels this week."),
               ("Cooler air for the Northeast", "A front brings relief from the humidity.")]
    for i, (title, summary) in enumerate(stories):
        items.append("  <item>\n   <title>%s</title>\n   <link>http://sample.norvane.test/news/%d</link>\n"
                     "   <description>%s</description>\n   <pubDate>Sun, 15 Jun 2025 %02d:00:00 GMT</pubDate>\n  </item>\n"
                     % (title, i + 1, summary, 11 - i))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<rss version="2.0">\n <channel>\n  <title>Weather news</title>\n'
            '  <link>http://sample.norvane.test/news</link>\n  <description>The latest weather stories</description>\n'
            + "".join(items) + " </channel>\n</rss>\n")


def tropical_news():
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<tropical issued="2025-06-15T12:00Z">\n'
            ' <headline>Hurricane Bret nears the northern Bahamas</headline>\n'
            ' <synopsis>Bret is a category 2 hurricane; tropical storm Erick moves away from Mexico.</synopsis>\n'
            ' <date>June 15, 2025</date>\n <time>8:00 AM EDT</time>\n'
            ' <Story>\n  <para>Hurricane Bret is moving west-northwest near 12 mph.</para>\n'
            '  <PARA>Hurricane warnings are in effect for the northern Bahamas &amp; parts of the Florida coast.</PARA>\n'
            ' </Story>\n'
            ' <story>\n  <para>Tropical storm Erick is expected to weaken over cooler waters.</para>\n </story>\n'
            '</tropical>\n')


def mobile_config():
    return {"appid": "norvane-ios", "locale": "en_US", "classId": 7,
            "ads": {"enabled": "false", "refresh": "60"}, "features": {"radar": "on", "video": 1, "lumo": "off"}}


def main():
    agg.main()
    atlanta, london, beach = PLACES
    for p in PLACES:
        write("location/%s.json" % p.key, location_only(p))
    write("location-failures/error-object.json",
          {"class": "error", "type": "UNKNOWN_LOCATION", "cat": "DATA", "text": "No such location."})
    write("location-failures/other-class.json", {"class": "observation", "key": atlanta.key})
    write("location-failures/array.json", [location_only(atlanta)])
    write("location-failures/malformed.json", None, raw='{"class": "location", "key": ')
    write("location-failures/wrong-kinds.json", {"class": "location", "key": ["USGA0028"]})

    write("search/places.json", search_results())
    failing = search_results()
    failing["errors"] = [{"code": "RATE", "text": "Too many requests."}]
    write("search-failures/errors.json", failing)
    write("search-failures/malformed.json", None, raw='{"errors": [], "results": [{"key": "USGA')
    write("search-failures/results-not-array.json", {"errors": [], "results": {"key": "USGA0028"}})
    write("search-failures/element-not-object.json", {"errors": [], "results": ["USGA0028"]})

    write("poi/points.json", points())
    write("poi-failures/object.json", {"points": points()})
    write("poi-failures/malformed.json", None, raw='[{"id": "USGA0028", ')
    write("poi-failures/some-not-objects.json", [points()[0], 7, "x", points()[1]])

    write("storms/active.json", storms())
    write("storms/none.json", [])
    write("storms-failures/error-object.json", {"class": "error", "type": "UNAVAILABLE", "cat": "DATA", "text": "Try later."})
    write("storms-failures/malformed.json", None, raw='[{"id": "AL022025", "wind": {')
    write("storms-failures/element-not-object.json", [storms()[0], "AL032025"])

    for p in (atlanta, beach):
        write("flu/%s.json" % p.key, flu(p))
    write("flu-failures/malformed.json", None, raw='[{"dateTime": 1749988800, "desc": "Spor')
    write("flu-failures/empty-array.json", [])
    write("flu-failures/error-object.json", {"class": "error", "type": "NO_DATA", "cat": "FLU", "text": "No flu data."})
    write("flu-failures/object-two-keys.json", {"dateTime": REFERENCE, "desc": "Regional"})
    write("flu-failures/element-not-object.json", [flu(atlanta)[0], 3])
    write("flu-failures/empty-entries.json", [{}, {}])

    write("marine/%s.json" % beach.key, marine(beach))
    write("marine-failures/malformed.json", None, raw='[{"MarineForecastStations": [')
    write("marine-failures/empty-array.json", [])
    write("marine-failures/empty-root.json", [{}])
    write("marine-failures/error-object.json", {"class": "error", "type": "NO_MARINE", "cat": "DATA", "text": "Not a marine place."})
    write("marine-failures/two-roots.json", marine(beach) * 2)
    write("marine-failures/tides-not-array.json", [{"TideData": {"key": "8723170"}}])

    write("tweets/posts.json", tweets())
    write("tweets/none.json", [])
    write("tweets-failures/malformed.json", None, raw='[{"tweetId": 1934567890123456789, "text": "Storms')
    write("tweets-failures/object.json", {"class": "error", "type": "NO_POSTS", "cat": "SOCIAL", "text": "None."})
    write("tweets-failures/id-not-integer.json", None, raw='[{"tweetId": 1934567890123456789.5, "text": "x"}]\n')
    write("tweets-failures/id-beyond-64-bits.json", None, raw='[{"tweetId": 18446744073709551616, "text": "x"}]\n')

    write("news/articles.xml", None, raw=news_feed())
    write("tropical-news/news.xml", None, raw=tropical_news())
    write("tropical-news-failures/malformed.xml", None, raw=tropical_news()[:-30])
    write("tropical-news-failures/wrong-root.xml", None, raw=tropical_news().replace("tropical", "Tropical"))

    write("mobile-config/config.json", mobile_config())
    write("mobile-config-failures/malformed.json", None, raw='{"appid": "norvane-ios", "ads": {')
    write("mobile-config-failures/array.json", [mobile_config()])
    write("mobile-config-failures/category-not-object.json", {"appid": "norvane-ios", "version": 3})


if __name__ == "__main__":
    sys.exit(main())
