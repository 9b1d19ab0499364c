// Runs Unicode's UTS #46 conformance data (tests/data/unicode/IdnaTestV2.txt) through the URL
// host parser, read with the URL Standard's settings: nontransitional, CheckBidi and
// CheckJoiners on, CheckHyphens, VerifyDnsLength and UseSTD3ASCIIRules off.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/url_host.h"
#include "base/url_ip.h"

namespace kestrav::url {
namespace {

// Status codes of checks that the URL Standard turns off: hyphen rules (V2, V3), DNS lengths
// (A4_1, A4_2, and X4_2, the empty label of a bidi domain), the STD3 rules (U1).
const std::set<std::string> kIgnoredStatus = {"V2", "V3", "A4_1", "A4_2", "X4_2", "U1"};

struct IdnaCase {
  int line = 0;
  std::string source;
  std::optional<std::string> host;  // nullopt: the host parser must fail
  std::set<std::string> codes;      // the errors the data reports, less the ignored ones
};

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The file writes some characters as \uXXXX or \x{XXXX}.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && text.substr(i).starts_with("\\u") && i + 6 <= text.size()) {
      append_utf8(
          out, static_cast<char32_t>(std::stoul(std::string(text.substr(i + 2, 4)), nullptr, 16)));
      i += 5;
    } else if (text[i] == '\\' && text.substr(i).starts_with("\\x{")) {
      std::size_t close = text.find('}', i);
      append_utf8(out, static_cast<char32_t>(std::stoul(
                           std::string(text.substr(i + 3, close - i - 3)), nullptr, 16)));
      i = close;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string trim(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    return {};
  }
  return std::string(text.substr(start, text.find_last_not_of(" \t") - start + 1));
}

// The codes of a status column such as "[B5, B6]", less the ignored ones.
std::set<std::string> status_codes(std::string_view column) {
  std::set<std::string> codes;
  std::string inner(column.substr(column.find('[') + 1));
  inner = inner.substr(0, inner.find(']'));
  std::istringstream words(inner);
  std::string code;
  while (std::getline(words, code, ',')) {
    code = trim(code);
    if (!code.empty() && !kIgnoredStatus.contains(code)) {
      codes.insert(code);
    }
  }
  return codes;
}

bool has_forbidden_domain_code_point(std::string_view ascii) {
  for (char c : ascii) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(c) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The cases with what the host parser must give for each: the nontransitional ToASCII result,
// or failure when a check the URL Standard keeps reports an error, when the result is empty or
// when it holds a code point no domain may have. Left out: ASCII inputs, which the host parser
// only lowercases (the URL data checks them), and results that end in a number, which are
// parsed as IPv4 addresses.
std::vector<IdnaCase> load_cases() {
  std::ifstream file(std::string(KESTRAV_TEST_DATA_DIR) + "/unicode/IdnaTestV2.txt");
  EXPECT_TRUE(file);
  std::vector<IdnaCase> cases;
  std::string text;
  int line = 0;
  while (std::getline(file, text)) {
    ++line;
    text = text.substr(0, text.find('#'));
    std::vector<std::string> columns;
    std::istringstream fields(text);
    std::string field;
    while (std::getline(fields, field, ';')) {
      columns.push_back(trim(field));
    }
    if (columns.size() < 5) {
      continue;
    }
    const std::string source = unescape(columns[0]);
    if (std::all_of(source.begin(), source.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      continue;
    }
    const std::string to_unicode = columns[1].empty() ? source : unescape(columns[1]);
    const std::string to_ascii = columns[3].empty() ? to_unicode : unescape(columns[3]);
    const std::string& status = columns[4].empty() ? columns[2] : columns[4];
    IdnaCase c{line, source, std::nullopt, status_codes(status)};
    if (c.codes.empty() && !to_ascii.empty() && !has_forbidden_domain_code_point(to_ascii)) {
      if (ends_in_a_number(to_ascii)) {
        continue;
      }
      c.host = to_ascii;
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

std::string shown(const std::optional<std::string>& host) {
  return host ? "\"" + *host + "\"" : "failure";
}

// Differences from the data known on this platform, each with its reason and the exact number of
// cases it explains: a reason that explains more or fewer cases is no longer known.
struct KnownDifference {
  const char* reason;
  std::function<bool(const IdnaCase&, const std::optional<std::string>& got)> explains;
  int cases;
};

bool holds_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [text](std::string_view part) { return text.find(part) != text.npos; });
}

const KnownDifference kKnownDifferences[] = {
    {"The data applies the STD3 rules and reports them as P1 and V6: U+2260, U+226E and U+226F "
     "(=, <, > with U+0338) are valid without them, as the URL Standard has it",
     [](const IdnaCase& c, const std::optional<std::string>& got) {
       return !c.host && got && c.codes == std::set<std::string>{"P1", "V6"} &&
              holds_any(c.source, {"\u2260", "\u226E", "\u226F", "=\u0338", "<\u0338", ">\u0338"});
     },
     58},
};

TEST(UrlIdna, HostsFollowTheUnicodeConformanceData) {
  const std::vector<IdnaCase> cases = load_cases();
  ASSERT_GT(cases.size(), 2000u);
  int differ = 0;
  std::vector<int> explained(std::size(kKnownDifferences), 0);
  for (const IdnaCase& c : cases) {
    Result<Host> host = parse_host(c.source, false);
    const std::optional<std::string> got =
        host ? std::optional<std::string>(host->text) : std::nullopt;
    if (got == c.host) {
      continue;
    }
    ++differ;
    auto known = std::find_if(std::begin(kKnownDifferences), std::end(kKnownDifferences),
                              [&](const KnownDifference& k) { return k.explains(c, got); });
    if (known == std::end(kKnownDifferences)) {
      ADD_FAILURE() << "input \"" << c.source << "\", line " << c.line << ": expected "
                    << shown(c.host) << ", got " << shown(got);
    } else {
      ++explained[static_cast<std::size_t>(known - std::begin(kKnownDifferences))];
    }
  }
  for (std::size_t i = 0; i < std::size(kKnownDifferences); ++i) {
    EXPECT_EQ(explained[i], kKnownDifferences[i].cases) << kKnownDifferences[i].reason;
  }
  std::cout << "UTS #46 conformance: " << cases.size() - differ << "/" << cases.size()
            << " cases pass, " << differ << " differ\n";
}

}  // namespace
}  // namespace kestrav::url
