// What a server or a script hands the downloader, taken apart: addresses,
// status lines, headers, lengths, redirections, and the address encoder.
#include <gtest/gtest.h>

#include "net/http.h"
#include "text/literal.h"

namespace cantoria::net {
namespace {

TEST(HttpAddress, PartsPortsAndSchemes) {
  struct Case {
    const char* address;
    bool ok, secure;
    const char *host, *port_text, *path;
    int port;
  };
  const Case cases[] = {
      {"http://H:8080/a/b", true, false, "H", "8080", "/a/b", 8080},
      {"https://example.org", true, true, "example.org", "", "/", 443},
      {"HtTpS://x/y", true, true, "x", "", "/y", 443},
      {"http://x", true, false, "x", "", "/", 80},
      {"http://x/a:b", true, false, "x", "b", "/a", -1},  // a colon in the path reads as a port
      {"http://x:99999/", true, false, "x", "99999", "/", -1},
      {"http://x:/", true, false, "x", "", "/", 80},
      {"x.org/file", false, false, "", "", "", 0},
      {"http:///path", false, false, "", "", "", 0},
  };
  for (const Case& c : cases) {
    HttpAddress a;
    ASSERT_EQ(parse_http_address(c.address, a), c.ok) << c.address;
    if (!c.ok) continue;
    EXPECT_EQ(a.secure, c.secure) << c.address;
    EXPECT_EQ(a.host, c.host) << c.address;
    EXPECT_EQ(a.port_text, c.port_text) << c.address;
    EXPECT_EQ(a.path, c.path) << c.address;
    EXPECT_EQ(http_port(a), c.port) << c.address;
  }
}

TEST(HttpStatus, ThreeDigitsAfterTheFirstBlank) {
  EXPECT_EQ(parse_status_code("HTTP/1.1 200 OK"), 200);
  EXPECT_EQ(parse_status_code("HTTP/1.0 206"), 206);
  EXPECT_EQ(parse_status_code("HTTP/1.0 20"), -1);
  EXPECT_EQ(parse_status_code("HTTP/1.0 2x0 OK"), -1);
  EXPECT_EQ(parse_status_code("garbage"), -1);
  EXPECT_EQ(parse_status_code(""), -1);
}

TEST(HttpHeaders, LocationAndLengthWhateverTheirCase) {
  std::string value;
  EXPECT_EQ(classify_header("Location: http://a/b", value), HeaderKind::Location);
  EXPECT_EQ(value, "http://a/b");
  EXPECT_EQ(classify_header("LOCATION:/x", value), HeaderKind::Location);
  EXPECT_EQ(value, "/x");
  EXPECT_EQ(classify_header("content-length: 42 ", value), HeaderKind::ContentLength);
  EXPECT_EQ(value, "42");
  EXPECT_EQ(classify_header("Locations: x", value), HeaderKind::Other);
  EXPECT_EQ(classify_header("Location", value), HeaderKind::Other);
  EXPECT_EQ(classify_header("Content-Type: text/html", value), HeaderKind::Other);
}

TEST(HttpHeaders, ContentLengthMustBeAWholeNumberInRange) {
  int64_t n = -1;
  EXPECT_TRUE(parse_content_length("0", n));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(parse_content_length(" 524288000", n));
  EXPECT_EQ(n, 524288000);
  for (const char* bad : {"-5", "abc", "", "12a", "99999999999999999999999", "9223372036854775807", "+3"})
    EXPECT_FALSE(parse_content_length(bad, n)) << bad;
}

TEST(HttpRedirect, RelativeLocationsResolveAgainstTheAddress) {
  struct Case {
    const char *current, *location, *next;
  };
  const Case cases[] = {
      {"http://a:81/x/y?q=1", "https://b/c", "https://b/c"},
      {"http://a:81/x/y?q=1", "/z", "http://a:81/z"},
      {"http://a:81/x/y?q=1", "z?n=2", "http://a:81/x/z?n=2"},
      {"https://a", "z", "https://a/z"},
      {"https://a/x", "//b/c", "https://b/c"},
  };
  for (const Case& c : cases) {
    std::string next;
    ASSERT_TRUE(resolve_location(c.current, c.location, next)) << c.location;
    EXPECT_EQ(next, c.next) << c.location;
  }
  std::string next;
  EXPECT_FALSE(resolve_location("http://a/", "", next));
}

TEST(PercentEncode, KeepsTheUnreservedAndEncodesEveryOtherByte) {
  EXPECT_EQ(percent_encode("a b/ç"_cp), "a%20b%2F%E7");
  EXPECT_EQ(percent_encode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percent_encode(std::string("\0\xff", 2)), "%00%FF");
  EXPECT_EQ(percent_encode(""), "");
}

}  // namespace
}  // namespace cantoria::net
