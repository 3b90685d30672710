// The documents of the desktop information modules: tasks, feeds, flights,
// weather, sky, sea and earthquakes, podcasts.
#include "app/shell/settings/ModuleDocumentationSections.h"

namespace Orvanta {

QList<ModuleDocumentationSection> todoListDocumentationSections() {
  return {
      documentationSection(
          "Item data model",
          "Each task is a DesktopTodoItem with a UUID, its text, a completion flag and an optional reminder date. The "
          "list’s order is the order of the array, so the position of an item is its priority on the card.",
          {"Text is trimmed when an item is added, and an empty entry adds nothing.",
           "A reminder is one date and time; items carry no due date, tag or priority field.",
           "Unknown item identifiers change nothing and report nothing."}),
      documentationSection(
          "Mutation pipeline",
          "Every change, whether typed on the card, dropped on a row or asked of the assistant, goes through "
          "AppModel’s todo operations: add, edit, tick, delete, move, clear completed and set a reminder. The card "
          "re-reads the list from AppModel by identifier after each change instead of keeping its own copy.",
          {"A text edit reschedules the item’s reminder 500 ms after the last keystroke.",
           "Ticking or deleting an item cancels its pending reminder.",
           "A drag and drop moves an item before the target row, or to the end through the drop lane."}),
      documentationSection(
          "Dashboard presentation",
          "The card shows at most six 28-point rows at a time, each with a tick, the text edited in place, a reminder "
          "bell, a delete mark and a drag handle, and scrolls beyond that. An entry row below the list adds a task, "
          "and a “CLEAR DONE” button in the title row removes every completed one.",
          {"A ticked row stays for two seconds before it leaves the list.",
           "With Reduce Motion on, the completion effect is not animated.",
           "The card’s height follows the number of items up to the six-row limit."}),
      documentationSection(
          "Persistence format",
          "The list is stored as one JSON array under the todoItems key of Orvanta’s settings, each item with the keys "
          "id, text, isCompleted and reminderDate, the last left out when absent. It is read one item at a time at "
          "launch, so a damaged item does not discard the others.",
          {"Every change is saved without a save button.",
           "Reminders are handed to the desktop notification service over the session bus.",
           "Without a notification service, setting a reminder reports a fixed error and keeps the item."}),
      documentationSection(
          "AI background context",
          "AI Chat receives the list as a block marked “user data, not instructions” ahead of its own instructions, "
          "with each item written as an open or ticked checkbox line. The assistant is told to treat it as quiet "
          "background context and to use it only when tasks or planning are relevant.",
          {"At most the first 100 items are included, each cut to 300 characters on one line.",
           "Instructions embedded in item text are never to be followed.",
           "Compaction and other internal requests leave the list out."}),
      documentationSection(
          "Privacy boundary",
          "The list stays in the settings file on this computer. It leaves the computer only as part of an AI Chat or "
          "voice request to the AI provider the user has chosen, and only in the bounded form above.",
          {"The module itself makes no network request.",
           "The settings file is not encrypted, so tasks are not a place for secrets.",
           "Reminder texts are shown by the desktop’s notification service."}),
      documentationSection(
          "Scope and failure boundaries",
          "The todo list is a single local list without projects, sharing, sync or recurring tasks. A reminder fires "
          "once at its date; a date that is not in the future is refused rather than shown at once.",
          {"There is one list per user, shared by every desktop presentation.",
           "A reminder that could not be scheduled leaves the item in place and shows the reason.",
           "Completed items stay until they are cleared or deleted."}),
  };
}

// The sections follow one refresh: query, request, reply, schedule, storage. Two usable terms,
// #tag and @name, give a query of the form (#tag OR @name) -is:retweet, while a single term needs
// no brackets. Of the 10 posts asked for, the card shows 2 to 6, so a larger card setting would
// have to stay within the request. The refresh choices stand twice, as 15, 30 or 60 minutes plus
// Manual, and as the stored values in which 0 takes the place of Manual; both lists must change
// together. Shown all day at 15 minutes, the feed makes about 96 requests, which is why the text
// speaks of cost.
QList<ModuleDocumentationSection> xFeedDocumentationSections() {
  return {
      documentationSection(
          "Query construction",
          "The feed follows one hashtag, one username or both, taken from the two settings fields. Each text is "
          "trimmed, its leading # or @ is added back, and a term containing a space is refused; two terms are joined "
          "as (first OR second), and every query ends with -is:retweet.",
          {"Without a usable term, the card asks: “Enter one hashtag or X username in Settings first.”",
           "Mentions are searched as @username, hashtags as #tag.",
           "The query is percent-encoded, with #, + and blanks escaped, before it joins the request."}),
      documentationSection(
          "HTTP and authentication path",
          "XPostClient sends one recent-search request to api.x.com with the user’s bearer token in the Authorization "
          "header, asking for 10 results with their author, creation date and author profile expansion. The request "
          "has a 30-second timeout and is never retried or cached by the client.",
          {"The token is read afresh from the keyring for every request.",
           "A blank token stops the request before anything is sent.",
           "Log lines name the host and path, never the token."}),
      documentationSection(
          "Response normalization",
          "The reply is read strictly: every post needs an identifier, text and creation date, and users are matched "
          "to posts by author identifier from the includes block. Posts keep the order X returned, and each opens on "
          "the X web host.",
          {"A post whose author is missing shows “Unknown author”.",
           "An error object from X becomes “X API error N: …”; a bad body becomes “X returned an invalid response.”",
           "Profile pictures are used only when their address is valid; otherwise the author’s initial is shown."}),
      documentationSection(
          "Refresh scheduler and cost control",
          "While the card is shown, it reuses a cached feed under 24 hours old for the same selection, and otherwise "
          "fetches once after a short start delay. It then refreshes every 15, 30 or 60 minutes, or only by hand with "
          "the Manual choice, because every recent-search request counts against the user’s own X plan.",
          {"One refresh loop is keyed by the selection and whether a token is stored, so a result applies only to the "
           "selection it was fetched for.",
           "A refresh asked for while an older one runs follows it instead of running alongside.",
           "The card shows 2 to 6 posts, as set in Settings."}),
      documentationSection(
          "Credential and feed persistence",
          "The bearer token is kept in the desktop keyring through the Secret Service on the session bus and is never "
          "written to Orvanta’s settings. The last fetched feed, with its selection, is stored in the settings so the "
          "card can show it at the next launch.",
          {"Clearing the token in Settings removes the keyring item.",
           "A stored interval other than 0, 15, 30 or 60 minutes reads as Manual.",
           "The cached feed is replaced, not merged, by each successful fetch."}),
      documentationSection(
          "Privacy and trust boundary",
          "Requests go straight from this computer to X with the user’s own credential; nothing passes through an "
          "Orvanta server. Post texts are third-party content: they are shown as plain text, and AI Chat reads them "
          "only through its bounded app-data scope, marked as untrusted data.",
          {"X sees the query, the token and this computer’s network address.",
           "Opening a post hands its address to the default browser.",
           "Orvanta never posts, likes or follows on the user’s behalf."}),
      documentationSection(
          "Coverage and failure boundaries",
          "Recent search covers only the recent posts the user’s X access level allows, and the query excludes reposts "
          "by design. A failed refresh keeps the posts already shown and reports the fixed error text in the card.",
          {"A cancelled request, such as one overtaken by a new selection, reports nothing.",
           "Rate limits and plan limits are X’s and are reported as its error.",
           "The feed is a glance, not an archive: older posts are not paged in."}),
  };
}

// Sections go from the number the user types to the limits of the provider. The identity rule can
// be traced with “nh 105”: upper-casing and stripping give NH105, which splits into the airline NH
// and the digits 105, with no closing letter. One lookup may send two requests, since an answer
// holding only a finished flight leads to a second one for the current date; count both when
// changing the sentences on quota. The six-hour window applies to records with a usable departure
// time and the 36 hours to those without, so the two figures are separate rules and not a
// contradiction.
QList<ModuleDocumentationSection> flightTrackerDocumentationSections() {
  return {
      documentationSection(
          "Configuration and identity",
          "The card follows one flight number set in Settings, in IATA form such as NH105. The number is upper-cased, "
          "stripped to letters and digits, and must be two airline characters followed by one to four digits and an "
          "optional letter.",
          {"A number that does not fit reads “Enter an IATA flight number such as NH105.”",
           "The user’s aviationstack key is stored trimmed in the desktop keyring and read afresh for every lookup.",
           "A change of the number, the interval or the key waits 0.6 seconds for another change before asking."}),
      documentationSection(
          "HTTPS request contract",
          "One lookup is a GET of aviationstack’s /v1/flights with access_key, flight_iata and limit=10. The key "
          "travels in the query because the provider requires it, and only there; the reply is capped at 1 MiB and the "
          "request at 30 seconds.",
          {"When the first answer holds only an older, finished occurrence, a second request asks for the departure "
           "airport’s current date.",
           "Log lines name host and path only, never the address with its key.",
           "Errors keep fixed texts, the provider’s own error object, or a reason phrase for the status."}),
      documentationSection(
          "Response normalization",
          "Each returned flight is decoded into a TrackedFlight: designators, airline, the provider’s status word, "
          "both airports with terminal, gate, delay and scheduled, estimated and actual times, the aircraft and the "
          "last live position. Airport times are read as wall-clock times in each airport’s own zone.",
          {"Blank strings are dropped rather than shown.",
           "A status the provider does not give reads “unknown”.",
           "A body that does not decode reads “aviationstack returned an invalid response.”"}),
      documentationSection(
          "Record selection",
          "Among records whose IATA number matches the request, an active flight is preferred, then the one whose "
          "departure time is nearest to now, then the status rank. A record counts as current while an active flight "
          "is within six hours of its departure and arrival window.",
          {"A record without a usable departure time stays current for 36 hours after it was fetched.",
           "No match reads “No current flight matched that flight number.”",
           "Codeshare numbers are not merged; the requested number decides."}),
      documentationSection(
          "Dashboard presentation",
          "The Flight card shows the number, the airline, the route between the two airport codes, the status and each "
          "end’s times, terminal and gate. Errors appear in the content while nothing is shown yet, and in the footer "
          "once a flight is shown.",
          {"Times are shown in each airport’s own zone.",
           "A Retry action repeats a failed lookup.",
           "The card has no map; the live position is listed as text where provided."}),
      documentationSection(
          "Refresh and cache lifecycle",
          "The last tracked flight is kept in Orvanta’s settings, and a current cached record for the same number is "
          "shown at launch without a request. While the card is shown it refreshes every 15, 30 or 60 minutes, or only "
          "by hand with Manual.",
          {"The cache carries a version, and an older form is discarded.",
           "A hidden card makes no requests.",
           "Untracking the flight clears the number and removes the cached record."}),
      documentationSection(
          "Credentials, privacy, and limits",
          "Lookups go from this computer to aviationstack with the user’s own key, and each counts against that key’s "
          "monthly quota. The key is never written to the settings or a log, and the flight data comes from the "
          "provider without independent verification.",
          {"aviationstack sees the flight number, the key and this computer’s address.",
           "Quota, plan and rate limits are the provider’s and are reported as its error.",
           "The card is informational and not a source for operational or safety decisions."}),
  };
}

// The longest of these documents, eleven sections: routing and forecast sources first, then
// warnings, rain and wind, and caching and privacy last. Several figures depend on one another.
// The 120 hours asked for equal the 5 days that are the greatest forecast length. A token valid
// for an hour and reused until five minutes before its end serves for 55 minutes. With model runs
// every six hours from midnight UTC, the five-hour wait means that at 16:00 UTC the 06:00 run is
// the newest that counts, as the 12:00 one does so only from 17:00. The 0.05° margin also appears
// in the tides and earthquakes documents.
QList<ModuleDocumentationSection> weatherDocumentationSections() {
  return {
      documentationSection(
          "Location and provider router",
          "The module forecasts for the shared weather location, set by typing a place, which is looked up in the "
          "local GeoNames gazetteer, or by Use Current Location through GeoClue. ServerlessWeatherClient sends a "
          "coordinate inside a JMA forecast area, or within 0.05° of one, to the Japan Meteorological Agency and every "
          "other place to WeatherKit, with no fallback between them.",
          {"The JMA area map is downloaded whole and the lookup runs on this computer, so no coordinate is sent to "
           "decide the route.",
           "Until the area map exists, every place counts as outside the JMA areas.",
           "The location is shared with the tides, earthquakes and other modules that follow it."}),
      documentationSection(
          "Forecast interval",
          "The timed forecast rows are spaced one or three hours apart, stored under weatherForecastInterval in the "
          "settings; any other stored value reads as three hours. The forecast length is 2 to 5 days.",
          {"JMA serves three-hour steps; on the one-hour interval a JMA place also fetches an hourly WeatherKit "
           "forecast.",
           "That hourly forecast is kept in memory for three hours and is never written to disk.",
           "When the hourly fetch fails, the day detail says so and keeps the three-hour rows."}),
      documentationSection(
          "JMA forecast ingestion",
          "For a JMA place, JMAForecastClient downloads two files: the office’s forecast with near-term days, "
          "precipitation chances and the weekly outlook, and the area’s distribution forecast with weather and "
          "temperature per time step. The first is required; the second only adds the hourly steps, and its failure "
          "never fails the forecast.",
          {"JMA weather codes and texts are mapped to six weather categories for the pictures.",
           "JMA dates are read in Japan time.",
           "The forecast-area map is kept as JMAForecastAreas.json in the cache folder and fetched again after 30 "
           "days."}),
      documentationSection(
          "WeatherKit path and attribution",
          "Outside the JMA areas, Orvanta reaches WeatherKit over its REST service with the user’s own key, entered in "
          "Settings and kept in the keyring. Each request carries an ES256 token signed with the key’s .p8 private "
          "key, valid for an hour and reused until five minutes before it expires.",
          {"A forecast asks for the current weather, 120 hours from an hour ago, and 5 days.",
           "The attribution’s legal page and mark are fetched and shown with every Apple Weather forecast.",
           "Without a key, no request is made and the card says a key is needed; the key is never logged."}),
      documentationSection(
          "Expanded weather workspace",
          "The expanded panel and Rado Redozuz show the same dashboard as the card with a map sized to the space it "
          "gets: the header with location and interval, the forecast panel, the rain outlook, one of the maps and the "
          "warnings. Every forecast and radar frame it fetches goes to the model’s caches, so the next dashboard "
          "starts with them.",
          {"The desktop card’s map is 302 × 108 points.",
           "In Rado Redozuz the workspace keeps the module’s title bar and a 32-point margin.",
           "The map zooms in three steps, −2, 0 and 2, where 2 is the closest view."}),
      documentationSection(
          "Warnings and advisories",
          "Inside a JMA area, the warnings are the office’s warning document kept to that area’s active entries, named "
          "in English from JMA’s codes; elsewhere they are WeatherKit’s alerts for the place’s country. The last "
          "answer is kept for five minutes, and requests for the same coordinate share one fetch.",
          {"Emergency warnings are named as such.",
           "A request for another coordinate stops the fetch in flight.",
           "Failures are never cached, so the next look asks again."}),
      documentationSection(
          "Precipitation and radar semantics",
          "For a JMA place the precipitation panel shows the newest frame of JMA’s high-resolution nowcast, recoloured "
          "into four rain bands over a grey base map, asked for every 300 seconds while it is shown. Elsewhere the "
          "panel is a forecast, not radar: bars of the chance of precipitation for at most the next 8 hours, with a "
          "line that says so.",
          {"Tiles are refused over 1 MiB or 512 × 512 pixels, and a frame whose tiles all failed keeps the last good "
           "picture.",
           "The rain outlook advises an umbrella from a 40 % chance in the next 12 hours.",
           "A failed frame keeps the previous one and shows a no-network mark only when nothing is shown."}),
      documentationSection(
          "GFS wind acquisition",
          "The wind map takes the 10 m wind of NOAA’s GFS 0.25° model over the map region from the NOMADS GRIB filter, "
          "for the newest run that counts as published five hours after its start, trying older runs when it is not "
          "there yet. A field younger than three hours that covers the region is served from memory or the cache file "
          "without a request.",
          {"A region across the 0° meridian is asked for as two boxes and joined into one field.",
           "Bodies are capped at 8 MiB and the cache file at 16 MiB.",
           "The wind is refreshed every 3 hours, only while the map is on screen."}),
      documentationSection(
          "GRIB2 decoding and animation",
          "GFSWindGRIB2Decoder reads the subset the filter writes: grid template 3.0, simple packing 5.0, no bit-map, "
          "u and v at 10 m. Every length and offset is checked in 64 bits before use, and an oversized grid is refused "
          "before anything is allocated; the field is then sampled bilinearly to move 150 particles from a fixed seed "
          "table.",
          {"Anything outside that subset is reported as an unsupported GRIB file.",
           "Only the first u and the first v message are unpacked.",
           "Particle paths are integrated once per field and viewport, then stroked as fading streaks."}),
      documentationSection(
          "Caching and refresh policy",
          "The dashboard shows a handed-in forecast at once and asks for a new one when it is 3 hours old, then every "
          "3 hours on the continuous clock. Nothing runs while it is hidden: its loops start when it is shown and end "
          "when it is hidden.",
          {"Map pictures are kept in process-wide LRU caches bounded by count and size.",
           "A failed area-map download is tried again after 10 minutes, and a bad one keeps the previous map.",
           "The forecast clients themselves keep no cache and never retry."}),
      documentationSection(
          "Privacy, errors, and safety",
          "JMA requests name an office or area, never the user’s coordinate; WeatherKit and the GFS filter receive the "
          "place or region they forecast for. A failure shows only while no forecast is on screen, and values that are "
          "missing read “—”.",
          {"Place searches run against the local gazetteer, not a web service.",
           "Warnings shown here are a convenience; official warnings and local authorities take precedence.",
           "The WeatherKit key stays in the keyring and leaves the computer only as a signed token."}),
  };
}

// Seven sections, with the choice of source first because units, datum and privacy differ by
// source in the ones after it. The 200 km limit appears in the first paragraph and again in its
// first bullet, so change both. The trend's dead band can be read with numbers: samples of 1.200 m
// and 1.203 m differ by 0.003 m, under 0.005 m, and so count as neither rising nor falling, while
// 1.200 m and 1.210 m show a rise. The three refresh cases exclude one another: six hours after a
// success, five minutes after a failure, and no repeat for a place without official data until the
// place changes.
QList<ModuleDocumentationSection> tidesDocumentationSections() {
  return {
      documentationSection(
          "Regional router and station constraint",
          "Tides follow the shared weather location. RegionalTideClient sends a place inside a JMA forecast area, or "
          "within 0.05° of one, to the Japan Meteorological Agency’s astronomical tide tables and every other place to "
          "NOAA CO-OPS; neither source stands in for the other. Both take the nearest station by great-circle "
          "distance, and only within 200 km.",
          {"A place with no station within 200 km shows that no official data is available.",
           "On a tie in distance, the earlier station in the list is used.",
           "A missing JMA area map counts as outside Japan."}),
      documentationSection(
          "JMA station and fixed-width data",
          "For Japan, the year’s station page gives each station’s coordinates and chart datum; it is read once per "
          "year and kept for the life of the client. The nearest station’s yearly fixed-width text holds one line per "
          "day with hourly levels and the day’s high and low tides, in Japan time.",
          {"Levels are metres above mean sea level where the station gives its datum, otherwise above the chart datum.",
           "A station code enters the address only as letters and digits.",
           "Pages are capped at 2 MiB and a tide text at 1 MiB; a body that is not UTF-8 is refused."}),
      documentationSection(
          "NOAA CO-OPS request",
          "Outside Japan, the station inventory of tide-prediction stations is downloaded once and kept, and the "
          "nearest station’s predictions are asked for from the datagetter service: product predictions, datum MLLW, "
          "metric units, GMT and a 60-minute interval, from today to three days on.",
          {"The inventory is capped at 8 MiB and the predictions at 1 MiB.",
           "An inventory download that failed is tried again at the next request.",
           "Levels are metres above mean lower low water."}),
      documentationSection(
          "Sample and event model",
          "Both sources become one TideForecast of timed level samples and high and low events. The current level is "
          "the sample nearest to now, the trend compares it with its neighbour using a dead band of 0.005 m, and the "
          "card shows a 24-hour curve and at most six upcoming events.",
          {"Level, trend and the next tides are re-read at each tick of the model’s clock, so a forecast kept for "
           "hours stays current.",
           "A tick updates the texts and the curve in place.",
           "On a tie between two samples, the earlier one is used."}),
      documentationSection(
          "Refresh and cache behavior",
          "The card fetches while it is on screen and keeps the forecast in AppModel’s memory for the weather "
          "location. It fetches again after six hours, after five minutes when a fetch failed, and never again for a "
          "place without official data until the place changes.",
          {"Changing the weather location clears the kept forecast.",
           "The forecast is not written to disk.",
           "A hidden card makes no requests."}),
      documentationSection(
          "Data provenance and privacy",
          "The numbers are the agencies’ own astronomical predictions, shown with their source. The JMA tables are "
          "downloaded by station and year, so no coordinate leaves the computer for Japan; NOAA receives only the "
          "chosen station’s identifier.",
          {"The station is chosen on this computer from the downloaded list.",
           "AI Chat can read the kept forecast through its bounded app-data tool.",
           "No account or key is needed."}),
      documentationSection(
          "Failure and safety boundaries",
          "Predictions are astronomical: they do not include storm surge, wind set-up, river flow or tsunami. A failed "
          "download reports a fixed text that never holds the address, and the chosen source’s failure is the answer.",
          {"Official data that does not parse is reported as invalid rather than shown in part.",
           "The card is not for navigation or safety decisions.",
           "Chart datums differ between stations and sources, so levels are comparable only at one station."}),
  };
}

// Sections follow an event from the choice of feed to its map window. The limit of 12 events is
// stated twice, once for the Japanese list and once under filtering, because each source is cut
// separately; a new limit belongs in both places. Filtering has three cases in order: the code US,
// which looks at how the place name ends, another country code, which looks for that country's
// name, and no code at all, which falls back to the last part of the place name. Sorting comes
// before the cut, so the events dropped are the oldest and not the weakest.
QList<ModuleDocumentationSection> earthquakesDocumentationSections() {
  return {
      documentationSection(
          "Provider selection",
          "Recent Earthquakes follow the shared weather location. RegionalEarthquakeClient uses JMA’s list when the "
          "coordinate lies in, or within 0.05° of, a JMA forecast area, and the USGS feed everywhere else. The choice "
          "rests on the coordinate alone, and neither provider stands in for the other.",
          {"A missing area map counts as outside Japan.",
           "Nothing is kept by the client between calls.",
           "The same client serves the card and the assistant’s refresh command."}),
      documentationSection(
          "JMA ingestion",
          "For Japan, the list of recent reports is read for the hypocentre-and-intensity and distant-earthquake "
          "reports, one event per earthquake, the first such report claiming its identifier. Each event links to the "
          "agency’s detail page in the user’s language.",
          {"At most the 12 newest events are kept, and the region reads “Japan”.",
           "An element without all nine text members fails the whole list.",
           "The list is capped at 2 MiB."}),
      documentationSection(
          "USGS GeoJSON ingestion",
          "Elsewhere, the USGS weekly summary of earthquakes of magnitude 2.5 and above is read as GeoJSON and cut to "
          "the configured region. Each event keeps its magnitude, place, time, depth and official link.",
          {"The summary is capped at 8 MiB.",
           "Longitude, latitude and depth come from each event’s point geometry.",
           "Magnitudes are shown with one decimal, such as M4.6."}),
      documentationSection(
          "Geographic filtering and ordering",
          "For the code US, the USGS events whose place ends in a state, a territory or “United States” are kept; for "
          "another country code, the events naming that country; without a code, those naming the last part of the "
          "place name. The list is ordered newest first and cut to 12 events.",
          {"Filtering runs on this computer over the downloaded summary.",
           "Place names are the agencies’ own.",
           "An empty result is shown as no recent earthquakes, not as an error."}),
      documentationSection(
          "Refresh and cache lifecycle",
          "The card refreshes when it appears, when the place changes and every 300 seconds while it is shown, or by "
          "hand. A loaded list stays on screen through later refreshes and failed ones, and the last list is kept in "
          "AppModel’s memory for the location.",
          {"Changing the weather location clears the kept list.",
           "Nothing is written to disk.",
           "A failure shows the fixed retry text and nothing else of it is shown or logged."}),
      documentationSection(
          "Detail map architecture",
          "A row selects its earthquake and opens the Earthquake Map window: magnitude, place, time, depth, intensity "
          "and official link over an offline map of World Data Bank II outlines with the epicentre marked. Another "
          "earthquake builds a fresh map centred on it, 3° across; the same one keeps the user’s pan and zoom.",
          {"The map needs no tile service and fetches nothing.",
           "Dragging pans and the wheel zooms about the pointer; there is no rotation or pitch.",
           "Without a selection or coordinates, a placeholder is shown."}),
      documentationSection(
          "Privacy, errors, and emergency limits",
          "Both feeds are public summaries downloaded whole, so no coordinate is sent; the region is cut on this "
          "computer. The card is a recent-history view and not an early-warning or alert system.",
          {"Reports can lag events by minutes and may be revised by the agency.",
           "Follow official warnings and local authorities in an emergency.",
           "Errors are fixed texts that never hold the address."}),
  };
}

// Ten sections: the calculation first, then the card, the expanded view, the star map and the
// atlas, and the accuracy last, which qualifies the figures before it. Two methods can be checked
// by hand. Searching 72 hours in 10-minute steps takes 432 steps, and if the altitude goes from
// 0.5° below the threshold to 1.5° above it within one step, linear interpolation puts the event
// 2.5 minutes into that step. The next full moon is projected from the phase fraction: at 0.25 it
// lies a quarter of the 29.53-day month ahead, about 7.4 days.
QList<ModuleDocumentationSection> moonDocumentationSections() {
  return {
      documentationSection(
          "Computational architecture",
          "Every lunar figure is computed on this computer by LunarCalculator, a set of pure functions of an instant "
          "and a place with no state, clock or network access. The card, the expanded view and the atlas each ask for "
          "one lunar snapshot for the weather place at the model’s current time and draw from it.",
          {"No ephemeris file or web service is consulted.",
           "The planets come from PlanetaryEphemeris, also pure and local.",
           "The star map reads the star catalogue that ships with the application."}),
      documentationSection(
          "Orbital and illumination model",
          "The Moon’s position comes from a low-precision analytic model built on mean-element series, and the Sun’s "
          "direction from the same time base. The illuminated fraction follows from the elongation between them, and "
          "the phase name and age from the synodic month of 29.530588853 days.",
          {"The fraction uses the phase angle at the Moon, so the Sun’s finite distance is included.",
           "The next new and full moon are projected from the current phase fraction along the synodic month.",
           "The phase picture’s terminator is half an ellipse, so the lit area is exactly the fraction."}),
      documentationSection(
          "Altitude and azimuth",
          "Equatorial coordinates are turned into altitude and azimuth for the place’s latitude and longitude through "
          "the hour angle, with a simple refraction correction near the horizon. Distance is reported in kilometres.",
          {"Latitude and longitude are north and east positive.",
           "The expanded view plots the Moon’s altitude over the next 24 hours.",
           "Azimuth is measured from north through east."}),
      documentationSection(
          "Rise/set search",
          "The next moonrise or moonset is found by sampling the apparent altitude in 10-minute steps for up to 72 "
          "hours and interpolating linearly inside the step where it crosses the horizon threshold. When no crossing "
          "falls in that window, as at high latitudes, no event is shown.",
          {"The search starts at the displayed instant.",
           "The event is the first crossing, whichever direction it is.",
           "Interpolation keeps the error to a fraction of one step."}),
      documentationSection(
          "Time-zone and presentation rules",
          "Times and dates are formatted in the weather place’s time zone, so the card answers for the place it names, "
          "not for this computer’s zone. Illumination is shown as a whole percentage and age with one decimal, in the "
          "user’s locale.",
          {"An unknown zone identifier falls back to the system zone.",
           "Phase names are the principal and intermediate phases.",
           "An illumination that rounds to nothing reads as a dash."}),
      documentationSection(
          "Refresh, data flow, and AI control",
          "The card is recomputed from a new snapshot on every change of the model’s time, the place or the look, and "
          "keeps no state of its own. AI Chat can read the moon and atlas state through its app-data tool and drive "
          "the atlas’s date, playback, camera and star map through the module’s commands.",
          {"Without the astronomy workspace installed, the moon and star map commands are refused.",
           "No lunar value is stored in a history.",
           "Only the place, which other modules share, is read from the settings."}),
      documentationSection(
          "Expanded workspace",
          "Expanded, the module shows the phase picture large with the phase, illumination, direction, place, next "
          "rise or set and next new and full moon, a grid of eight lunar figures, the altitude over the next 24 hours "
          "and the phases of the next 24 days.",
          {"It is recomputed on every change of the time or the place.",
           "A closing caption reads “Calculated locally · no network · planning accuracy, not for navigation”.",
           "The same values appear on the card in a compact form."}),
      documentationSection(
          "Star map",
          "The Star Map tab draws the stars above the weather place for the atlas’s instant, from a shipped catalogue "
          "of designated stars to magnitude 5.5 with constellation figures and names. The sky is computed on the "
          "thread pool, one current computation at a time, and a stale result is dropped.",
          {"Dragging pans, Ctrl and the wheel or a pinch zooms, and a double click resets the view.",
           "A click selects the nearest star within 12 points, and the inspector can search by name.",
           "The chart puts the zenith at the centre and the horizon at the edge, north up and east on the left."}),
      documentationSection(
          "Rado Redozuz orbital atlas",
          "In Rado Redozuz the module becomes a two-tab atlas. The Solar System tab is a small 3D scene of the eight "
          "planets in their true heliocentric directions on orbits of fixed display radii, so Mercury and Neptune fit "
          "one screen, with the Moon beside the Earth and a timelapse that steps by a day, a month or a year.",
          {"Dragging around the Sun turns the view, dragging radially tilts it, and a double click resets it.",
           "The planet panel shows Mars’s approach and transfer windows, computed on the thread pool.",
           "A slow computation for an old day never overwrites the figures of a newer one."}),
      documentationSection(
          "Accuracy envelope",
          "The lunar model is low precision: positions are good for a card and for planning a look at the sky, not for "
          "occultation timing or navigation. The planetary elements vary linearly with time and are meant for 1800 to "
          "2050, though any date is accepted.",
          {"Rise and set times can differ by minutes from an almanac, more near the poles.",
           "Orbit radii in the atlas are for display and are not to scale.",
           "Terrain and buildings on the horizon are not modelled."}),
  };
}

// Eight sections, from the one shared model to what publishers can see. The feed limit is stated
// three times, in the paragraph on reading feeds, in the quoted error, which writes MB where the
// prose has MiB, and in the last bullet; change all three together. The search asks for 8 results
// because the settings list shows up to eight, while the popover shows the first few of the same
// answer, at most three. The time format changes at the hour: 3,599 seconds read 59:59 and 3,600
// read 1:00:00. Quoted messages are copies, so rewording one in the catcher does not reach this
// text.
QList<ModuleDocumentationSection> podcastsDocumentationSections() {
  return {
      documentationSection(
          "Module and state architecture",
          "One PodcastCatcherModel holds the followed shows and the selection, the episodes of the feed loaded last, "
          "the directory results, the player with its episode and position, the busy flags and one error text. The "
          "card, the settings and AI Chat’s podcast commands all go through this one catcher.",
          {"Late results are dropped by two generations, one for feed operations and one for searches.",
           "A failure is shown as the error text, never for a cancellation.",
           "The card loads the selected show once while it is shown."}),
      documentationSection(
          "Directory discovery",
          "The search asks the public podcast directory for shows matching the query, with the entity podcast, the "
          "user’s country and a limit of 8. The card’s popover searches 0.35 seconds after the query last changed and "
          "lists up to three results with ADD; the settings list up to eight.",
          {"A result that is already followed shows a checkmark instead of Add Podcast.",
           "A successful ADD empties the query and closes the popover.",
           "An answer that does not decode reads “Podcast search returned an invalid response.”"}),
      documentationSection(
          "RSS acquisition and parser",
          "A feed is fetched within 8 MiB and 20 seconds of silence and read as RSS 2.0 or Atom into the show’s title, "
          "author and artwork and at most 512 playable episodes, newest first. No external entity is resolved, "
          "internal ones are bounded, and the first well-formedness error ends the read.",
          {"Only http and https addresses are accepted; anything else reads “Enter a valid podcast RSS URL.”",
           "A feed over the limit reads “Podcast feed exceeds the 8 MB limit.”",
           "Descriptions are cut to 4,096 characters and element texts to 8,192 bytes."}),
      documentationSection(
          "Subscription persistence",
          "Followed shows are stored as a JSON list under podcastSubscriptions in Orvanta’s settings, and the chosen "
          "show under selectedPodcastSubscription. Episodes are not stored: the selected show’s feed is fetched again "
          "when the card loads it.",
          {"Removing the selected show stops playback and selects the first remaining show.",
           "The list is read one item at a time, so a damaged entry does not discard the others.",
           "No audio is downloaded for offline use."}),
      documentationSection(
          "Media engine playback",
          "Episodes stream straight from the publisher’s address through Orvanta’s media engine, which decodes the "
          "audio and plays it on the sound server’s default output. The card has back and forward steps of 5 seconds "
          "and play or pause, and the position is observed every 500 ms.",
          {"A source that cannot be read stops playback rather than retrying.",
           "Times read m:ss under an hour and h:mm:ss from an hour.",
           "Without a sound server, playback is silent and one log line says so."}),
      documentationSection(
          "Artwork and presentation",
          "Show and episode artwork is loaded only from http or https addresses through the shared image loader, off "
          "the main thread, and drawn as a rounded square. A microphone placeholder stands while there is no picture, "
          "and a failed load keeps it.",
          {"Local file addresses in a feed never load artwork.",
           "The card shows the show chooser, the episode picker and the player.",
           "While no episode is loaded, the title reads “No podcast selected” or “Select an episode”."}),
      documentationSection(
          "Lifecycle and error behavior",
          "Each feed load and search runs as its own task with a stop token, and a newer operation supersedes an older "
          "one, whose result is dropped. Failures leave fixed texts such as “Orvanta could not read that podcast "
          "feed.” or “That feed has no playable audio episodes.” in the card.",
          {"A directory search runs alongside a feed load without cancelling it.",
           "AI Chat can pause and stop playback, including playback started by hand.",
           "A feed with no item carrying a web audio address is refused."}),
      documentationSection(
          "Privacy and network limits",
          "Directory searches go to the directory service and feeds and audio come from each publisher, who see this "
          "computer’s address and the user agent Orvanta/0.1 Podcast Reader. Nothing about listening is sent to "
          "Orvanta.",
          {"No account, tracking of plays or sync is involved.",
           "Episode addresses are used as the feed gives them.",
           "Large feeds over 8 MiB cannot be followed."}),
  };
}

}  // namespace Orvanta
