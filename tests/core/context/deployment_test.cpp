/*
 * Tests parsing of a JSON object that maps deployment names to descriptions (three contract
 * addresses, a chain id, an RPC URL and an optional faucet), and loading one named description
 * from a file. Fixture text comes from description(), which fills every required field and lets a
 * test append fields or swap the chain id, and from file_of(), which puts one description under a
 * name. The parse tests check decoded bytes, tolerated extras, and the exact error text of each
 * rejection, including the nesting, value-count and NUL-byte limits. The load tests work in a
 * temporary directory and check InternalError prefixes, that no descriptor stays open when
 * allocation fails, and that the logged description hides the faucet key.
 */
#include "context/deployment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "base/internal_error.h"
#include "base/log.h"
#include "support/capturing_sink.h"
#include "support/failing_allocator.h"

namespace zol::context {
namespace {

// ReadsEveryField checks this address's first and last decoded bytes.
constexpr const char* kQuenteral = "0x5FbDB2315678afecb367f032d93F642f64180aa3";
// Faucet key used in the fixtures; the redaction tests search error messages and log events for
// its leading characters.
constexpr const char* kSecret = "ac034d73c4336f31b131912e0cae383cb29339e0898d84b14b75a5d3b34f9cc7";

// `extra` is spliced in just before the closing brace, so it must begin with a comma. chain_id is
// inserted as raw JSON, which lets callers pass negative, fractional, oversized or quoted values.
// The usdc address is written without the 0x prefix, which the parser accepts.
std::string description(const std::string& extra = "", const std::string& chain_id = "31337") {
  return std::string(R"({"addresses": {"quenteralAddress": ")") + kQuenteral +
         R"(", "zolAddress": "0x00000000000000000000000000000000000000aa",)"
         R"( "usdcAddress": "00000000000000000000000000000000000000bb"},)"
         R"( "chainId": )" + chain_id + R"(, "ethRpcUrl": "http://localhost:8545")" + extra + "}";
}

// The full size is reserved first; this builds the arrays of tens of thousands of elements used
// against the value-count limit.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The name is inserted unescaped, so it must not contain quotes or backslashes.
std::string file_of(const std::string& name, const std::string& body) {
  return "{\"" + name + "\": " + body + "}";
}

TEST(ParseDeployments, ReadsEveryField) {
  const std::string text = file_of(
      "snapshot",
      description(std::string(R"(, "faucet": {"address": "0x00000000000000000000000000000000000000cc", "privateKey": ")") +
                  kSecret + "\"}"));
  // value() throws if parsing failed, which fails the test.
  const Deployments deployments = parse_deployments(text).value();
  const DeploymentMeta& meta = deployments.at("snapshot");
  EXPECT_EQ(meta.chain_id, 31337u);
  EXPECT_EQ(meta.eth_rpc_url, "http://localhost:8545");
  // Addresses decode to 20 bytes in text order: index 0 is the first hex pair after 0x and index
  // 19 is the last.
  EXPECT_EQ(meta.addresses.quenteral[0], 0x5F);
  EXPECT_EQ(meta.addresses.quenteral[19], 0xA3);
  EXPECT_EQ(meta.addresses.zol_token[19], 0xAA);
  EXPECT_EQ(meta.addresses.usdc_token[19], 0xBB);  // the "0x" is optional
  ASSERT_TRUE(meta.faucet.has_value());
  EXPECT_EQ(meta.faucet->address[19], 0xCC);
  EXPECT_EQ(meta.faucet->private_key[0], 0xAC);
}

// Every case must parse, and none yields a faucet: an absent faucet and an explicit null both give
// an empty optional, unknown keys in the description are ignored, and 18446744073709551615, the
// largest 64-bit unsigned value, is a valid chain id.
TEST(ParseDeployments, OptionalAndExtraFields) {
  struct Case {
    std::string label;
    std::string body;
  };
  const Case cases[] = {
      {"no faucet", description()},
      {"null faucet", description(R"(, "faucet": null)")},
      {"unknown key", description(R"(, "blockNumber": 12)")},
      {"largest chain id", description("", "18446744073709551615")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = parse_deployments(file_of("x", c.body));
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_FALSE(r->at("x").faucet.has_value());
  }
  // Keys in addresses other than the three known ones are kept in addresses.other as compact JSON
  // text: a string keeps its quotes, and the array [1, 2] loses its space.
  const std::string with_other =
      R"({"x": {"addresses": {"quenteralAddress": "0x0000000000000000000000000000000000000001",)"
      R"( "zolAddress": "0x0000000000000000000000000000000000000002",)"
      R"( "usdcAddress": "0x0000000000000000000000000000000000000003",)"
      R"( "gnosisSafe": "0x0000000000000000000000000000000000000004", "n": [1, 2]},)"
      R"( "chainId": 1, "ethRpcUrl": ""}})";
  const auto other = parse_deployments(with_other).value().at("x").addresses.other;
  EXPECT_EQ(other.at("gnosisSafe"), "\"0x0000000000000000000000000000000000000004\"");
  EXPECT_EQ(other.at("n"), "[1,2]");
}

TEST(ParseDeployments, Rejections) {
  struct Case {
    std::string label;
    std::string text;
    std::string message;  // empty: only the failure is checked
  };
  // Valid in every field except that chainId is left out.
  const std::string no_chain =
      R"({"x": {"addresses": {"quenteralAddress": "0x0000000000000000000000000000000000000001",)"
      R"( "zolAddress": "0x0000000000000000000000000000000000000002",)"
      R"( "usdcAddress": "0x0000000000000000000000000000000000000003"}, "ethRpcUrl": ""}})";
  // Worked limits from these cases: 32 nested arrays under the top object pass the depth check,
  // while 33 fail. For the value count, 65532 "{}," pieces plus a last "{}" make 65533 elements,
  // and the three outer values bring that to exactly 65536, which is accepted; 65533 "0," pieces
  // plus a last "0" make 65537, which is rejected. A NUL is reported at its byte index, so after a
  // complete document the index equals that document's length. In the bad-digit case, position 39
  // counts from the first character after 0x.
  const Case cases[] = {
      {"not json", "{", ""},
      {"empty file", "", ""},
      {"top level array", "[]", "expected an object of deployment descriptions"},
      {"description not an object", R"({"x": 1})", "deployment \"x\" must be an object"},
      {"missing chainId", no_chain, "deployment \"x\": field `chainId` is missing"},
      {"negative chainId", file_of("x", description("", "-1")),
       "deployment \"x\": field `chainId` must be an unsigned 64-bit integer"},
      {"float chainId", file_of("x", description("", "1.0")),
       "deployment \"x\": field `chainId` must be an unsigned 64-bit integer"},
      {"chainId above 64 bits", file_of("x", description("", "18446744073709551616")),
       "deployment \"x\": field `chainId` must be an unsigned 64-bit integer"},
      {"chainId as text", file_of("x", description("", "\"1\"")),
       "deployment \"x\": field `chainId` must be an unsigned 64-bit integer"},
      {"faucet not an object", file_of("x", description(R"(, "faucet": 3)")),
       "deployment \"x\": field `faucet` must be an object or null"},
      {"faucet key too short",
       file_of("x", description(R"(, "faucet": {"address": "0x0000000000000000000000000000000000000001", "privateKey": "0x12"})")),
       "deployment \"x\".faucet: field `privateKey` must be 64 hex digits"},
      {"address with a bad digit",
       R"({"x": {"addresses": {"quenteralAddress": "0x000000000000000000000000000000000000000g"}}})",
       "deployment \"x\".addresses: field `quenteralAddress` Invalid character 'g' at position 39"},
      {"address too short",
       R"({"x": {"addresses": {"quenteralAddress": "0x01"}}})",
       "deployment \"x\".addresses: field `quenteralAddress` Invalid input length"},
      {"missing addresses", R"({"x": {"chainId": 1, "ethRpcUrl": ""}})",
       "deployment \"x\": field `addresses` is missing"},
      {"second entry broken", file_of("a", description()).substr(0, file_of("a", description()).size() - 1) +
                                  R"(, "b": {}})",
       "deployment \"b\": field `addresses` is missing"},
      {"nested too deeply",
       "{\"x\": " + std::string(40, '[') + std::string(40, ']') + "}",
       "nesting deeper than 32 levels"},
      {"deepest nesting accepted",
       "{\"x\": " + std::string(32, '[') + std::string(32, ']') + "}",
       "deployment \"x\" must be an object"},
      {"one level deeper", "{\"x\": " + std::string(33, '[') + std::string(33, ']') + "}",
       "nesting deeper than 32 levels"},
      // The depth is checked while reading: what follows the deep part is
      // never looked at, so it is the depth that is reported.
      {"too deep, then not JSON", "{\"x\": " + std::string(40, '[') + "garbage",
       "nesting deeper than 32 levels"},
      // The top object, the key "x" and the array count as three values.
      {"most values accepted", "{\"x\": [" + repeated("{},", 65532) + "{}]}",
       "deployment \"x\" must be an object"},
      {"one value more", "{\"x\": [" + repeated("0,", 65533) + "0]}",
       "more than 65536 JSON values"},
      {"NUL after a complete document", file_of("x", description()) + std::string("\0{}", 3),
       "NUL byte at offset " + std::to_string(file_of("x", description()).size())},
      {"NUL as the last byte", "{}" + std::string(1, '\0'), "NUL byte at offset 2"},
      {"NUL inside a string", std::string("{\"x\0\": 1}", 9), "NUL byte at offset 3"},
  };
  // ASSERT_FALSE returns from the whole test, so the first case that parses stops the remaining
  // cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = parse_deployments(c.text);
    ASSERT_FALSE(r.has_value());
    // Every parse failure, whatever its cause, has ErrorKind::kOther.
    EXPECT_EQ(r.error().kind(), ErrorKind::kOther);
    if (!c.message.empty()) {
      EXPECT_EQ(r.error().message(), c.message);
    }
  }
}

TEST(ParseDeployments, TheSecretNeverEntersAMessage) {
  // key_text goes between the quotes of privateKey verbatim, with no escaping.
  const auto with_key = [](const std::string& key_text) {
    return file_of("x", description(std::string(R"(, "faucet": {"address": "0x0000000000000000000000000000000000000001", "privateKey": ")") +
                                    key_text + "\"}"));
  };
  struct Case {
    std::string label;
    std::string text;
  };
  // Both keys start with the first 62 characters of kSecret. One ends in "zz" and fails the
  // 64-hex-digit check; the other appends a raw 0x01 control character, which makes the JSON
  // string itself invalid.
  const Case cases[] = {
      {"not 64 hex digits", with_key(std::string(kSecret).substr(0, 62) + "zz")},
      // The JSON reader's own message quotes the token it failed on.
      {"not JSON inside the key", with_key(std::string(kSecret) + "\x01")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = parse_deployments(c.text);
    ASSERT_FALSE(r.has_value());
    // The first 20 characters of kSecret are present in both inputs, so finding them anywhere in
    // the message would mean the key text leaked.
    EXPECT_EQ(r.error().message().find(std::string(kSecret).substr(0, 20)), std::string::npos)
        << r.error().message();
  }
}

TEST(ParseDeployments, MessagesStayShortWhateverTheInput) {
  // 1 << 20 is 1048576 digits, far longer than any message may be.
  const std::string huge(1 << 20, '7');
  struct Case {
    std::string label;
    std::string text;
  };
  const Case cases[] = {
      {"unterminated string", "{\"x\": \"" + huge},
      {"number too large for a double", "{\"x\": " + huge + "e999999}"},
      {"huge deployment name", "{\"" + huge + "\": 1}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = parse_deployments(c.text);
    ASSERT_FALSE(r.has_value());
    // Each input fails on a token of about a megabyte, so the bound shows the message quotes only
    // a limited part of the input.
    EXPECT_LE(r.error().message().size(), 2 * kMaxQuotedInput) << r.error().message();
  }
}

// A scratch directory removed at the end of the test.
class ScratchDir {
 public:
  // mkdtemp rewrites the trailing XXXXXX inside pattern's own buffer and creates the directory;
  // since C++17, data() on a non-const string is writable.
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zol-ctx-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // Removes the directory along with every file written into it.
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& name, const std::string& body) const {
    const auto file = path_ / name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned; an existing file of that name is truncated.
    std::ofstream(file) << body;
    return file;
  }

 private:
  std::filesystem::path path_;
};

// Returns the text of the InternalError thrown by load_deployment, or the marker "no
// InternalError" if it returns normally; exceptions of any other type propagate out of the test.
std::string expect_internal_error(const std::filesystem::path& file, std::string_view name) {
  try {
    (void)load_deployment(file, name);
  } catch (const InternalError& e) {
    return e.what();
  }
  return "no InternalError";
}

TEST(LoadDeployment, SelectsTheNamedDeployment) {
  ScratchDir dir;
  // Both descriptions sit in one file and differ only in chain id, so the id returned shows which
  // name was chosen.
  const auto file = dir.write("addresses.json", "{\"snapshot\": " + description("", "1") +
                                                    ", \"geth\": " + description("", "2") + "}");
  EXPECT_EQ(load_deployment(file, "snapshot").chain_id, 1u);
  EXPECT_EQ(load_deployment(file, "geth").chain_id, 2u);
}

TEST(LoadDeployment, FailureMessages) {
  ScratchDir dir;
  const auto good = dir.write("good.json", file_of("snapshot", description()));
  // Truncated after the first key, so the file is not valid JSON.
  const auto bad = dir.write("bad.json", "{\"snapshot\": ");
  struct Case {
    std::string label;
    std::filesystem::path file;
    std::string name;
    std::string prefix;
  };
  // Only the message prefix is compared. A missing file and a directory produce the same prefix.
  const Case cases[] = {
      {"missing file", dir.path() / "absent.json", "snapshot",
       "Cannot initialize app context without addresses.json"},
      {"a directory", dir.path(), "snapshot", "Cannot initialize app context without addresses.json"},
      {"malformed", bad, "snapshot", "Cannot parse addresses.json"},
      {"unknown name", good, "geth", "CONTRACT_DEPLOYMENT not found in addresses.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The load runs twice on a failure: once for the check and once to print the full message.
    EXPECT_TRUE(expect_internal_error(c.file, c.name).starts_with(c.prefix))
        << expect_internal_error(c.file, c.name);
  }
}

// Counts the entries of /proc/self/fd on Linux. The iterator holds its own descriptor during the
// scan, but it does so on every call, so two counts can be compared.
std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// Running out of memory while loading is std::bad_alloc (not a reason to give
// up on the file), and it leaves no descriptor open.
TEST(LoadDeployment, RunningOutOfMemoryClosesTheFile) {
  ScratchDir dir;
  const std::string faucet =
      R"(, "faucet": {"address": "0x00000000000000000000000000000000000000cc", "privateKey": ")" +
      std::string(kSecret) + "\"}";
  const auto file = dir.write("addresses.json", file_of("snapshot", description(faucet)));
  const std::size_t open = open_descriptors();
  std::uint64_t chain_id = 0;
  // The second callback compares the descriptor count with the count taken before any load.
  const std::size_t failures = zol::testing::for_each_allocation_failure(
      [&] { chain_id = load_deployment(file, "snapshot").chain_id; },
      [&] { EXPECT_EQ(open_descriptors(), open); });
  EXPECT_GT(failures, 10u);
  // chain_id is assigned only after load_deployment returns, so 31337 here means at least one load
  // completed.
  EXPECT_EQ(chain_id, 31337u);
}

// Captures every event while installed.
using CapturingSink = zol::testing::CapturingSink<log::Level::kTrace, log::Level::kDebug>;

TEST(LoadDeployment, DiagnosticEventRedactsTheFaucetKey) {
  ScratchDir dir;
  const auto file = dir.write(
      "addresses.json",
      file_of("snapshot", description(std::string(R"(, "faucet": {"address": "0x00000000000000000000000000000000000000cc", "privateKey": ")") +
                                      kSecret + "\"}")));
  // Static so that the installed pointer stays valid; it routes the log's enabled check and
  // emission to CapturingSink.
  static const log::LogSink sink{&CapturingSink::enabled, &CapturingSink::emit};
  // events is shared state of CapturingSink, so leftovers from earlier tests are cleared before
  // this load.
  CapturingSink::events.clear();
  log::install_sink(&sink);
  const DeploymentMeta meta = load_deployment(file, "snapshot");
  // Uninstalled right after the load, so the checks below see only events from this one load.
  log::install_sink(nullptr);

  // Byte 31 is the last of the 32-byte key: redaction affects only the log text, not the parsed
  // value.
  EXPECT_EQ(meta.faucet->private_key[31], 0x80);  // still read and kept
  bool saw_description = false;
  for (const std::string& event : CapturingSink::events) {
    // These are the first 16 characters of kSecret; no event of any kind may contain them.
    EXPECT_EQ(event.find("ac0974bec39a17e3"), std::string::npos) << event;
    if (event.starts_with("Read from addresses.json: ")) {
      saw_description = true;
      EXPECT_NE(event.find("private_key: <redacted>"), std::string::npos) << event;
      EXPECT_NE(event.find("chain_id: 31337"), std::string::npos) << event;
    }
  }
  EXPECT_TRUE(saw_description);
  ASSERT_FALSE(CapturingSink::events.empty());
  EXPECT_TRUE(CapturingSink::events.front().starts_with("Environment app context snapshot "));
}

}  // namespace
}  // namespace zol::context
