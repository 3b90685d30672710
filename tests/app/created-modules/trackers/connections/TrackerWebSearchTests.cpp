// The personal web-search lookup: the request body against the form the
// service expects, and the reply parser's table (completion, refusals,
// verified addresses, the answer's exact members, the result check), and
// the run's stop reaching the lookup.
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include "app/support/RecordedReplyServer.h"

#include "app/created-modules/trackers/ModuleTrackerServices.h"
#include "app/created-modules/trackers/ModuleTrackerWebSearch.h"
#include "app/support/QtPrinters.h"
#include "core/JSONWriter.h"

namespace {

using namespace Orvanta;
using Json = nlohmann::json;

// The body is parsed and compared as JSON, so the order of its object members does not matter.
// Arrays and strings are still compared exactly: the "required" lists must keep their order, and
// the input's content, itself JSON in a string, must match character by character, with query
// before asOf and the quotes in the query escaped.
TEST(TrackerWebSearch, TheRequestBodyHasTheThirteenMembers) {
  // A fixed time, which must come back unchanged as the asOf member of the input.
  const auto now = KestrelwoodCore::parseISO8601("2026-03-01T08:30:00Z").value();
  const auto body = KestrelwoodCore::parseJSON(trackerSearchRequestBody(QStringLiteral("gpt-test"),
                                                                         QStringLiteral("tea \"price\""), now)
                                                   .toStdString());
  ASSERT_TRUE(body);
  const Json string{{"type", "string"}};
  const Json source{{"type", "object"},
                    {"properties", {{"title", string}, {"url", string}}},
                    {"required", {"title", "url"}},
                    {"additionalProperties", false}};
  // Every member is required, the token flag included; a result without an API is expressed by
  // null through the anyOf in the schema below, not by leaving members out.
  const Json api{{"type", "object"},
                 {"properties", {{"url", string}, {"path", string}, {"body", string}, {"requiresToken", {{"type", "boolean"}}}}},
                 {"required", {"body", "path", "requiresToken", "url"}},
                 {"additionalProperties", false}};
  const Json schema{
      {"type", "object"},
      {"properties",
       {{"value", string},
        {"sources", {{"type", "array"}, {"minItems", 1}, {"maxItems", 5}, {"items", source}}},
        {"api", {{"anyOf", Json::array({Json{{"type", "null"}}, api})}}}}},
      {"required", {"api", "sources", "value"}},
      {"additionalProperties", false}};
  // The instructions are taken from the body itself, so this comparison says nothing about them;
  // the length, beginning and end are checked separately below.
  Json expected{
      {"model", "gpt-test"},
      {"store", false},
      {"stream", false},
      {"service_tier", "default"},
      {"max_output_tokens", 2048},
      {"max_tool_calls", 1},
      {"parallel_tool_calls", false},
      {"tools", Json::array({Json{{"type", "web_search"}, {"search_context_size", "low"}, {"external_web_access", true}}})},
      {"tool_choice", "required"},
      {"include", Json::array({"web_search_call.action.sources"})},
      {"instructions", (*body)["instructions"]},
      {"input", Json::array({Json{{"role", "user"},
                                  {"content", R"({"query":"tea \"price\"","asOf":"2026-03-01T08:30:00Z"})"}}})},
      {"text", {{"format", {{"type", "json_schema"}, {"name", "module_tracker_result"}, {"strict", true}, {"schema", schema}}}}}};
  EXPECT_EQ(*body, expected);
  const auto instructions = (*body)["instructions"].get<std::string>();
  // Together with the two checks that follow, the exact length pins the text without repeating it.
  // Any edit that changes its size has to update this number.
  EXPECT_EQ(instructions.size(), 1270u);
  EXPECT_TRUE(instructions.starts_with("Look up the requested public information now using web search."));
  EXPECT_TRUE(instructions.ends_with("Keep the result lean and in the query's language."));
}

// Builds the output item that records a search. Its sources are the addresses an answer may cite;
// an empty list leaves only the message's annotations to vouch for one.
Json searchCall(const char* status, std::vector<std::string> urls) {
  Json sources = Json::array();
  for (const auto& url : urls) sources.push_back({{"type", "url"}, {"url", url}});
  return {{"type", "web_search_call"}, {"status", status}, {"action", {{"type", "search"}, {"sources", sources}}}};
}

// The answer is dumped into a string, as the service sends it, so the parser has to read JSON
// inside JSON. Passing "refusal" as the type keeps the rest of the item the same.
Json message(const Json& answer, Json annotations = Json::array(), const char* type = "output_text") {
  return {{"type", "message"},
          {"content", Json::array({Json{{"type", type}, {"text", answer.dump()}, {"annotations", annotations}}})}};
}

// By default "api" is present and null. That differs from a missing member, which the table
// refuses.
Json answer(const char* url, Json api = nullptr) {
  return {{"value", "12 cm"}, {"sources", Json::array({Json{{"title", "Report"}, {"url", url}}})}, {"api", api}};
}

// Success gives a default QString, so one comparison serves the accepted and the refused rows
// alike.
QString failureOf(const Json& reply) {
  const auto parsed = parseTrackerSearchResponse(QByteArray::fromStdString(reply.dump()));
  return parsed ? QString() : parsed.error().message;
}

TEST(TrackerWebSearch, RepliesAreCheckedInOrder) {
  const char* recorded = "https://snow.example.org/report";
  const auto reply = [](Json output) { return Json{{"status", "completed"}, {"output", output}}; };
  Json fourth = answer(recorded);
  fourth["extra"] = 1;
  Json noAPI = answer(recorded);
  noAPI.erase("api");
  // Has all four members the schema asks for, so the row fails on the non-empty body and not on
  // the answer's form.
  const Json bodyAPI{{"url", "https://snow.example.org/api"}, {"path", "/depth"}, {"body", "{}"}, {"requiresToken", false}};
  struct Case {
    const char* name;
    Json reply;
    const char* failure;  // empty: accepted
  };
  // The accepted row comes first and is read again below through front(), so it has to stay first.
  // An address is compared as text: with ".../report" recorded, both ".../report/" and a capital
  // in the host are unverified. Being cited in an annotation is enough, even when the search call
  // lists no source.
  const std::vector<Case> cases{
      {"accepted", reply({searchCall("completed", {recorded}), message(answer(recorded))}), ""},
      {"reply not completed", Json{{"status", "incomplete"}, {"output", Json::array({searchCall("completed", {recorded})})}},
       ModuleTrackerWebSearch::incompleteMessage},
      {"search call not completed", reply({searchCall("failed", {recorded}), message(answer(recorded))}),
       ModuleTrackerWebSearch::incompleteMessage},
      {"refusal", reply({searchCall("completed", {recorded}), message(answer(recorded), Json::array(), "refusal")}),
       ModuleTrackerWebSearch::refusalMessage},
      {"cited in an annotation",
       reply({searchCall("completed", {}),
              message(answer(recorded), Json::array({Json{{"type", "url_citation"}, {"url", recorded}}}))}),
       ""},
      {"trailing slash", reply({searchCall("completed", {recorded}), message(answer("https://snow.example.org/report/"))}),
       ModuleTrackerWebSearch::unverifiedMessage},
      {"letter case", reply({searchCall("completed", {recorded}), message(answer("https://Snow.example.org/report"))}),
       ModuleTrackerWebSearch::unverifiedMessage},
      {"fourth member", reply({searchCall("completed", {recorded}), message(fourth)}),
       ModuleTrackerWebSearch::invalidAnswerMessage},
      {"api missing", reply({searchCall("completed", {recorded}), message(noAPI)}),
       ModuleTrackerWebSearch::invalidAnswerMessage},
      {"api with a body", reply({searchCall("completed", {recorded}), message(answer(recorded, bodyAPI))}),
       "Discovered APIs must be public and read-only."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(failureOf(each.reply), QString::fromUtf8(each.failure));
  }
  // An answer of the right form whose value has the wrong type is a decoding
  // error, which the run words with its generic text, not a refusal.
  Json wrongType = answer(recorded);
  // A number in place of "12 cm": the three members are there, so the check of the answer's
  // members passes and only the decoding of the value fails.
  wrongType["value"] = 12;
  const auto undecoded =
      parseTrackerSearchResponse(QByteArray::fromStdString(reply({searchCall("completed", {recorded}), message(wrongType)}).dump()));
  ASSERT_FALSE(undecoded);
  EXPECT_EQ(undecoded.error().kind, ModuleConnectionFailure::Kind::platform);
  const auto parsed = parseTrackerSearchResponse(QByteArray::fromStdString(cases.front().reply.dump()));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->value, u"12 cm");
  EXPECT_EQ(parsed->creditsUsed, 0);
  EXPECT_FALSE(parsed->api);
}

// The run's stop token reaches the search: a run stopped before it sends
// nothing, and one stopped while the lookup is out ends cancelled even when
// an answer still arrives.
TEST(TrackerWebSearch, TheRunsStopTokenReachesTheSearch) {
  // The lookup captures the counter, the running source and the seen token by reference, so these
  // are declared before the operation and outlive it.
  int calls = 0;
  std::stop_source running;
  std::stop_token seen;
  auto operation = trackerSearchOperation(
      [&](QString, QString, std::stop_token stop)
          -> QCoro::Task<std::expected<ModuleTrackerSearchReply, ModuleTrackerSearchFailure>> {
        ++calls;
        seen = stop;
        // The stop is requested from inside the lookup, just before it answers. This fixes the
        // order without threads: the reply arrives after the stop each time.
        running.request_stop();
        co_return ModuleTrackerSearchReply{Json{{"value", "3 cm"}, {"sources", Json::array()}}};
      });
  std::stop_source stopped;
  // Requested before the operation starts, so the token has to be looked at before the lookup is
  // called; the counter staying at 0 shows that it was.
  stopped.request_stop();
  const auto early = QCoro::waitFor(operation(QStringLiteral("snow depth"), stopped.get_token()));
  ASSERT_FALSE(early);
  EXPECT_TRUE(early.error().isCancellation());
  EXPECT_EQ(calls, 0);

  // This token is not stopped yet when handed over, so the lookup runs once; its usable reply must
  // then be dropped in favour of the cancellation.
  const auto late = QCoro::waitFor(operation(QStringLiteral("snow depth"), running.get_token()));
  EXPECT_EQ(calls, 1);
  // A token shares its source's state, so the copy made before the stop sees it too. A fresh token
  // passed to the lookup would stay false.
  EXPECT_TRUE(seen.stop_requested()) << "the lookup holds the run's own token";
  ASSERT_FALSE(late);
  EXPECT_TRUE(late.error().isCancellation());
}

// A lookup's failure keeps its kind on the way to the run: only a lookup's
// own refusal stays a text to show.
TEST(TrackerWebSearch, TheSearchsFailureKeepsItsKind) {
  using Kind = ModuleTrackerSearchFailure::Kind;
  // "other" becomes the platform kind, so the lookup's own wording, here "Network unreachable", is
  // not taken for a refusal.
  const std::pair<Kind, ModuleConnectionFailure::Kind> cases[] = {
      {Kind::invalid, ModuleConnectionFailure::Kind::invalid},
      {Kind::other, ModuleConnectionFailure::Kind::platform},
      {Kind::cancelled, ModuleConnectionFailure::Kind::cancelled},
  };
  for (const auto& [given, expected] : cases) {
    auto operation = trackerSearchOperation(
        [given](QString, QString, std::stop_token)
            -> QCoro::Task<std::expected<ModuleTrackerSearchReply, ModuleTrackerSearchFailure>> {
          co_return std::unexpected(ModuleTrackerSearchFailure{given, QStringLiteral("Network unreachable")});
        });
    // The default token has no source and can never be stopped, so the cancelled row gets its kind
    // from the lookup's failure alone.
    const auto searched = QCoro::waitFor(operation(QStringLiteral("snow depth"), {}));
    ASSERT_FALSE(searched);
    EXPECT_EQ(searched.error().kind, expected);
  }
}

TEST(TrackerWebSearch, AnotherProviderIsRefusedBeforeSending) {
  // No session, key or model is set and no server runs: the refusal has to rest on the provider
  // alone.
  PersonalAIConnection connection;
  connection.provider = AIProvider::anthropic;
  const auto searched = QCoro::waitFor(searchTrackerWithOpenAI(connection, QStringLiteral("q"), KestrelwoodCore::dateNow()));
  ASSERT_FALSE(searched);
  EXPECT_EQ(searched.error().message, QString::fromUtf8(ModuleTrackerWebSearch::providerMessage));
}

TEST(TrackerWebSearch, TheLoopbackServiceSeesTheRequestAndItsLimitsHold) {
  OrvantaTest::RecordedReplyServer server;
  ASSERT_TRUE(server.start());
  QNetworkAccessManager session;
  PersonalAIConnection connection;
  connection.model = QStringLiteral("gpt-test");
  connection.apiKey = QStringLiteral("sk-test");
  // The connection only points to the session, which is declared earlier and so outlives it. The
  // provider keeps its default, which the search accepts.
  connection.session = &session;
  const auto now = KestrelwoodCore::parseISO8601("2026-03-01T08:30:00Z").value();
  const Json recorded = Json{{"status", "completed"},
                             {"output", Json::array({searchCall("completed", {"https://snow.example.org/report"}),
                                                     message(answer("https://snow.example.org/report"))})}};
  QByteArray accepted = QByteArray::fromStdString(recorded.dump());
  // Padded with spaces to the budget: still read; one byte more is not.
  accepted.append(QByteArray(ModuleTrackerWebSearch::replyByteLimit - accepted.size(), ' '));
  struct Case {
    const char* name;
    OrvantaTest::CannedResponse response;
    const char* failure;
  };
  const std::vector<Case> cases{
      {"at the budget", {.body = accepted}, ""},
      {"over the budget", {.body = accepted + ' '}, ModuleTrackerWebSearch::budgetMessage},
      {"failing status", {.status = 402, .body = "{}"}, ModuleTrackerWebSearch::statusMessage},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // The response is queued before the request goes out, one for each round, so every case meets
    // its own answer.
    server.responses.append(each.response);
    const auto searched = QCoro::waitFor(
        searchTrackerWithOpenAI(connection, QStringLiteral("snow depth"), now, {}, server.baseURL()));
    EXPECT_EQ(searched ? QString() : searched.error().message, QString::fromUtf8(each.failure));
  }
  // Each case must have sent exactly one request: neither the oversized reply nor the 402 is tried
  // again. It also makes front() below valid.
  ASSERT_EQ(server.requests.size(), 3);
  const auto& request = server.requests.front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/v1/responses");
  EXPECT_EQ(request.headers.value("authorization"), "Bearer sk-test");
  // Compared byte for byte with the builder's output for the same model, query and time; the form
  // itself is pinned by the first test.
  EXPECT_EQ(request.body, trackerSearchRequestBody(QStringLiteral("gpt-test"), QStringLiteral("snow depth"), now));
}

}  // namespace
