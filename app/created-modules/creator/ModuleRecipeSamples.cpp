/*
 * Builds complete recipes in code, without parsing any JSON. sampleRecipe picks one by number; the
 * private builders assemble theirs from the small component, item and recipe helpers, and the
 * interactive ones come from the programs area. Nothing here runs the validation, so a changed
 * sample has to be kept within the rules of validate by hand.
 */
#include "app/created-modules/creator/ModuleRecipeSamples.h"

#include "app/created-modules/programs/ModuleProgramSamples.h"

namespace Orvanta {

namespace {

using Component = ModuleRecipe::Component;
using Kind = ModuleComponentKind;

// The defaults 0 and 100 are the same values that isPlainSection in the validation asks of kinds
// that do not use these two numbers.
Component component(const char16_t* id, Kind kind, const char16_t* title, double value = 0, double maximum = 100) {
  Component c;
  c.id = QString::fromUtf16(id);
  c.kind = kind;
  c.title = QString::fromUtf16(title);
  c.value = value;
  c.maximum = maximum;
  return c;
}

ModuleRecipe::Item item(const char16_t* id, const char16_t* label) {
  return {QString::fromUtf16(id), QString::fromUtf16(label), false};
}

// The version must be high enough for the kinds used: validateComponent wants at least 2 for a
// terrain crawler and at least 3 for audio, while checklists, counters, countdowns, text, metrics
// and charts pass with 1.
ModuleRecipe recipe(std::int64_t version, const char16_t* name, const char16_t* summary, QList<Component> components) {
  return {version, QString::fromUtf16(name), QString::fromUtf16(summary), std::move(components)};
}

ModuleRecipe dailyHabits() {
  auto habits = component(u"habits", Kind::checklist, u"Today");
  habits.items = {item(u"walk", u"Take a walk"), item(u"read", u"Read for 20 minutes")};
  // For a counter, value and maximum must be whole and the value must lie between zero and the
  // maximum, here 0 of 8.
  return recipe(1, u"Daily habits", u"A local checklist and water counter. Reset manually for a new day.",
                {habits, component(u"water", Kind::counter, u"Glasses of water", 0, 8)});
}

ModuleRecipe tripCountdown() {
  auto departure = component(u"departure", Kind::countdown, u"Departure");
  // A fixed day that does not move with the calendar; it has to stay in the YYYY-MM-DD form that
  // countdownDate accepts.
  departure.date = QStringLiteral("2027-01-01");
  auto packing = component(u"packing", Kind::checklist, u"Before leaving");
  packing.items = {item(u"passport", u"Pack passport"), item(u"charger", u"Pack charger")};
  return recipe(1, u"Trip countdown", u"Local countdown and packing checklist. Dates refresh when opened or refreshed.",
                {departure, packing});
}

ModuleRecipe serviceStatus() {
  auto status = component(u"status", Kind::text, u"Status");
  status.text = QStringLiteral("Sample: all systems operational");
  auto uptime = component(u"uptime", Kind::metric, u"Sample uptime", 99.9);
  uptime.text = QStringLiteral("%");
  auto latency = component(u"latency", Kind::chart, u"Sample latency (ms)");
  const double values[] = {120, 115, 143, 108, 101, 119, 105};
  // Days count from 1 and the array from 0, so "Day 1" gets 120 and "Day 7" gets 105. The bound 7
  // must match the number of values, or the loop reads past the array.
  for (int day = 1; day <= 7; ++day)
    latency.points.append({QStringLiteral("Day %1").arg(day), values[day - 1]});
  return recipe(1, u"Service status · sample", u"Synthetic data only. This prototype does not connect to a service.",
                {status, uptime, latency});
}

ModuleRecipe lunarCrawler() {
  // For this kind maximum is the speed limit in m/s, which must lie between 1 and 4; value must
  // stay 0 and text empty.
  return recipe(2, u"Lunar Crawler",
                u"A six-wheel surface crawler on Orvanta’s shared background terrain. Stops at steep slopes and "
                u"terrain edges.",
                {component(u"crawler", Kind::terrainCrawler, u"Terrain exploration", 0, 2)});
}

ModuleRecipe mp3Player() {
  // The user chooses a local file after installation.
  return recipe(3, u"MP3 player", u"Choose an MP3 from this computer after installation. Audio stays local.",
                {component(u"audio", Kind::audio, u"Audio")});
}

}  // namespace

ModuleRecipe sampleRecipe(int number) {
  switch (number) {
    case 1: return tripCountdown();
    case 2: return serviceStatus();
    case 3: return lunarCrawler();
    case 4: return mp3Player();
    case 5: return interactiveSample(InteractiveSample::orbitalPatrol);
    case 6: return interactiveSample(InteractiveSample::priceCalculator);
    case 7: return orbitalSurveySample();
    // Takes 0, negative numbers and numbers above 7, so a recipe comes back for every input.
    default: return dailyHabits();
  }
}

}  // namespace Orvanta
