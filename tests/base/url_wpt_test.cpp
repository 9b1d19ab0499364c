// Runs the web-platform-tests URL data against Url::parse.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "base/percent_decode.h"
#include "base/url.h"

namespace kestrav {
namespace {

nlohmann::json load(const std::string& name) {
  std::ifstream file(std::string(KESTRAV_TEST_DATA_DIR) + "/wpt/" + name);
  EXPECT_TRUE(file) << name;
  return nlohmann::json::parse(file);
}

bool has_non_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) {
      return true;
    }
  }
  return false;
}

// Tells, without the parser, whether the authority of a URL text (after "//", "\\" or a mix,
// with or without a scheme) holds anything beyond ASCII once percent-decoded: only such hosts
// need internationalised-domain processing.
bool authority_needs_idna(std::string_view text) {
  std::size_t start = 0;
  std::size_t colon = text.find(':');
  if (colon != std::string_view::npos &&
      text.substr(0, colon).find_first_of("/\\?#") == std::string_view::npos) {
    start = colon + 1;
  }
  std::size_t slashes = 0;
  while (start < text.size() && (text[start] == '/' || text[start] == '\\')) {
    ++start;
    ++slashes;
  }
  if (slashes < 2) {
    return false;
  }
  std::string_view authority = text.substr(start);
  authority = authority.substr(0, authority.find_first_of("/\\?#"));
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  return has_non_ascii(percent_decode(authority));
}

// One line per mismatching field, empty when the case passes.
std::string compare(const nlohmann::json& expected, const Result<Url>& parsed) {
  std::ostringstream out;
  if (expected.value("failure", false)) {
    if (parsed) {
      out << "  expected failure, got " << parsed->href() << "\n";
    }
    return out.str();
  }
  if (!parsed) {
    out << "  expected " << expected["href"].get<std::string>() << ", failed with "
        << parsed.error() << "\n";
    return out.str();
  }
  const Url& url = *parsed;
  auto field = [&](const char* name, const std::string& actual) {
    if (expected.contains(name) && expected[name].get<std::string>() != actual) {
      out << "  " << name << ": expected \"" << expected[name].get<std::string>() << "\", got \""
          << actual << "\"\n";
    }
  };
  field("href", url.href());
  field("origin", url.origin());
  field("protocol", url.protocol());
  field("username", url.username());
  field("password", url.password());
  field("host", url.host_and_port());
  field("hostname", url.hostname());
  field("port", url.port_text());
  field("pathname", url.pathname());
  field("search", url.search());
  field("hash", url.hash());
  return out.str();
}

// Internationalised hosts that are known to fail, each with its reason; a listed failure that
// passes and an unlisted one both fail the test.
const std::set<std::string> kExpectedIdnaFailures = {};

TEST(UrlWpt, AllAsciiHostCasesPass) {
  nlohmann::json data = load("urltestdata.json");
  int total = 0;
  int passed = 0;
  int ascii_failed = 0;
  int idna_cases = 0;
  int idna_failed = 0;
  std::string idna_report;
  std::set<std::string> idna_failures;
  for (const nlohmann::json& test : data) {
    if (!test.is_object()) {
      continue;
    }
    ++total;
    const std::string input = test["input"].get<std::string>();
    const bool has_base = test.contains("base") && test["base"].is_string();
    const std::string base_text = has_base ? test["base"].get<std::string>() : "";
    const bool idna = authority_needs_idna(input) || (has_base && authority_needs_idna(base_text));
    idna_cases += idna ? 1 : 0;

    std::string mismatch;
    if (has_base) {
      Result<Url> base = Url::parse(base_text);
      if (!base) {
        // A base that does not parse makes the whole case a failure.
        mismatch = test.value("failure", false) ? "" : "  base failed: " + base.error() + "\n";
      } else {
        mismatch = compare(test, Url::parse(input, &*base));
      }
    } else {
      mismatch = compare(test, Url::parse(input));
    }

    if (mismatch.empty()) {
      ++passed;
    } else if (idna) {
      ++idna_failed;
      idna_failures.insert(input);
      idna_report += "input " + nlohmann::json(input).dump() + "\n" + mismatch;
      if (!kExpectedIdnaFailures.contains(input)) {
        ADD_FAILURE() << "unexpected internationalised-host failure, input "
                      << nlohmann::json(input).dump() << "\n"
                      << mismatch;
      }
    } else {
      ++ascii_failed;
      ADD_FAILURE() << "input " << nlohmann::json(input).dump() << " base "
                    << nlohmann::json(base_text).dump() << "\n"
                    << mismatch;
    }
  }
  EXPECT_EQ(ascii_failed, 0);
  // A listed failure that now passes means the list is stale.
  EXPECT_EQ(idna_failures, kExpectedIdnaFailures);
  std::cout << "URL conformance: " << passed << "/" << total << " cases pass; " << ascii_failed
            << " failures among ASCII-host cases; " << idna_failed << " of " << idna_cases
            << " internationalised-host cases fail\n"
            << idna_report;
  RecordProperty("passed", passed);
  RecordProperty("total", total);
  RecordProperty("ascii_host_failures", ascii_failed);
  RecordProperty("idna_failures", idna_failed);
}

// Host names as the URL Standard's ToASCII gives them, each through the parser as the host of an
// https URL. Cases known to differ, each with its reason; a listed case that passes and an
// unlisted failure both fail the test.
// An ASCII name keeps the fast path, so its xn-- labels are not decoded and checked:
// urltestdata.json, at the revision kept here, accepts such names (http://a.b.c.xn--pokxncvks).
constexpr char kAsciiFastPath[] = "ASCII fast path";
const std::map<std::string, std::string> kToAsciiDifferences = {
    {"xn--a", kAsciiFastPath},
    {"xn--a.xn--zca", kAsciiFastPath},
    {"xn--ls8h=", kAsciiFastPath},
    {"xn--1ug.example", kAsciiFastPath},
    {"xn--a-yoc", kAsciiFastPath},
    {"xn--zn7c.com", kAsciiFastPath},
    // Debian 12's ICU (72, Unicode 15.0 tables) applies the bidi rule to the digit label of a
    // name with a right-to-left label; later tables no longer do.
    {"1.\u064A", "bidi rule of ICU 72"},
};

TEST(UrlWpt, HostNamesAsToAsciiGivesThem) {
  std::map<std::string, std::string> differences;
  int total = 0;
  for (const nlohmann::json& test : load("toascii.json")) {
    if (!test.is_object()) {
      continue;
    }
    ++total;
    const std::string input = test["input"].get<std::string>();
    Result<Url> url = Url::parse("https://" + input + "/x");
    std::string got = url ? url->hostname() : "failure";
    std::string expected = test["output"].is_null() ? "failure" : test["output"].get<std::string>();
    if (got != expected) {
      differences.emplace(input, "expected " + expected + ", got " + got);
    }
  }
  for (const auto& [input, what] : differences) {
    EXPECT_TRUE(kToAsciiDifferences.contains(input))
        << "unexpected: " << nlohmann::json(input).dump() << ": " << what;
  }
  for (const auto& [input, reason] : kToAsciiDifferences) {
    EXPECT_TRUE(differences.contains(input))
        << "listed but passes: " << nlohmann::json(input).dump() << " (" << reason << ")";
  }
  std::cout << "ToASCII: " << total - static_cast<int>(differences.size()) << "/" << total
            << " cases pass\n";
}

// The query of a special URL and every fragment are UTF-8 percent-encoded the same way here.
TEST(UrlWpt, PercentEncodesQueryAndFragmentAsUtf8) {
  nlohmann::json data = load("percent-encoding.json");
  for (const nlohmann::json& test : data) {
    if (!test.is_object()) {
      continue;
    }
    const std::string input = test["input"].get<std::string>();
    const std::string encoded = test["output"]["utf-8"].get<std::string>();
    Result<Url> url = Url::parse("https://doesnotmatter.invalid/?" + input + "#" + input);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->search(), "?" + encoded) << input;
    EXPECT_EQ(url->hash(), "#" + encoded) << input;
  }
}

}  // namespace
}  // namespace kestrav
