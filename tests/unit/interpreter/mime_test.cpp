// Base64 and quoted-printable codecs, for values and for whole files.
#include "interpreter/mime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "text/literal.h"

namespace cantoria {
namespace {

struct Case {
  std::string plain;
  std::string coded;
};

TEST(Base64Text, EncodesAndDecodesTheStandardVectors) {
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFB\xFF\x00", 3), "+/8A"},
      {"não"_cp, "buNv"},  // Windows-1252 bytes 6E E3 6F
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_base64_text(c.plain), c.coded) << c.coded;
    EXPECT_EQ(decode_base64_text(c.coded), c.plain) << c.coded;
  }
}

TEST(Base64Text, DecodingSkipsForeignCharactersAndStopsAtTheFirstFill) {
  const Case cases[] = {
      {"foobar", "Zm9v YmFy"},       // a blank in the middle changes nothing
      {"foobar", "Zm9v\r\nYm\tFy"},  // nor line ends and tabs
      {"foobar", "Z!m9v*Ym#Fy"},     // nor characters outside the alphabet
      {"f", "Zg==Zm9v"},             // the first "=" ends the text
      {"fo", "Zm8"},                 // three characters give two bytes
      {"f", "Zg"},                   // two give one
      {"foo", "Zm9vY"},              // a single leftover gives nothing
      {"", "===="},
      {"", "\xE3\xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_base64_text(c.coded), c.plain) << c.coded;
}

TEST(QuotedPrintable, EncodesControlsEqualsAndHighBytes) {
  const Case cases[] = {
      {"abc", "abc"},     {"a=b", "a=3Db"},      {"linha\n", "linha=0A"},
      {"\r\n", "=0D=0A"}, {"café"_cp, "caf=E9"}, {std::string("\x00\x1F\x7F\xFF", 4), "=00=1F=7F=FF"},
      {" ~", " ~"},
  };
  for (const auto& c : cases) EXPECT_EQ(encode_quoted_printable(c.plain), c.coded) << c.coded;
}

TEST(QuotedPrintable, DecodesPairsOfHexDigitsAndCopiesEverythingElse) {
  const Case cases[] = {
      {"caf\xC3\xA9", "caf=C3=A9="},  // the final "=" is dropped
      {"caf\xC3\xA9", "caf=c3=a9"},   // lower-case digits
      {"a=Gb", "a=Gb"},               // not hex: copied
      {"a=4", "a=4"},                 // one digit only: copied
      {"=", "=="},                    // a lone "=" is copied, the last dropped
      {"", "="},
      {"=3", "=3="},
      {"x=", "x=3D"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_quoted_printable(c.coded), c.plain) << c.coded;
}

TEST(QuotedPrintable, RoundTripsEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(decode_quoted_printable(encode_quoted_printable(all)), all);
}

// Runs a stream codec from a string to a string through temporary files.
std::string through_stream(bool (*codec)(std::FILE*, std::FILE*), const std::string& input,
                           bool* ok = nullptr) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  std::rewind(in);
  const bool result = codec(in, out);
  if (ok) *ok = result;
  std::string text(static_cast<size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(in);
  std::fclose(out);
  return text;
}

TEST(Base64File, WritesLinesOfSixtyFourCharactersEndingInCrLf) {
  EXPECT_EQ(through_stream(encode_base64_stream, ""), "");
  const std::string line48(48, 'A');
  const std::string encoded48 = through_stream(encode_base64_stream, line48);
  EXPECT_EQ(encoded48, encode_base64_text(line48) + "\r\n");
  EXPECT_EQ(encoded48.size(), 66u);
  const std::string encoded49 = through_stream(encode_base64_stream, line48 + "B");
  EXPECT_EQ(encoded49, encode_base64_text(line48) + "\r\nQg==\r\n");
}

TEST(Base64File, RoundTripsAcrossBlockBoundaries) {
  std::mt19937 random(7);
  // Sizes around the encoder's block of 48 * 1024 bytes and the decoder's 64 KiB.
  for (size_t size : {1u, 47u, 49151u, 49152u, 49153u, 200003u}) {
    std::string data(size, '\0');
    for (auto& c : data) c = static_cast<char>(random());
    const std::string encoded = through_stream(encode_base64_stream, data);
    size_t longest = 0, start = 0;
    for (size_t at; (at = encoded.find("\r\n", start)) != std::string::npos; start = at + 2)
      longest = std::max(longest, at - start);
    EXPECT_EQ(longest, std::min<size_t>(64, (size + 2) / 3 * 4)) << size;
    EXPECT_EQ(through_stream(decode_base64_stream, encoded), data) << size;
  }
}

TEST(Base64File, DecodingGarbageKeepsOnlyTheAlphabetAndStopsAtFill) {
  std::string garbage;
  for (int i = 0; i < 100000; ++i) garbage += static_cast<char>(i * 7919 % 256 == '=' ? 'A' : i * 7919 % 256);
  bool ok = false;
  const std::string decoded = through_stream(decode_base64_stream, garbage, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(decoded, decode_base64_text(garbage));
  EXPECT_EQ(through_stream(decode_base64_stream, "Zm9v\r\nYmFy\r\n=Zm9v"), "foobar");
}

}  // namespace
}  // namespace cantoria
