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
      // Only the authority names a port: a colon in the path or the query is
      // part of them, and a port that is not a number fails.
      {"http://x/a:b", true, false, "x", "", "/a:b", 80},
      {"http://x:81/a:b?t=1:2", true, false, "x", "81", "/a:b?t=1:2", 81},
      {"http://x?t=1:2", true, false, "x", "", "/?t=1:2", 80},
      {"http://x:82#a:1", true, false, "x", "82", "/", 82},
      {"http://x/p#frag:9", true, false, "x", "", "/p", 80},
      {"http://x:8a/", true, false, "x", "8a", "/", -1},
      {"http://x:99999/", true, false, "x", "99999", "/", -1},
      {"http://x:/", true, false, "x", "", "/", 80},
      {"x.org/file", false, false, "", "", "", 0},
      {"http:///path", false, false, "", "", "", 0},
  };
  // A fresh HttpAddress for each case keeps one case's fields from passing into the next.
  for (const Case& c : cases) {
    HttpAddress a;
    ASSERT_EQ(parse_http_address(c.address, a), c.ok) << c.address;
    if (!c.ok) continue;
    EXPECT_EQ(a.secure, c.secure) << c.address;
    EXPECT_EQ(a.host, c.host) << c.address;
    EXPECT_EQ(a.port_text, c.port_text) << c.address;
    EXPECT_EQ(a.path, c.path) << c.address;
    // With empty port text, http_port gives 443 for secure and 80 otherwise; "99999" is a number
    // but still gives -1.
    EXPECT_EQ(http_port(a), c.port) << c.address;
  }
}

// The code is read from the three characters after the first blank: "HTTP/1.0 20" has only two,
// and "2x0" has a non-digit, so both give -1.
TEST(HttpStatus, ThreeDigitsAfterTheFirstBlank) {
  EXPECT_EQ(parse_status_code("HTTP/1.1 200 OK"), 200);
  EXPECT_EQ(parse_status_code("HTTP/1.0 206"), 206);
  EXPECT_EQ(parse_status_code("HTTP/1.0 20"), -1);
  EXPECT_EQ(parse_status_code("HTTP/1.0 2x0 OK"), -1);
  EXPECT_EQ(parse_status_code("garbage"), -1);
  EXPECT_EQ(parse_status_code(""), -1);
}

// The header name is matched in any case and must be followed by a colon, so "Locations" and a
// bare "Location" are Other. The value loses surrounding blanks, so "content-length: 42 " yields
// "42".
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

// A leading blank is skipped, but any sign or trailing letter fails. The largest int64 value is
// also refused, so the accepted range ends below it.
TEST(HttpHeaders, ContentLengthMustBeAWholeNumberInRange) {
  int64_t n = -1;
  EXPECT_TRUE(parse_content_length("0", n));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(parse_content_length(" 524288000", n));
  EXPECT_EQ(n, 524288000);
  for (const char* bad : {"-5", "abc", "", "12a", "99999999999999999999999", "9223372036854775807", "+3"})
    EXPECT_FALSE(parse_content_length(bad, n)) << bad;
}

// "*" as the total is reported as -1. A range whose last byte comes before its first, or reaches
// the total (5-10 of 10), is refused.
TEST(HttpHeaders, ContentRangeOfAPartialAnswer) {
  struct Case {
    const char* text;
    bool ok;
    int64_t first, last, total;
  };
  const Case cases[] = {
      {"bytes 1000-4999/5000", true, 1000, 4999, 5000},
      {"BYTES 0-0/*", true, 0, 0, -1},
      {" bytes 5-9/10 ", true, 5, 9, 10},
      {"bytes 5-4/10", false, 0, 0, 0},   // ends before it starts
      {"bytes 5-10/10", false, 0, 0, 0},  // beyond the whole
      {"bytes */10", false, 0, 0, 0},
      {"bytes 1-2", false, 0, 0, 0},
      {"items 1-2/3", false, 0, 0, 0},
      {"bytes -1-2/3", false, 0, 0, 0},
  };
  std::string value;
  EXPECT_EQ(classify_header("Content-Range: bytes 1-2/3", value), HeaderKind::ContentRange);
  EXPECT_EQ(classify_header("transfer-encoding:chunked", value), HeaderKind::TransferEncoding);
  EXPECT_EQ(value, "chunked");
  for (const Case& c : cases) {
    ContentRange r;
    ASSERT_EQ(parse_content_range(c.text, r), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(r.first, c.first) << c.text;
    EXPECT_EQ(r.last, c.last) << c.text;
    EXPECT_EQ(r.total, c.total) << c.text;
  }
}

// The decoded body of a chunked answer, fed whole and byte by byte.
TEST(ChunkedBody, DecodesInPlaceWhateverThePieces) {
  // The decoder writes the body over the front of the buffer it is fed and returns how many body
  // bytes it left there. The cases show that chunk extensions, bare '\n' line ends and trailer
  // lines are accepted.
  struct Case {
    std::string wire;
    std::string body;
    bool done, failed;
  };
  const Case cases[] = {
      {"5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\n\r\n", "hello world", true, false},
      {"A\n0123456789\n0\nTrailer: x\n\n", "0123456789", true, false},
      {"3\r\nabc\r\n", "abc", false, false},  // the last chunk has not come yet
      {"3\r\nabcX", "abc", false, true},        // data longer than its size
      {"zz\r\n", "", false, true},
      {"1000000000000000\r\n", "", false, true},  // a size beyond any file
  };
  for (const Case& c : cases) {
    // Feeding the same wire whole or one byte at a time must give the same body and the same done
    // and failed flags.
    for (const bool byte_by_byte : {false, true}) {
      std::string wire = c.wire, body;
      ChunkedDecoder d;
      if (byte_by_byte) {
        for (char& ch : wire) {
          // With a single byte fed, the result is 0 for framing bytes and 1 for a body byte, which
          // then sits in ch itself.
          const size_t n = d.feed(reinterpret_cast<uint8_t*>(&ch), 1);
          body.append(&ch, n);
        }
      } else {
        // Fed whole, the body is the first n bytes of wire, where n is the count feed returns.
        body.assign(wire.data(), d.feed(reinterpret_cast<uint8_t*>(wire.data()), wire.size()));
      }
      EXPECT_EQ(body, c.body) << c.wire << byte_by_byte;
      EXPECT_EQ(d.done(), c.done) << c.wire << byte_by_byte;
      EXPECT_EQ(d.failed(), c.failed) << c.wire << byte_by_byte;
    }
  }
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
      {"http://a?q=1:2", "z", "http://a/z"},
  };
  for (const Case& c : cases) {
    std::string next;
    ASSERT_TRUE(resolve_location(c.current, c.location, next)) << c.location;
    EXPECT_EQ(next, c.next) << c.location;
  }
  std::string next;
  // An empty Location gives no next address.
  EXPECT_FALSE(resolve_location("http://a/", "", next));
}

// Each byte outside the unreserved set becomes '%' and two uppercase hex digits: space gives %20,
// '/' gives %2F, and NUL and 0xFF give %00 and %FF.
TEST(PercentEncode, KeepsTheUnreservedAndEncodesEveryOtherByte) {
  EXPECT_EQ(percent_encode("a b/ç"_cp), "a%20b%2F%E7");
  EXPECT_EQ(percent_encode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percent_encode(std::string("\0\xff", 2)), "%00%FF");
  EXPECT_EQ(percent_encode(""), "");
}

}  // namespace
}  // namespace cantoria::net
