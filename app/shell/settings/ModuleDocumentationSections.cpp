/*
 * Supplies the built-in explanatory text for a desktop module as an ordered list of sections, each
 * with a title, a body paragraph and bullets. A request enters through
 * moduleDocumentationSections, whose switch either calls one of the builders in the unnamed
 * namespace or forwards to a function dedicated to that module. The local builders pass their
 * literals through documentationSection, which decodes them into Qt strings. Nothing is cached and
 * the local builders share no mutable state, so every call builds its list afresh and calls need
 * no particular order. The prose is fixed text: numbers, file names and labels quoted in it do not
 * follow the code they describe.
 */
#include "app/shell/settings/ModuleDocumentationSections.h"

#include "app/interfaces/info/VocabularyCatalog.h"

namespace Orvanta {

// Decodes everything from the caller's pointers into strings owned by the result before returning.
// That matters for the bullets in particular: the array behind a braced initializer_list is a
// temporary that ends with the calling expression, so keeping the list or its pointers would leave
// them dangling. The function sits outside the unnamed namespace and so has external linkage,
// unlike the local section builders. Any number of bullets is accepted, including none, which
// gives a section with an empty bullet list.
ModuleDocumentationSection documentationSection(const char* title, const char* body,
                                                std::initializer_list<const char*> bullets) {
  // Aggregate initialization goes by position: title, body, then an empty bullet list that the
  // loop fills. Reordering the members of the struct would therefore swap title and body here
  // without an error, since both are strings. The literals hold characters outside ASCII, such as
  // curly quotes, the ellipsis and the degree sign, so they must be decoded as UTF-8; a Latin-1
  // conversion would turn each of them into several wrong characters.
  ModuleDocumentationSection result{QString::fromUtf8(title), QString::fromUtf8(body), {}};
  // Appending in iteration order keeps the bullets in the order they are written. The length of
  // each string is found from its terminating zero, so a literal with an embedded zero would be
  // cut there. A null pointer decodes to a null QString and would still be appended, giving a
  // blank bullet and not a shorter list.
  for (const char* bullet : bullets) result.bullets.append(QString::fromUtf8(bullet));
  // The local is deliberately usable as a plain non-const value, so it is constructed in place or
  // moved out, and the strings and bullet list are not duplicated on the way to the caller.
  return result;
}

namespace {

// A short name that keeps the long tables below readable. The auto deduces a pointer to the
// function, and that pointer keeps the exact parameter types, which is what lets a bare braced
// list of literals convert to the initializer_list parameter. A generic lambda with auto
// parameters could not deduce a type from such a list. A function pointer also carries no default
// arguments, so each call has to pass title, body and bullets. It must stay below the definition
// of documentationSection and above the first builder.
constexpr auto section = documentationSection;

// Builds the seven clock sections, from drawing through time zones and the converter to the limits
// of accuracy. Several statements depend on one another: the converter section explains
// consistency by shifting one absolute date, and the time-zone section explains it by resolving
// the offset for that exact date. If the converter ever worked with stored numeric offsets, both
// sections would have to be rewritten, not just one.
QList<ModuleDocumentationSection> clockSections() {
  // The braces select QList's initializer_list constructor, so the sections appear in exactly the
  // order written and moving a call moves it for the reader. Two neighbouring literals without a
  // comma are joined into one string. This is how long paragraphs are split over lines, and why
  // each fragment but the last ends in a space. It also means that a comma lost between two
  // bullets merges them silently: three bullets would become two, with no error. For the rounding
  // rule in the text, 10:10 becomes 10:00 and 10:20 becomes 10:30.
  return {
      section("Rendering architecture",
              "The clock is a Qt widget driven by the AppModel wall-clock date. Digital mode formats that date "
              "independently for each configured zone; analog mode derives hour, minute, and second components and "
              "converts them to continuous hand angles around a painted coordinate system.",
              {"The hour hand includes the current minute fraction, and the minute hand includes the current second "
               "fraction.",
               "Ten analog faces share the same time geometry but vary their marks, numerals, hand dimensions, and "
               "decorative paths.",
               "Digital output supports 12- or 24-hour formatting, selectable font design and weight, and one large "
               "or multi-zone layouts."}),
      section("Time-zone identity and DST",
              "Orvanta persists IANA identifiers such as Asia/Tokyo or America/Los_Angeles instead of storing a "
              "numeric offset. The time-zone database resolves the offset for the exact displayed date, so converter "
              "results follow historical and future daylight-saving transitions.",
              {"Invalid identifiers are removed during normalization, duplicates are suppressed, and at least one "
               "valid fallback zone is retained.",
               "Displayed GMT labels are computed from the zone’s offset at the displayed date, including half-hour "
               "and quarter-hour offsets.",
               "The available-zone picker is sourced from the system’s known time-zone identifiers and sorted by "
               "localized presentation."}),
      section("Linked converter algorithm",
              "The converter chooses the first configured zone as its reference, rounds the activation time to the "
              "nearest 30-minute boundary, then shifts one absolute date across all zones. Because every column "
              "formats the same instant, date rollovers and DST changes remain internally consistent.",
              {"The adjustment slider advances in 30-minute steps across a bounded multi-day range.",
               "Call-suitability markers classify local times after 01:00 and before 08:00 as inconvenient.",
               "Disabling the converter, hiding it, or reducing the configuration to one zone clears its transient "
               "anchor state."}),
      section("Refresh and lifecycle",
              "The display consumes Orvanta’s shared current-date state rather than creating one timer for every "
              "clock. The dashboard refresh pipeline advances that state while the application is running, and "
              "every formatter receives the target time zone before producing time or date text.",
              {"Clock values are derived state and are not written to a history database.",
               "Changing system time, locale, or the system zone is reflected on subsequent renders.",
               "No NTP client, background daemon, or independent network synchronization is implemented."}),
      section("Configuration and persistence",
              "Style, face, font, format, converter visibility, and the ordered zone-identifier array are stored in "
              "the user defaults through AppModel. Mutations are validated before persistence, and the multi-zone "
              "collection is capped at four entries to preserve predictable dashboard layout.",
              {"Removing a zone is rejected when it would leave the list empty.",
               "Suggested additions avoid identifiers already in the array.",
               "The converter’s active date and slider offset are intentionally session-only state."}),
      section("Data flow and privacy",
              "Input is limited to the computer’s system date, locale, calendar, and the user-selected time-zone "
              "identifiers. Rendering and conversion occur entirely in process; no city name, zone choice, time "
              "value, or usage event is transmitted to Orvanta or a third-party service.",
              {"The module requests no permission and opens no socket.",
               "AI Chat can read a bounded textual clock snapshot only when its local app-data tool selects the "
               "clocks scope.",
               "That snapshot is marked as untrusted user data before it is supplied to a chosen AI provider."}),
      section("Accuracy and failure boundaries",
              "Correctness depends on the system clock and the time-zone database installed with the operating "
              "system. Orvanta does not independently detect clock drift, validate network time, or ship its own "
              "IANA rules, so incorrect system time or stale zone data propagates to the display.",
              {"Unknown saved identifiers fall back rather than being interpreted as UTC.",
               "Converter results are scheduling aids, not authenticated timestamps.",
               "Leap-second presentation follows the operating system rather than an Orvanta-specific model."}),
  };
}

// Builds the seven temperature sections, following a reading from the sensor through sampling,
// storage and chart to the keep-awake cut-off. Some figures occur more than once and have to be
// edited together. The 60-second sampling interval returns as "a minute later" under failure
// handling, and 35 °C is both the lowest selectable cut-off and the battery limit under which the
// 30-second grace applies. The history file name is also repeated with its journal and lock
// suffixes.
QList<ModuleDocumentationSection> temperatureSections() {
  // Worked numbers for checking the wording: a battery attribute of 345 in tenths means 34.5 °C,
  // while an hwmon input of 45000 in millidegrees means 45 °C, so the two units must not be mixed
  // up when editing. For the trend, 30.0 °C followed by 30.3 °C within ten minutes reads as
  // rising, and 30.2 °C would read as steady. For the grace, samples come at least 60 seconds
  // apart, so a 30-second grace that starts at one sample has run out by the next.
  return {
      section("hwmon sensor pipeline",
              "Orvanta reads the battery temperature from the first BAT* device of the power-supply class in sysfs, "
              "whose temp attribute carries tenths of a degree Celsius. CPU and GPU temperatures are the hottest "
              "inputs of the hwmon devices whose drivers Orvanta recognizes, read in millidegrees; values outside "
              "1 to 125 °C are discarded as implausible.",
              {"CPU sensors come from coretemp, k10temp, zenpower and cpu_thermal; Tctl is skipped where Tdie exists "
               "because it carries a fan-control offset.",
               "GPU sensors come from amdgpu, nouveau, radeon, i915 and xe, leaving out memory inputs labelled mem "
               "or vram.",
               "A missing battery, attribute or sensor yields an absent reading, never a zero."}),
      section("Sampling scheduler",
              "AppModel runs one temperature task on the main thread that records a sample every 60 seconds, "
              "counted from the end of one pass to the start of the next. Each TemperatureSample holds the battery, "
              "CPU and GPU temperatures, the system thermal state, and whether a keep-awake session was running and "
              "the lid was closed.",
              {"Hardware reads and history writes run off the main thread, so a slow sensor never blocks the "
               "desktop.",
               "A failed query degrades to an absent value or to false; the sample is still produced.",
               "The same sample drives the module, the thermal rows of the menu and the keep-awake safety check."}),
      section("History store and retention",
              "Samples are kept in temperature-history.json in Orvanta’s data folder, a compact JSON snapshot, plus "
              "an append-only temperature-history.json.journal in JSON Lines, so a steady append writes one short "
              "line. Every operation holds an exclusive lock on the owner-only temperature-history.json.lock file, "
              "and the journal is folded into the snapshot when the history is compacted.",
              {"Dates are written in ISO 8601 UTC with whole seconds.",
               "Samples older than the retention setting are pruned; a stored retention below one day keeps 30 "
               "days instead of emptying the history.",
               "“Clear Temperature History…” in Settings removes every stored sample after a confirmation."}),
      section("Trend and chart derivation",
              "The module shows the last hour of battery samples as an area under a cardinal spline of tension 0.5 "
              "through every point, drawn with QPainter. The trend compares the latest battery temperature with the "
              "earliest one no older than ten minutes before it.",
              {"A change of at least 0.3 °C either way reads as rising or falling; anything smaller is steady.",
               "Fewer than two readings in the window give no trend.",
               "Samples without a battery reading are skipped by both the chart and the trend."}),
      section("Thermal safety state machine",
              "While a keep-awake session runs, every sample is checked against the safety rules. With the cut-off "
              "enabled, a battery at or above the chosen threshold (35 to 50 °C, 45 °C by default) ends the session; "
              "a serious or critical thermal state ends it too, after a 30-second grace while the battery is below "
              "35 °C.",
              {"The reason for an ending is shown as the safety message in the menu’s thermal rows.",
               "The grace is measured on a monotonic clock from the first sample of the spell.",
               "Linux reports no thermal pressure, so on this build only the battery threshold can end a session."}),
      section("Failure handling",
              "A failed write of the history does not stop the sampling: the live reading keeps updating and the "
              "next sample is tried again a minute later. The snapshot is replaced through a temporary file, so an "
              "interrupted compaction leaves the previous history intact.",
              {"A temperature that is not a finite number is never written.",
               "The store refuses symbolic links and non-regular files.",
               "A computer without a battery shows no battery value instead of a guess."}),
      section("Privacy, interpretation, and limits",
              "All readings stay on this computer; no temperature is sent to Orvanta or a third party. The values "
              "are what the kernel drivers report, so their accuracy and placement depend on the hardware and "
              "driver.",
              {"AI Chat can read a bounded summary of the readings only through its local app-data tool.",
               "The module does not control fans; fan boost is a separate feature.",
               "Readings are indications, not calibrated measurements."}),
  };
}

// Builds the eight system metrics sections. Each figure is described together with its source,
// such as /proc/stat, /proc/meminfo, /proc/pressure/memory or statvfs, because the source
// determines what the number means and when it can be absent. The thermal section overlaps with
// the temperature module's text: both say that Linux reports no thermal pressure to applications.
// A build that gains such a provider needs both texts changed, or the two modules will contradict
// each other in front of the reader.
QList<ModuleDocumentationSection> systemMetricsSections() {
  // The processor share as described: if the counters advance by 200 ticks between two snapshots
  // and 150 of those are idle or I/O wait, the usage is 50 / 200 = 25 %. With no advance the
  // division would be 0 / 0, which is why the text promises no value instead of 0 %. The critical
  // memory level of 10 % over ten seconds corresponds to one second in which all work stalled.
  // With a refresh every 2 seconds, a storage result cached for 300 seconds serves roughly 150
  // refreshes.
  return {
      section("Reader architecture",
              "SystemMetricsReader takes a snapshot on demand: processor usage since the previous snapshot, memory "
              "use with a pressure score, and the capacity of the volume that holds “/”. AppModel owns one reader "
              "and refreshes it from its metrics task.",
              {"Every figure comes from procfs, sysfs or statvfs; no helper process is started.",
               "A figure that cannot be read is absent for that snapshot only.",
               "The same refresh also measures Orvanta’s own CPU, memory and storage use."}),
      section("CPU utilization calculation",
              "Processor usage is the share of busy time between two readings of the kernel’s cumulative CPU "
              "counters in /proc/stat, summed over every processor. The first snapshot has nothing to compare with "
              "and shows no value.",
              {"Counters that did not move between two readings give no value rather than 0 %.",
               "Idle and I/O-wait time count as not busy.",
               "Orvanta’s own share uses the process CPU clock over the monotonic clock, capped at one full core."}),
      section("VM and memory-pressure model",
              "Memory use is read from /proc/meminfo, and the pressure level from the kernel’s pressure-stall "
              "information in /proc/pressure/memory. The level is critical when all work stalled at least 10 % of "
              "the last ten seconds, a warning when some work did, and normal otherwise.",
              {"Without pressure-stall information the level stays normal.",
               "Memory is shown with the byte-count style of the desktop.",
               "Orvanta’s own footprint counts anonymous, shared and swapped memory, not file pages."}),
      section("Thermal pressure",
              "The tile shows the system thermal state through the same stand-in the temperature module uses. Linux "
              "reports no thermal pressure to applications, so this build shows the nominal state unless another "
              "provider is installed.",
              {"The row is read when it appears and whenever a change is announced.",
               "No sensor is polled for this tile.",
               "Battery and chip temperatures belong to the temperature module."}),
      section("Disk-capacity source",
              "Disk use is the total and available capacity of the volume that holds the root folder, read with "
              "statvfs. Other mounted volumes are not added.",
              {"Available capacity is what an unprivileged user can still write.",
               "A failed call leaves the figure absent.",
               "Orvanta’s own storage counts its data and cache folders and its install folder, regular files "
               "only."}),
      section("Refresh and concurrency",
              "AppModel’s metrics task refreshes every 2 seconds on the main thread, counted from the end of one pass "
              "to the start of the next; the reads themselves run off the main thread. Orvanta’s own storage walk is "
              "cached for 300 seconds and stops after 5 seconds.",
              {"A refresh that is cancelled drops its results.",
               "Symbolic links are never followed during the storage walk.",
               "Stopped tasks end with the model; nothing keeps running after quit."}),
      section("Presentation semantics",
              "Metrics appear as tiles in a fixed order, each with a percentage or byte count and a bar for its "
              "share. Memory pressure above normal is called out in its own colour.",
              {"A figure that could not be read is not shown as a number.",
               "The keep-awake controls sit at the end of the module.",
               "Percentages are whole numbers."}),
      section("Privacy and failure boundaries",
              "Metrics are computed locally and are not stored as history. Nothing is sent to Orvanta or a third "
              "party; AI Chat sees a bounded textual snapshot only when its local app-data tool asks for it.",
              {"The module needs no permission.",
               "Values describe the whole machine, not a single application, except the rows for Orvanta itself.",
               "Containers and virtual machines may report the host’s or a limited view of the counters."}),
  };
}

// Builds the seven calculator sections. They describe one chain of rules, so a change to one tends
// to affect the others: entry decides when a digit starts a new number, sequencing decides when a
// pending operation runs, and formatting decides what text the next key finds on the display. The
// rule that exponent text is never extended follows from this, as adding a digit to 1e12 would
// give 1e123, a very different number.
QList<ModuleDocumentationSection> calculatorSections() {
  // Examples for the rules in the text. Without precedence, 2 + 3 × 4 = gives 20, because pressing
  // × first completes 2 + 3. A result of 2.9999999999 lies 1e-10 from 3, inside the 1e-9
  // tolerance, and shows as 3; one third shows as 0.333333333 with nine significant digits. The
  // quotation marks around Error and the key names are curly, so they are ordinary characters
  // inside the literal. Straight ones would end the string and need a backslash.
  return {
      section("State-machine architecture",
              "CalculatorState holds everything the calculator shows: the display, the expression line, an error "
              "flag, the accumulator, the pending operation and whether the next digit starts a new number. It lives "
              "in AppModel, so it survives the view being rebuilt, moved or expanded.",
              {"The view keeps no state of its own; every key calls one operation of the state.",
               "AC replaces the state with the initial one.",
               "The state is carried across an update restart but not written to the settings."}),
      section("Number entry and normalization",
              "Digits extend the display up to 12 numeric digits; a leading 0 is replaced by the first digit. The "
              "decimal point is added at most once, and the sign key toggles a leading minus.",
              {"Further digits beyond 12 are ignored.",
               "After a result, a digit or point starts a new number.",
               "Text in exponent form is never extended: a new digit starts a fresh number."}),
      section("Operation sequencing",
              "The calculator uses immediate execution without operator precedence: each operation key first "
              "completes the pending operation. “=” applies the pending operation once and shows the full expression "
              "above the result.",
              {"There is no repeated equals, backspace or clear-entry key.",
               "Choosing another operation before a new number replaces the pending one.",
               "Percent divides the shown number by 100."}),
      section("Formatting and precision",
              "Results are double-precision values. A value within 1e-9 of a whole number below 1e12 is shown without "
              "decimals; other values use nine significant digits, switching to exponent form such as 1.5e-07 or "
              "1e12 where that is shorter.",
              {"Magnitudes below 1e-10 show as 0, and a tiny negative result never shows as -0.",
               "Numbers are formatted independently of the locale, with a point as separator.",
               "Floating-point rounding can show in the last digit."}),
      section("Error and recovery behavior",
              "Dividing by zero shows “Error” with “Cannot divide by zero” above it. Most keys then reset the "
              "calculator before acting, so the next entry starts cleanly.",
              {"AC always returns to 0.",
               "A result too large to represent shows “Error”.",
               "No error is logged or reported elsewhere."}),
      section("Rendering and accessibility",
              "The module is a Qt widget with a two-line display over a five-row keypad. The number line shrinks to "
              "fit long values, and every key has an accessible name such as “Add” or “Divide”.",
              {"The equals key carries the theme color.",
               "Keys respond to the pointer; there is no keyboard input.",
               "The layout keeps its key height in every desktop presentation."}),
      section("Privacy, persistence, and limits",
              "All arithmetic happens in process; nothing is sent anywhere. The calculator has no memory keys, no "
              "history tape and no scientific functions.",
              {"AI Chat can read and operate the calculator only through its local app-control tools.",
               "The state is cleared when Orvanta quits, except across an update restart.",
               "Results are a convenience, not audited financial arithmetic."}),
  };
}

// Builds the seven calendar sections. The central rule they convey is that the local entry is the
// source of truth and the desktop calendar only a mirror; the sections on access, identity,
// synchronization and privacy all rely on it. The identity and synchronization sections both
// describe finding an event through its stored identifier or its link, so a change to that lookup
// has to be reflected in both. The link and property name appear here as prose, and editing them
// changes nothing about the events themselves.
QList<ModuleDocumentationSection> calendarSections() {
  // The day placeholder in the link is written in angle brackets and is passed on unescaped, as no
  // escaping or formatting takes place on the way into the result. It therefore appears as written
  // only where the body is shown as plain text; a view that interprets markup could take it for a
  // tag and drop it. The two intervals in the month section are independent: the 60 seconds
  // concern rereading mirrored events, the half second concerns saving an edited day.
  return {
      section("Local data model",
              "Each day can hold one entry of free text with an optional reminder, kept by AppModel in Orvanta’s "
              "settings. The month grid uses Gregorian local dates and starts the week on the locale’s first "
              "weekday.",
              {"Entries are keyed by their day, so one day never holds two entries.",
               "The day editor saves on its own; there is no save button.",
               "Reminders are delivered through the desktop’s notification server."}),
      section("Evolution Data Server access",
              "Mirroring to a desktop calendar is off until the user turns it on. Orvanta then talks to Evolution "
              "Data Server over D-Bus; full access means the source registry answers, and without it the mirror "
              "stays idle with an explanation.",
              {"No calendar account is added or changed by Orvanta.",
               "Without the data server the calendar still works locally.",
               "The mirror never reads events that Orvanta did not create."}),
      section("Writable-calendar selection",
              "The user picks one of the enabled calendar sources whose client is not read-only. Entries are "
              "mirrored only into that calendar.",
              {"Read-only calendars are never offered.",
               "Only enabled calendar sources are listed.",
               "Moving to another calendar creates the entry there before removing the old copy."}),
      section("Orvanta event identity",
              "A mirrored entry becomes an all-day event carrying the link tessarine://calendar-entry/<day> and the "
              "property X-ORVANTA-CALENDAR-ENTRY. Orvanta takes over the event its stored identifier names, else the "
              "first event of the day that carries the day’s link.",
              {"The stored identifier joins the percent-encoded source and event UIDs.",
               "A reminder becomes one display alarm on the event.",
               "When the identifier is missing or stale, the link finds the event again and re-links the entry."}),
      section("Month query and refresh",
              "The month view reads the mirrored events of the displayed month and refreshes every 60 seconds while "
              "it is shown. Days with an entry or a reminder are marked in the grid.",
              {"Switching months starts a fresh query.",
               "The refresh is keyed to the visible month and the chosen calendar.",
               "Editing a day saves automatically after half a second."}),
      section("Synchronization semantics",
              "Orvanta’s local entry is the source of truth: each save writes the entry, then updates, creates or "
              "removes its mirrored event. Saves of one day never interleave, and a second save without an "
              "identifier finds the first one’s event by its link and marker.",
              {"Every service call runs to its end before the next save of that day starts.",
               "Entries become all-day events; the reminder is the only timed part.",
               "The local entry is saved even when the data server cannot be reached."}),
      section("Privacy and failure boundaries",
              "Entries stay on this computer unless the mirror is on, in which case they reach the chosen calendar "
              "and whatever accounts sync it. The service calls can wait on D-Bus, and a data server that does not "
              "answer leaves the mirror unavailable.",
              {"AI Chat reads bounded entry text only through its local app-data tool.",
               "Entry text is shown as plain text.",
               "No network request is made by the module itself."}),
  };
}

// Builds the seven notepad sections. The limit of 15 lines is stated twice, once for the layout
// and once under functional limits, and what ends editing is described under both editor
// architecture and interaction, so either change needs two edits. The text also separates what is
// visible from what is kept: beyond the limit the note scrolls, while the whole text stays stored.
// A 40-line note thus shows 15 lines at a time and loses none.
QList<ModuleDocumentationSection> notepadSections() {
  // These sections quote details owned by other code: the settings key desktopNote, the
  // placeholder shown in an empty note and the scope under which AI Chat reads the text. They are
  // copied by hand into literals, so renaming any of them elsewhere still builds and leaves the
  // old name here. The privacy section says outright that the note is not encrypted; that sentence
  // warns the user against keeping passwords in it and should survive any shortening.
  return {
      section("Editor architecture",
              "The note shows its text in place; a click on the text or the pencil turns it into an editor, and "
              "the checkmark, Escape, a click outside or the loss of focus ends editing. Every keystroke goes to "
              "AppModel’s desktop note.",
              {"An empty note shows “Click to edit note”.",
               "The text is plain text; nothing is interpreted as markup.",
               "Editing never opens a separate window."}),
      section("Dynamic layout algorithm",
              "The note area grows with its text up to 15 lines, measured at the application’s text size and the "
              "column width, and scrolls beyond that. The height is recomputed whenever the text or the text size "
              "changes.",
              {"An empty note keeps room for its placeholder line.",
               "Scrolling is enabled only when the text exceeds the line limit.",
               "The card’s title row holds the module’s other controls."}),
      section("Persistence path",
              "The text is stored under the desktopNote key of Orvanta’s settings file, written atomically through "
              "a temporary file. It is restored at launch before the desktop appears.",
              {"No separate note file exists.",
               "Each change is saved without a save button.",
               "A note that was never written starts empty."}),
      section("Interaction and lifecycle",
              "While editing, a click anywhere outside the note ends editing through an application-wide event "
              "filter, which is removed when editing ends.",
              {"Escape ends editing without discarding text.",
               "Focus loss ends editing.",
               "Only one note exists; it is shared by every desktop presentation."}),
      section("AI app-data scope",
              "AI Chat can read the note through its local app-data tool when it asks for the note scope. The text "
              "is bounded and marked as untrusted user data before it reaches the chosen AI service.",
              {"The assistant can change the note only through its app-control tools.",
               "Nothing is sent while AI Chat is not asked.",
               "The note is not used for memory learning by itself."}),
      section("Privacy and local security",
              "The note stays in the settings file in the user’s configuration folder and is readable by the user’s "
              "account. It is not encrypted, so it is not a place for passwords.",
              {"No network request is made by the module.",
               "The settings file is replaced atomically.",
               "Removing Orvanta’s settings removes the note."}),
      section("Functional limits and recovery",
              "The note is a single plain-text field without formatting, attachments, history or undo beyond the "
              "editor’s own. A crash loses at most the keystroke being written.",
              {"Very long notes remain stored but show 15 lines at a time.",
               "Links are not made clickable.",
               "There is one note per user, not per display."}),
  };
}

// Builds the twelve AI Chat sections, the longest of the local lists. Three kinds of stored text
// are kept apart on purpose and must not be blurred when editing: conversations with their working
// summaries, facts learned automatically into Memories.sqlite3, and entries the user explicitly
// asked to keep in User Memory.md. The difference has consequences for the user, since the text
// says that resetting the AI history deletes the first two but leaves the explicit entries in
// place.
QList<ModuleDocumentationSection> aiChatSections() {
  // Several sections describe what this particular build can do: wallpaper commands that only
  // answer, and dictation and voice services that are not installed. They are unconditional
  // literals, so installing such a service does not alter the text. The budgets carry different
  // units and should keep them: 4,000 characters for a working summary, 5,000 facts for learned
  // memory, 500,000 bytes for the explicit file. Bytes and characters differ outside ASCII; a
  // Japanese character usually takes three bytes in UTF-8, so that file holds about 166,000 of
  // them.
  return {
      section("AI animated wallpapers",
              "The animated wallpaper configuration can hold a scene made in AI Chat, offered as “AI Generated” in "
              "Settings while one is stored. In this build the assistant’s wallpaper commands answer that the "
              "animated wallpaper cannot be controlled yet, so no scene is made from the chat.",
              {"A stored scene that fails validation is dropped and the built-in scene is kept.",
               "Choosing another scene keeps a generated one stored for later.",
               "The built-in scenes are chosen and tuned in Settings."}),
      section("Orvanta AI transport",
              "Without a personal key, requests go to the hosted Orvanta AI service over HTTPS. With personal keys "
              "turned on, requests go directly to the chosen provider (OpenAI, Anthropic or xAI) with the key read "
              "from the desktop keyring.",
              {"Keys are never written to a file or a log.",
               "A missing key for the selected provider falls back to managed AI.",
               "Cancelled requests are aborted and their late replies dropped."}),
      section("Request assembly and model controls",
              "Each turn sends the conversation’s recent messages, the working summary, relevant memories and the "
              "application prompt to the selected model with its reasoning setting. Tool calls run one round at a "
              "time until the model answers.",
              {"The model picker offers each provider’s models or a custom model id.",
               "Only one turn runs at a time per session.",
               "A turn that is cancelled writes nothing more to the conversation."}),
      section("Conversation persistence and compaction",
              "Conversations are saved as files in the Conversations folder of the local AI Workspace. When a "
              "conversation grows long, its oldest messages are compacted into a working summary of at most 4,000 "
              "characters and a dated episode.",
              {"A compaction is applied only when its reply is valid as a whole.",
               "A user action during compaction leaves nothing half-applied.",
               "“Reset AI History…” deletes conversations, summaries, memories and History.md."}),
      section("Local learning and retrieval",
              "With learning on, Orvanta extracts durable facts such as names, preferences, projects, decisions and "
              "open work into Memories.sqlite3, an SQLite database with full-text search. Relevant facts and recent "
              "episodes are recalled into each request as untrusted data within character budgets.",
              {"Text that looks like a credential, key or card number is never stored.",
               "At most 5,000 facts are kept; pinned facts are never pruned.",
               "“Manage AI Memory…” lets you search, edit, pin and forget facts and episodes."}),
      section("Explicit user-conveyed memory",
              "Entries the user asks the assistant to remember are appended to User Memory.md in the AI Workspace, "
              "separately from learned facts. The file is limited to 500,000 bytes and replaced atomically.",
              {"Entries survive a reset of the AI history.",
               "Refused entries leave the file unchanged.",
               "Relevant entries are recalled into every turn."}),
      section("Workspace filesystem sandbox",
              "The assistant’s file tools work only inside the local AI Workspace folder. Paths are resolved and "
              "checked before any read or write, and symbolic links out of the folder are refused.",
              {"Orvanta provides no shell access.",
               "Project files live in the Projects folder.",
               "“Show in Files” opens the workspace in the file manager."}),
      section("Bounded Orvanta app data",
              "AI Chat reads module state through one local app-data tool with named scopes such as clocks, "
              "calendar or note. Each answer is bounded in size and marked as untrusted data.",
              {"Only the scopes the model asks for are read.",
               "App data is read at request time, never collected in the background.",
               "Module changes go through the same commands as the desktop controls."}),
      section("Message dictation",
              "Dictation into the composer needs a speech service, which this build does not install yet. Until "
              "then the composer takes typed text only.",
              {"No audio is captured for dictation.",
               "Stopping the application stops any dictation service that is installed.",
               "The typed draft is kept while the module is moved or hidden."}),
      section("Realtime voice status",
              "Voice Mode needs the realtime voice service, which this build does not install yet, so the chat shows "
              "no voice status. The voice settings are kept and take effect once the service is present.",
              {"No microphone is opened by AI Chat.",
               "Removing a key also stops a voice session that uses it.",
               "The idle time-out setting applies to the next voice session."}),
      section("Privacy, security, and failure boundaries",
              "Messages, memories and requested app data are sent to the selected AI service only when a request is "
              "made. Stored data stays in the local AI Workspace; the memory database and memory files are readable "
              "by their owner only.",
              {"A corrupt memory database is kept aside and a new one started, with a notice.",
               "Errors are shown in the chat’s status line.",
               "Turning learning off stops using and updating learned memory."}),
      section("Window and lifecycle behavior",
              "The chat is available as a desktop card and as a detached panel, both showing the same session. The "
              "session loads its history at launch and saves the open conversation before quitting.",
              {"Only one session exists per application.",
               "A request still running at quit is cancelled.",
               "Hiding the card keeps the conversation and the draft."}),
  };
}

// Builds the seven model viewer sections. The file formats are named in more than one place with
// different roles: OBJ and PLY go through assimp, STL through Orvanta's own readers, and the list
// of unsupported formats closes the second section. Adding a format therefore touches the
// rendering, appearance and import sections. Unlike the other local builders, this one writes its
// apostrophes as straight ASCII marks, so a text search for a phrase with a curly apostrophe finds
// the other modules but not this one.
QList<ModuleDocumentationSection> modelViewerSections() {
  // The import limits apply at different stages, and the wording keeps them in that order. The 25
  // MB file size can be tested before parsing, whereas the 250,000 vertices, 500,000 triangles and
  // 48 MB of buffers are known only once the mesh is decoded. A file of 20 MB can thus pass the
  // first test and still be refused for holding 600,000 triangles. This is why the last bullet
  // calls the file size a preflight bound and not a guarantee of peak memory; shortening that
  // sentence would promise too much.
  return {
      section("Rendering architecture",
              "assimp reads a selected OBJ or PLY mesh, and Orvanta's own readers read STL, on a serial background "
              "worker. An OpenGL scene view presents a normalized copy with one neutral material, a directional "
              "light, an ambient light and an orthographic camera. Compact, expanded and Rado Redozuz views share "
              "imported geometry and material buffers.",
              {"The importer is the system's assimp library and the renderer uses OpenGL through Qt; there is no "
               "other runtime dependency.",
               "Each presentation owns a small node hierarchy and camera while reusing the same immutable mesh "
               "geometry.",
               "The example cube is generated on request and does not require a bundled model, texture or media "
               "file."}),
      section("Supported files and appearance",
              "Open or drop a local OBJ, STL or PLY file. The importer checks that it supports its extension and "
              "that it contains triangle mesh geometry. The viewer uses a neutral shaded finish, optionally changed "
              "to wireframe, rather than reproducing a source application's material appearance.",
              {"Material libraries and texture references are never opened, and external texture images are not "
               "decoded for display.",
               "Imported cameras, lights, physics, actions and animation tracks are omitted from the presentation "
               "scene.",
               "GLB, glTF, USD, USDZ, CAD assemblies and animated playback are outside this initial viewer's file "
               "support."}),
      section("Camera and interaction",
              "Drag the preview to orbit horizontally and vertically, and scroll or pinch to zoom. Arrow keys orbit "
              "a focused preview; the expanded interface also provides labeled orbit and zoom buttons. Reset View "
              "restores a consistent oblique angle and the original fit without changing the imported mesh.",
              {"The mesh is centered and scaled from its native bounds, so original coordinates and units do not "
               "affect the fit.",
               "Camera fitting accounts for the viewport aspect ratio, including narrow and wide Rado Redozuz "
               "presentations.",
               "Pitch and zoom are bounded, and nonfinite camera inputs are rejected instead of reaching native "
               "rendering."}),
      section("Import and resource limits",
              "The viewer accepts one regular local file of at most 25 MB. Decoded geometry is limited to 250,000 "
              "vertices, 500,000 triangles and 48 MB of source mesh buffers. Object hierarchies are limited to 512 "
              "nodes and 32 levels, with at most 256 geometry elements. Invalid or empty geometry produces a "
              "readable error while preserving the previous model.",
              {"Only one import can run at a time, preventing concurrent native decoders and multiple pending model "
               "buffers.",
               "Bounds are checked for finite values and nonzero extent before the mesh is normalized for viewing.",
               "assimp parses an OBJ or PLY file before decoded limits can be checked, so file size is the preflight "
               "bound rather than a hard peak-memory guarantee."}),
      section("Refresh and lifecycle",
              "The OpenGL view redraws when scene content, camera state, wireframe mode or viewport size changes. "
              "Continuous rendering and animation playback are disabled, and no simulation, polling loop, timer or "
              "auto-rotation is introduced. Dismantling a presentation releases its scene and camera references.",
              {"Unrelated app state updates leave the camera unchanged and do not request another frame from the "
               "viewer.",
               "Clear releases the displayed model and cancels a pending import; native parsing already in progress "
               "finishes on its worker.",
               "A generation check prevents a cancelled or cleared import from restoring obsolete mesh content after "
               "completion."}),
      section("Storage and privacy",
              "Models are read from the file selected by the user, and original files remain intact. Mesh buffers "
              "and camera controls exist only for the current session; the viewer creates no model archive, "
              "thumbnail cache or recent-file list. Ordinary module visibility, ordering and side preferences "
              "persist through existing desktop layouts.",
              {"Viewing is entirely local: no model is uploaded, no external texture is downloaded and no account "
               "is needed.",
               "Opening the module after relaunch starts empty and avoids decoding a remembered file during "
               "application startup.",
               "AI status can expose bounded mesh metadata when requested; model bytes and a rendered preview are "
               "not supplied to AI."}),
      section("Accessibility and assistant controls",
              "The module participates in the same chooser, search, arrangement, expansion and Rado Redozuz "
              "controls as other built-in modules. Native buttons have labels, the preview accepts the first click "
              "and arrow keys, and English and Japanese interface strings explain the supported actions and errors.",
              {"Assistant commands expose status, example, open, clear, reset_view and bounded view settings through "
               "the existing tool bridge.",
               "The open command presents the native file chooser and does not accept or grant access to an "
               "arbitrary filesystem path.",
               "This is a visual mesh inspection tool; it does not edit geometry, measure engineering dimensions or "
               "certify manufacturing accuracy."}),
  };
}

}  // namespace

// Maps a module to its sections and returns them by value, so the caller owns the list and may
// change it without affecting later calls. An empty list is a normal result meaning there is
// nothing to show, and callers have to cope with it. For the modules built above, every call
// decodes all of that module's strings again, so code that needs the sections repeatedly, for
// example on each repaint, does better to keep the list.
QList<ModuleDocumentationSection> moduleDocumentationSections(DesktopModule module) {
  // There is deliberately no default label. Without one, a compiler with switch warnings enabled
  // can report an enumerator that has no case, so a newly added module is noticed at build time. A
  // default returning an empty list would hide the omission, and the module would simply appear
  // without documentation. Each case returns directly, so nothing falls through and the order of
  // the cases has no effect on the result.
  switch (module) {
    // From here to modelViewer the cases call the builders in the unnamed namespace above. Those
    // have internal linkage, so this switch is the only way to reach their text from elsewhere,
    // and they must be defined before this point because they have no separate declarations.
    case DesktopModule::clock: return clockSections();
    case DesktopModule::temperature: return temperatureSections();
    case DesktopModule::systemMetrics: return systemMetricsSections();
    case DesktopModule::calculator: return calculatorSections();
    case DesktopModule::calendar: return calendarSections();
    case DesktopModule::notepad: return notepadSections();
    case DesktopModule::aiChat: return aiChatSections();
    case DesktopModule::modelViewer: return modelViewerSections();
    // From this case on, the text comes from a function dedicated to the module, and its list is
    // passed on unchanged. Those functions follow one naming pattern, the module name followed by
    // DocumentationSections, and need external linkage to be callable here, which is why their
    // names are longer than those of the local builders.
    case DesktopModule::audioVisualizer: return audioVisualizerDocumentationSections();
    case DesktopModule::audioRecorder: return audioRecorderDocumentationSections();
    case DesktopModule::synthesizer: return synthesizerDocumentationSections();
    case DesktopModule::djDeck: return djDeckDocumentationSections();
    case DesktopModule::videoEditor: return videoEditorDocumentationSections();
    case DesktopModule::imageEditor: return imageEditorDocumentationSections();
    // This module has no sections, and its empty list is stated explicitly. The value equals the
    // fallback at the end, yet the case is still needed: it records that the enumerator has been
    // considered and keeps switch warnings quiet for it. A caller cannot tell this result from
    // that of an unknown value.
    case DesktopModule::rorirEvizar: return {};
    case DesktopModule::divaderaArena: return divaderaArenaDocumentationSections();
    case DesktopModule::radaRozev: return radaRozevDocumentationSections();
    case DesktopModule::moonLander: return moonLanderDocumentationSections();
    case DesktopModule::weather: return weatherDocumentationSections();
    case DesktopModule::moon: return moonDocumentationSections();
    case DesktopModule::tides: return tidesDocumentationSections();
    case DesktopModule::earthquakes: return earthquakesDocumentationSections();
    case DesktopModule::flightTracker: return flightTrackerDocumentationSections();
    case DesktopModule::xFeed: return xFeedDocumentationSections();
    case DesktopModule::podcasts: return podcastsDocumentationSections();
    case DesktopModule::todoList: return todoListDocumentationSections();
    // The one module whose text depends on more than the enumerator. It has two alternative sets
    // of sections, and exactly one of them is returned; they are never combined, so a statement
    // that holds for both variants has to appear in both.
    case DesktopModule::vocabularyStudy:
      // The condition is evaluated on each call and the choice is not remembered here. If
      // isEnabled gives a different answer later, the next call returns the other set, while a
      // list already handed out stays as it was. This call is also the reason for including
      // VocabularyCatalog.h. Both branches have to yield the same list type for the conditional
      // expression to work as the return value.
      return VocabularyCatalog::isEnabled() ? vocabularyCatalogDocumentationSections()
                                            : vocabularyCardsDocumentationSections();
    case DesktopModule::documents: return documentsDocumentationSections();
  }
  // Reached only for a value that matches no case, such as an integer cast to DesktopModule or an
  // enumerator added without a case. An enum variable can hold such values even when every
  // enumerator is handled, and running off the end of a function that returns a value is undefined
  // behaviour. With this line the caller gets an empty list instead.
  return {};
}

}  // namespace Orvanta
