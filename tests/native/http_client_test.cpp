// The HTTP client against the loopback stand-in: what goes on the wire, how statuses are
// judged, TLS that is never skipped, redirects, and transfers that end when cancelled.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "base/http_status.hpp"
#include "platform/http_client.hpp"
#include "standin.hpp"

namespace nymra {
namespace {

using testing::Standin;
using Outcome = HttpAnswer::Outcome;

HttpSettings trusting(const Standin* s) { return HttpSettings{s->ca_file(), nullptr, {}}; }

TEST(HttpStatus, ReasonPhrases) {
  // A code without a known phrase keeps its number and gets a fixed text, whichever class it
  // belongs to: 199, 299 and 599 alike.
  const std::pair<long, const char*> cases[] = {
      {200, "200 OK"}, {204, "204 No Content"}, {300, "300 Multiple Choices"}, {400, "400 Bad Request"},
      {401, "401 Unauthorized"}, {403, "403 Forbidden"}, {404, "404 Not Found"}, {418, "418 I'm a teapot"},
      {500, "500 Internal Server Error"}, {503, "503 Service Unavailable"}, {199, "199 <unknown status code>"},
      {299, "299 <unknown status code>"}, {599, "599 <unknown status code>"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(http_status_text(code), text);
}

TEST(HttpClient, HeadersOnTheWire) {
  NYMRA_STANDIN(s);
  s->script("POST", "/json", {{{"status", 200}, {"body", "{}"}}});
  s->script("POST", "/bare", {{{"status", 200}, {"body", "x"}}});
  s->script("GET", "/get", {{{"status", 200}, {"body", "y"}}});
  // One client sends all three requests, so a header left over from one would show up in the next.
  HttpClient client(trusting(s));
  EXPECT_EQ(client.send({"POST", s->url() + "/json", {"Content-Type: application/json"}, R"({"code":"C"})"}).outcome, Outcome::Done);
  EXPECT_EQ(client.send({"POST", s->url() + "/bare", {"Authorization: Bearer T"}, ""}).outcome, Outcome::Done);
  auto got = client.send({"GET", s->url() + "/get", {"Authorization: Bearer T"}, ""});
  EXPECT_EQ(got.body, "y");

  // The sends ran one after another, so the records stand in that order: the JSON POST, the POST
  // without a body, the GET.
  auto requests = s->requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& r : requests) {
    EXPECT_EQ(r["httpVersion"], "1.1");
    // The client adds no header of its own that names the program or carries state between
    // requests.
    EXPECT_FALSE(r["headers"].contains("user-agent"));
    EXPECT_FALSE(r["headers"].contains("cookie"));
    EXPECT_TRUE(r["tls"].get<bool>());
  }
  EXPECT_EQ(requests[0]["headers"]["content-type"], "application/json");
  EXPECT_EQ(requests[0]["body"], R"({"code":"C"})");
  EXPECT_FALSE(requests[0]["headers"].contains("authorization"));
  EXPECT_FALSE(requests[1]["headers"].contains("content-type")) << "a body-less POST names no form type";
  // An explicit zero tells the server that no body follows the POST.
  EXPECT_EQ(requests[1]["headers"]["content-length"], "0");
  EXPECT_EQ(requests[1]["headers"]["authorization"], "Bearer T");
  EXPECT_EQ(requests[2]["method"], "GET");
  EXPECT_EQ(requests[2]["body"], "");
}

TEST(HttpClient, StatusJudgedBeforeTheBody) {
  NYMRA_STANDIN(s);
  // Announces 1000 bytes and sends none of them; with "hang" the connection also stays open.
  const std::string silent_after_headers = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 1000\r\n\r\n";
  struct Case {
    const char* name;
    nlohmann::json answer;
    Outcome outcome;
    long status;
    std::string body;
  };
  // Only 200 to 299 is Done; any other status is reported as Status with an empty body, even where
  // the server sent one. A body that breaks off, 3 bytes of an announced 10, is BodyFailed: the
  // status 200 is kept and the "abc" is dropped. With no answer at all the status is 0.
  const Case cases[] = {
      {"200", {{"status", 200}, {"body", "ok"}}, Outcome::Done, 200, "ok"},
      {"204 empty", {{"status", 204}}, Outcome::Done, 204, ""},
      {"299", {{"status", 299}, {"body", "z"}}, Outcome::Done, 299, "z"},
      {"300 without a place", {{"status", 300}, {"body", "choices"}}, Outcome::Status, 300, ""},
      {"404 with a body", {{"status", 404}, {"body", "not here"}}, Outcome::Status, 404, ""},
      // The body never comes: a client that read it would wait for ever.
      {"500 whose body is not read", {{"raw", silent_after_headers}, {"hang", true}}, Outcome::Status, 500, ""},
      {"a truncated body", {{"raw", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}}, Outcome::BodyFailed, 200, ""},
      {"closed without an answer", {{"close", true}}, Outcome::NotSent, 0, ""},
      {"199", {{"raw", "HTTP/1.1 199 Odd\r\nContent-Length: 0\r\n\r\n"}}, Outcome::Status, 199, ""},
  };
  for (const auto& c : cases) {
    s->script("GET", "/status", {c.answer});
    // A new client for each case, so that no connection left hanging or broken by one case is used
    // by the next.
    HttpClient client(trusting(s));
    auto answer = client.send({"GET", s->url() + "/status", {}, ""});
    EXPECT_EQ(answer.outcome, c.outcome) << c.name << ": " << answer.error;
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.body, c.body) << c.name;
  }
}

TEST(HttpClient, TlsIsNeverSkipped) {
  NYMRA_STANDIN(s);
  HttpClient client(trusting(s));
  // The test CA does not vouch for this address, so the handshake has to fail although the same
  // client accepts s->url().
  auto untrusted = client.send({"GET", s->untrusted_url() + "/api/dlc/manifest", {}, ""});
  EXPECT_EQ(untrusted.outcome, Outcome::NotSent);
  // The message names the whole URL, and the cause follows after the colon.
  EXPECT_NE(untrusted.error.find("error sending request for url (" + s->untrusted_url() + "/api/dlc/manifest): "), std::string::npos)
      << untrusted.error;
  EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;

  // Without the test CA the stand-in's own certificate is refused too (the system's authorities).
  HttpClient system_trust(HttpSettings{});
  EXPECT_EQ(system_trust.send({"GET", s->url() + "/x", {}, ""}).outcome, Outcome::NotSent);

  auto closed = client.send({"GET", s->closed_url() + "/x", {}, ""});
  EXPECT_EQ(closed.outcome, Outcome::NotSent);
  EXPECT_NE(closed.error.find(s->closed_url()), std::string::npos) << closed.error;
  EXPECT_TRUE(s->requests().empty());
}

TEST(HttpClient, RedirectsStayOnHttps) {
  NYMRA_STANDIN(s);
  // A relative location is resolved against the address that sent it, so this one stays on the
  // same https server.
  s->script("GET", "/moved", {{{"status", 302}, {"location", "/there"}}});
  s->script("GET", "/there", {{{"status", 200}, {"body", "here"}}});
  HttpClient client(trusting(s));
  auto followed = client.send({"GET", s->url() + "/moved", {}, ""});
  EXPECT_EQ(followed.outcome, Outcome::Done);
  EXPECT_EQ(followed.body, "here");

  s->script("GET", "/downgrade", {{{"status", 307}, {"location", s->plain_url() + "/there"}}});
  // A 307 repeats the request as it was, so following this one would send the bearer token over
  // plain http.
  auto downgraded = client.send({"GET", s->url() + "/downgrade", {"Authorization: Bearer T"}, ""});
  EXPECT_EQ(downgraded.outcome, Outcome::NotSent) << "a token never travels in clear text";
  // Looks at every request so far, the followed redirect included: nothing may have arrived
  // without TLS.
  for (const auto& r : s->requests()) EXPECT_TRUE(r["tls"].get<bool>()) << r["path"];

  nlohmann::json loop = nlohmann::json::array();
  // Twelve redirects are more than the client follows, so it is the client's own limit that ends
  // the loop and not a lack of scripted answers.
  for (int i = 0; i < 12; ++i) loop.push_back({{"status", 302}, {"location", "/loop"}});
  s->script("GET", "/loop", loop);
  EXPECT_EQ(client.send({"GET", s->url() + "/loop", {}, ""}).outcome, Outcome::NotSent) << "at most 10 redirects";
}

TEST(HttpClient, ARedirectToAnotherOriginIsRefusedWithTheSecretUnsent) {
  NYMRA_STANDIN(s);
  const std::string other_host = s->info()["localhostUrl"];  // the same server under another name
  // The location and follow_other_origins are the input; followed is what the client is expected
  // to do.
  struct Case {
    const char* name;
    std::string location;
    bool follow_other_origins;
    bool followed;
  };
  const Case cases[] = {
      {"a path on the same origin", "/there", false, true},
      {"the same origin written whole", s->url() + "/there", false, true},
      {"the host named otherwise", other_host + "/there", false, false},
      {"another port", s->untrusted_url() + "/there", false, false},
      {"a scheme-relative other host", "//localhost:" + other_host.substr(other_host.rfind(':') + 1) + "/there", false, false},
      {"another origin, allowed for a request without a secret", other_host + "/there", true, true},
  };
  for (const auto& c : cases) {
    // Clears the records of the case before, so the counts below belong to this case alone.
    s->reset();
    // A 307 makes the client send the POST again with its body, and here the body holds the
    // secret.
    s->script("POST", "/moved", {{{"status", 307}, {"location", c.location}}});
    s->script("POST", "/there", {{{"status", 200}, {"body", "taken"}}});
    HttpClient client(trusting(s));
    // The secret sits in the body and not in a header, so dropping the Authorization header on a
    // redirect would not be enough to protect it.
    HttpRequest request{"POST", s->url() + "/moved", {"Content-Type: application/json"}, R"({"refresh":"R"})"};
    request.follow_other_origins = c.follow_other_origins;
    auto answer = client.send(request);
    const auto requests = s->requests();
    if (c.followed) {
      EXPECT_EQ(answer.outcome, Outcome::Done) << c.name << ": " << answer.error;
      // One request to "/moved" and one to "/there".
      EXPECT_EQ(requests.size(), 2u) << c.name;
      continue;
    }
    EXPECT_EQ(answer.outcome, Outcome::NotSent) << c.name;
    // The error names the address first asked for, not the one the redirect pointed to.
    EXPECT_EQ(answer.error, "error sending request for url (" + s->url() + "/moved): redirect to another origin refused")
        << c.name;
    EXPECT_EQ(requests.size(), 1u) << c.name << ": the body went nowhere else";
  }
}

TEST(HttpClient, BodiesAreBoundedAnnouncedOrStreamed) {
  NYMRA_STANDIN(s);
  const std::string ten(10, 'x');
  struct Case {
    const char* name;
    nlohmann::json answer;
    Outcome outcome;
  };
  // The limit set below is 10 bytes: 10 pass and 11 do not. The announced length is also too big
  // for 32 bits, so it must not wrap round to a small one. The chunked answer sends 6 + 6 = 12
  // bytes and then hangs, so it has to be refused by counting what arrives, not at its end.
  const Case cases[] = {
      {"exactly the limit", {{"status", 200}, {"body", ten}}, Outcome::Done},
      {"one byte over", {{"status", 200}, {"body", ten + "y"}}, Outcome::TooLarge},
      // Announced and never sent: refused on the announcement, without waiting for the body.
      {"announced over", {{"raw", "HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\n"}, {"hang", true}}, Outcome::TooLarge},
      {"streamed over without a length",
       {{"raw", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nxxxxxx\r\n6\r\nxxxxxx\r\n"}, {"hang", true}},
       Outcome::TooLarge},
      {"a failed status is judged first", {{"status", 500}, {"body", ten + ten}}, Outcome::Status},
  };
  for (const auto& c : cases) {
    s->script("GET", "/big", {c.answer});
    HttpClient client(trusting(s));
    HttpRequest request{"GET", s->url() + "/big", {}, ""};
    request.max_body = 10;
    std::string streamed;
    auto answer = client.send(request);
    EXPECT_EQ(answer.outcome, c.outcome) << c.name << ": " << answer.error;
    if (c.outcome == Outcome::TooLarge) {
      EXPECT_EQ(answer.error, "response body larger than 10 bytes") << c.name;
      // The body is emptied even if the first bytes were within the limit.
      EXPECT_EQ(answer.body, "") << c.name << ": nothing of it is kept";
    }
    // The same limit for a body handed on in pieces.
    s->script("GET", "/big", {c.answer});
    // Returning true asks for the next piece; the text gathered here shows how much was handed on.
    request.on_piece = [&](std::string_view piece) {
      streamed.append(piece);
      return true;
    };
    EXPECT_EQ(client.send(request).outcome, c.outcome) << c.name << " (in pieces)";
    // Pieces already handed on cannot be taken back, so an oversized body may deliver a part, but
    // not more than the limit.
    EXPECT_LE(streamed.size(), 10u) << c.name;
  }
  EXPECT_EQ(HttpRequest{}.max_body, kMaxAnswerBytes) << "every request is bounded unless it says otherwise";
}

TEST(HttpClient, AServerThatStopsAnsweringEndsTheTransferWithATimeOut) {
  NYMRA_STANDIN(s);
  HttpSettings settings = trusting(s);
  // The connect time-out also covers the TLS handshake, which a loaded machine can make slow:
  // only the case about connecting gets a short one; the others end through the 1 s stall.
  const TransferLimits short_connect{std::chrono::milliseconds(300), 1024, std::chrono::seconds(1)};
  // Fifteen seconds to connect is far more than the stall time of one second, so a case with these
  // limits times out through the stall.
  const TransferLimits long_connect{std::chrono::seconds(15), 1024, std::chrono::seconds(1)};
  struct Case {
    const char* name;
    std::string url;
    nlohmann::json answer;  // scripted for "/quiet" on the stand-in
    TransferLimits limits;
    Outcome outcome;
    std::string error_start;
  } cases[] = {
      {"silent from the handshake on", s->silent_url() + "/quiet", nullptr, short_connect, Outcome::NotSent,
       "error sending request for url (" + s->silent_url() + "/quiet): timed out: "},
      {"silent after the request", s->url() + "/quiet", {{"hang", true}}, long_connect, Outcome::NotSent,
       "error sending request for url (" + s->url() + "/quiet): timed out: "},
      {"silent within the body", s->url() + "/quiet",
       {{"raw", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"}, {"hang", true}}, long_connect,
       Outcome::BodyFailed, "error reading response body: timed out: "},
  };
  // The outcome depends on how far the transfer came. Silence before the response headers is
  // NotSent and silence after them BodyFailed, while timed_out is set for both.
  for (const auto& c : cases) {
    s->reset();
    // The address that is silent from the handshake on gets no scripted answer, as no request is
    // ever read there.
    if (!c.answer.is_null()) s->script("GET", "/quiet", c.answer);
    settings.limits = c.limits;
    HttpClient client(settings);
    const HttpAnswer answer = client.send({"GET", c.url, {}, ""});
    EXPECT_EQ(answer.outcome, c.outcome) << c.name;
    EXPECT_TRUE(answer.timed_out) << c.name;
    // Only the start is compared; what follows "timed out: " is the detail of the cause.
    EXPECT_TRUE(answer.error.starts_with(c.error_start)) << c.name << ": " << answer.error;
  }
  // An answer that comes is no time-out.
  s->reset();
  s->script("GET", "/quick", {{{"status", 200}, {"body", "y"}}});
  // The same limits as the stalled cases, so the flag depends on the silence and not on the
  // settings.
  settings.limits = long_connect;
  HttpClient client(settings);
  const HttpAnswer quick = client.send({"GET", s->url() + "/quick", {}, ""});
  EXPECT_EQ(quick.outcome, Outcome::Done);
  EXPECT_FALSE(quick.timed_out);
}

TEST(HttpClient, AHeaderWithALineBreakOrNulIsNeverSent) {
  NYMRA_STANDIN(s);
  using namespace std::string_literals;
  HttpClient client(trusting(s));
  // The s suffix keeps the bytes after the NUL; as a plain literal the last header would end at
  // "a" and test nothing. A CR LF within a value would start a header line of its own, here
  // "X-Injected: 1".
  for (const std::string& header : {"Authorization: Bearer a\r\nX-Injected: 1"s, "Authorization: Bearer a\nb"s,
                                    "Authorization: Bearer a\rb"s, "Authorization: Bearer a\0b"s}) {
    const HttpAnswer answer = client.send({"GET", s->url() + "/x", {header}, ""});
    // Printed as JSON, so that the control characters show as escapes.
    EXPECT_EQ(answer.outcome, Outcome::NotSent) << nlohmann::json(header).dump();
    // The message gives the reason but not the header, so the token does not end up in an error
    // text.
    EXPECT_EQ(answer.error, "error sending request for url (" + s->url() + "/x): a header holds a NUL, CR or LF");
  }
  EXPECT_EQ(s->requests(), nlohmann::json::array()) << "nothing was sent";
}

TEST(HttpClient, ASilentServiceIsWaitedForUntilCancelled) {
  NYMRA_STANDIN(s);
  s->script("GET", "/silent", {{{"hang", true}}});
  // The flag is shared between this thread and the client on the other one, hence atomic and held
  // by a shared pointer.
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  // Runs on its own thread because send() blocks until the transfer ends. The future waits for
  // that thread when it is destroyed, so the captured references stay valid even if an assertion
  // leaves the test early.
  auto pending = std::async(std::launch::async, [&] {
    HttpClient client(HttpSettings{s->ca_file(), cancel, {}});
    return client.send({"GET", s->url() + "/silent", {}, ""});
  });
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout)
      << "well within its stall time, the transfer still waits";
  cancel->store(true);
  // No byte arrives to wake the transfer, so the client has to notice the flag while it is
  // waiting.
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // Cancelled before any status came, so it counts as NotSent.
  EXPECT_EQ(pending.get().outcome, Outcome::NotSent);

  // The flag is still set, and a new client given the same flag refuses to start.
  HttpClient later(HttpSettings{s->ca_file(), cancel, {}});
  EXPECT_EQ(later.send({"GET", s->url() + "/x", {}, ""}).outcome, Outcome::NotSent) << "nothing starts after the end";
}

}  // namespace
}  // namespace nymra
