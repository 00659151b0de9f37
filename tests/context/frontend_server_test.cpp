// Serving the embedded front end: keys, fallbacks, content types and the policy header.
#include <gtest/gtest.h>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>

#include "context/app_origin.hpp"
#include "context/application_context.hpp"
#include "context/content_security_policy.hpp"
#include "context/frontend_server.hpp"

namespace velno::context {
namespace {

// Compresses with Brotli quality 5 and the default window. The buffer starts at the library's
// worst-case bound plus 16 bytes. The encoder overwrites `size` with the length it actually wrote,
// and the string is then cut to that length.
std::string brotli(std::string_view bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
  std::string out(size, '\0');
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                        reinterpret_cast<const uint8_t*>(bytes.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// A small table shaped like the build's, kept alive for the test's duration.
class SmallTable : public ::testing::Test {
 protected:
  const std::string page = "<!doctype html><html lang=\"pt-BR\"><body><div id=\"root\"></div></body></html>";
  const std::string script = "console.log(1)";
  // Starts with the four-byte WOFF2 signature "wOF2" so the body looks like a real font file.
  const std::string font = std::string("wOF2") + std::string(20, '\x01');
  // The eight-byte PNG signature, given with an explicit length, followed by a few payload bytes.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "data";
  const std::string nested = "<!DOCTYPE html><p>docs</p>";
  const std::string sample = "<!doctype html><p>exemplo</p>";
  // Members are initialised in declaration order. So `blobs` must stay below the strings it
  // compresses, `entries` below `blobs`, and `files` below `entries` and `hashes`. Index i here is
  // the i-th string above, so `blobs[0]` is the page.
  std::vector<std::string> blobs{brotli(page), brotli(script), brotli(font), brotli(png), brotli(nested), brotli(sample)};
  // Listed in ascending key order. Each entry pairs a key with its compressed blob and the
  // uncompressed size of the original text.
  std::vector<embedded::FrontendFileEntry> entries{
      {"/assets/a-1.js", blobs[1], script.size()},          {"/assets/f-2.woff2", blobs[2], font.size()},
      {"/assets/i-3.png", blobs[3], png.size()},            {"/docs/index.html", blobs[4], nested.size()},
      {"/index.html", blobs[0], page.size()},               {"/pdf-sample.html", blobs[5], sample.size()},
  };
  // A single placeholder hash, since these tests never read the policy that the hashes complete.
  std::vector<std::string_view> hashes{"'sha256-x'"};
  FrontendFiles files{entries, hashes};

  // Every request uses the application origin and the literal policy "POLICY". The tests can then
  // tell from `content_security_policy` whether an answer carried the header. `test_page` is the
  // key that `test_page_key` would yield, or nothing.
  ServedFile get(std::string_view address, const std::optional<std::string>& test_page = std::nullopt) {
    return serve_frontend_request(files, address, kAppOrigin, "POLICY", test_page);
  }
};

TEST_F(SmallTable, ATestPageIsServedOnlyWhereVelnoQaPageNamesIt) {
  // Only a bare file name that is one of the test pages maps to a key, with a leading slash added.
  EXPECT_EQ(test_page_key("pdf-sample.html"), "/pdf-sample.html");
  for (const std::optional<std::string>& name : {std::optional<std::string>(), std::optional<std::string>(""),
                                                std::optional<std::string>("index.html"),
                                                std::optional<std::string>("/pdf-sample.html"),
                                                std::optional<std::string>("../pdf-sample.html"),
                                                std::optional<std::string>("pdf-sample")}) {
    // Refused: unset, empty, a real page that is not a test page, a name with a slash or "../",
    // and a name without its extension.
    EXPECT_EQ(test_page_key(name), std::nullopt) << name.value_or("(unset)");
  }
  // Without the variable, every address of the test page is answered with the application's page.
  for (const char* address : {"velno://app/pdf-sample.html", "velno://app/pdf-sample", "velno://app/pdf%2Dsample.html",
                              "velno://app/pdf-sample.html?x#y"}) {
    // The four addresses cover the plain name, the name without ".html", a percent-encoded dash,
    // and a query plus fragment. Without a named test page, each of them falls back to the
    // application's page.
    EXPECT_EQ(get(address).key, "/index.html") << address;
    // Naming the application's own page as the test page changes nothing.
    EXPECT_EQ(get(address, "/index.html").key, "/index.html") << address;
    // Once named, every one of the four spellings reaches the test page. The test page carries the
    // policy as the application page does.
    const auto named = get(address, test_page_key("pdf-sample.html"));
    EXPECT_EQ(named.key, "/pdf-sample.html") << address;
    EXPECT_EQ(named.body, sample);
    EXPECT_EQ(named.content_security_policy, "POLICY");
  }
  // Naming the test page changes nothing for the other files.
  EXPECT_EQ(get("velno://app/", "/pdf-sample.html").key, "/index.html");
  // The asset is still served as itself when a test page is named.
  EXPECT_EQ(get("velno://app/assets/a-1.js", "/pdf-sample.html").key, "/assets/a-1.js");
}

TEST(EmbeddedFrontEnd, EveryTestPageIsBuilt) {
  const auto files = FrontendFiles::embedded();
  // Each name in `kTestPages` must exist in the built table.
  for (const auto page : kTestPages) EXPECT_TRUE(files.contains(page)) << page;
}

TEST_F(SmallTable, ThePageAnswersForTheRootTheOriginAloneAndQueries) {
  // The cases are the root, the origin without a slash, a query with a fragment, a fragment
  // holding a '?', the name without an extension, and another origin. The last one shows that a
  // foreign origin reaches no asset, even when its path matches one.
  for (const char* address : {"velno://app/", "velno://app", "velno://app/index.html?x=1#top", "velno://app/index.html#a?b",
                              "velno://app/index", "other://host/assets/a-1.js"}) {
    const auto served = get(address);
    EXPECT_EQ(served.key, "/index.html") << address;
    EXPECT_EQ(served.body, page);
    EXPECT_EQ(served.content_type, "text/html");
    EXPECT_EQ(served.content_security_policy, "POLICY") << address;
  }
}

// The policy travels only with HTML answers. The cases show how addresses are reduced. A trailing
// slash is dropped and so is a query. "%61" decodes to "a". A folder resolves to its index.html.
// Anything unknown, anything that decodes to invalid UTF-8, and anything with ".." falls back to
// the page.
TEST_F(SmallTable, FilesFallbacksAndContentTypes) {
  struct Case {
    const char* address;
    const char* key;
    const char* type;
    bool policy;
  };
  const Case cases[] = {
      {"velno://app/assets/a-1.js", "/assets/a-1.js", "text/javascript", false},
      {"velno://app/assets/a-1.js/", "/assets/a-1.js", "text/javascript", false},
      {"velno://app/assets/f-2.woff2", "/assets/f-2.woff2", "application/font-woff", false},
      {"velno://app/assets/i-3.png?v=2", "/assets/i-3.png", "image/png", false},
      {"velno://app/assets/%61-1.js", "/assets/a-1.js", "text/javascript", false},
      {"velno://app/docs", "/docs/index.html", "text/html", true},
      {"velno://app/assets/missing-9.js", "/index.html", "text/html", true},
      {"velno://app/assets/%ff%fe.js", "/index.html", "text/html", true},
      {"velno://app/../index.html", "/index.html", "text/html", true},
  };
  for (const auto& c : cases) {
    const auto served = get(c.address);
    EXPECT_EQ(served.key, c.key) << c.address;
    EXPECT_EQ(served.content_type, c.type) << c.address;
    EXPECT_EQ(served.content_security_policy.has_value(), c.policy) << c.address;
  }
  // `request_key` turns an undecodable byte into U+FFFD (EF BF BD). The literal is split so that
  // "b" is not read as part of the "\xBD" hex escape.
  EXPECT_EQ(request_key("velno://app/a%ffb", kAppOrigin), "/a\xEF\xBF\xBD" "b");
  // Repeated slashes are kept as they are, not collapsed.
  EXPECT_EQ(request_key("velno://app//x", kAppOrigin), "//x");
}

TEST(PercentDecode, ValidEscapesOnly) {
  // Hex digits are accepted in either case, so "%2f" decodes like "%2F".
  EXPECT_EQ(percent_decode("save%5Fcustomer%2fx%41"), "save_customer/xA");
  // A '%' with fewer than two characters after it stays literal.
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  // An escape with non-hex digits stays literal. In "%%41", the first '%' stays and "%41" decodes
  // to "A".
  EXPECT_EQ(percent_decode("%zz%%41"), "%zz%A");
}

// Each entry of the real table must decompress to exactly its recorded size, and its key must
// start with "/". Each ".js" body contributes "'sha256-<base64 of its SHA-256>'". The table's
// `script_hashes` must equal these in sorted order.
TEST(EmbeddedFrontEnd, EveryFileDecompressesAndEveryScriptHasItsSortedHash) {
  const auto files = FrontendFiles::embedded();
  ASSERT_TRUE(files.contains("/index.html"));
  std::vector<std::string> expected_hashes;
  for (const auto& entry : files.entries()) {
    const auto bytes = files.read(entry.key);
    ASSERT_TRUE(bytes.has_value()) << entry.key;
    EXPECT_EQ(bytes->size(), entry.size);
    EXPECT_TRUE(entry.key.starts_with("/")) << entry.key;
    if (entry.key.ends_with(".js")) {
      unsigned char digest[SHA256_DIGEST_LENGTH];
      SHA256(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(), digest);
      // 32 digest bytes encode to 44 base64 characters plus the NUL that `EVP_EncodeBlock` writes,
      // well inside 64.
      unsigned char base64[64];
      const int length = EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
      expected_hashes.push_back("'sha256-" + std::string(reinterpret_cast<char*>(base64), length) + "'");
    }
  }
  std::sort(expected_hashes.begin(), expected_hashes.end());
  const std::vector<std::string> hashes(files.script_hashes().begin(), files.script_hashes().end());
  EXPECT_EQ(hashes, expected_hashes);
  // 8 characters of "'sha256-", plus 44 of base64, plus the closing quote, make 53.
  for (const auto& hash : hashes) EXPECT_EQ(hash.size(), 53u);
}

TEST(EmbeddedFrontEnd, ThePageNamesOnlyFilesOfTheTable) {
  const auto files = FrontendFiles::embedded();
  const auto page = files.read("/index.html").value_or("");
  EXPECT_EQ(page.find("<script>"), std::string::npos) << "the page holds no inline script";
  // Each "/assets/" reference in the page, up to the next double quote, must be a key of the
  // table.
  for (std::size_t at = page.find("/assets/"); at != std::string::npos; at = page.find("/assets/", at + 1)) {
    const auto end = page.find('"', at);
    EXPECT_TRUE(files.contains(page.substr(at, end - at))) << page.substr(at, end - at);
  }
}

TEST(ContentSecurityPolicy, TheBuiltPolicyCompletedWithHashesAndTheBridge) {
  const auto config = build_app_config();
  ASSERT_TRUE(config.has_value());
  const std::vector<std::string_view> hashes{"'sha256-A'", "'sha256-B'"};
  // The hashes are appended to script-src after 'self'. The rest of the built policy comes out
  // unchanged, including connect-src 'none'.
  EXPECT_EQ(complete_policy(config->policy, hashes, {}, {}),
            "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data:; font-src 'self'; connect-src 'none'; object-src 'none'; base-uri 'none'; "
            "frame-src 'none'; form-action 'none'");
  const std::vector<std::string> bridge{"http://127.0.0.1:4173"};
  // Bridge origins, passed as the fourth argument, take the place of connect-src's 'none'.
  const auto with_bridge = complete_policy(config->policy, {}, {}, bridge);
  EXPECT_NE(with_bridge.find("; connect-src http://127.0.0.1:4173;"), std::string::npos) << with_bridge;

  // A script-src with no sources still gets 'self' first. The page hashes come next, then the
  // extra hashes of the third argument.
  std::vector<PolicyDirective> without_self{{"script-src", {}}};
  EXPECT_EQ(complete_policy(without_self, hashes, std::vector<std::string_view>{"'sha256-P'"}, {}),
            "script-src 'self' 'sha256-A' 'sha256-B' 'sha256-P'");
}

TEST(AppConfig, IdentityWindowAndVersion) {
  const auto config = build_app_config();
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->product_name, "VELNO Vezivud");
  EXPECT_EQ(config->version, "1.0.2");
  EXPECT_EQ(config->package.version.major, 1u);
  EXPECT_EQ(config->package.version.patch, 2u);
  EXPECT_EQ(config->main_window.label, "main");
  EXPECT_EQ(config->main_window.width, 1360);
  EXPECT_EQ(config->main_window.min_height, 650);
  // Rejected: two parts, four parts, a leading zero, a non-digit part, empty text, and an empty
  // part.
  for (const char* bad : {"1.0", "1.0.2.3", "01.0.2", "1.0.x", "", "1..2"}) {
    EXPECT_FALSE(parse_semantic_version(bad).has_value()) << bad;
  }
}

TEST(AppOrigin, OnlyTheApplicationsOwnAddressesMayBeNavigatedTo) {
  // The application origin is accepted with or without a path, query or fragment.
  for (const char* allowed : {"velno://app", "velno://app/", "velno://app/index.html", "velno://app/?x#y"}) {
    EXPECT_TRUE(is_app_address(allowed)) << allowed;
  }
  // A file dropped on the window asks to navigate to its file address; the web and look-alike hosts neither.
  for (const char* refused : {"file:///home/ana/foto.jpg", "https://example.com/", "velno://application/",
                              "velno://app.evil/", "about:blank", "data:text/html,<p>x</p>", ""}) {
    EXPECT_FALSE(is_app_address(refused)) << refused;
  }
}

}  // namespace
}  // namespace velno::context
