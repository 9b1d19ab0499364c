/*
 * Converts numeric hosts between text and binary: IPv4 as one 32-bit number, IPv6 as eight 16-bit
 * pieces. A caller first asks whether a domain ends in a number and, if so, has it parsed as IPv4.
 * The serialisers write one canonical text for each address, so different spellings of an address
 * come out the same.
 */
#include "base/url_ip.h"

#include <vector>

#include "base/ascii.h"

namespace kestrav::url {

namespace {

// Numbers above this only need to compare as too large for any part.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;

// A hex digit outside the radix becomes -1, so '9' is rejected in octal and 'a' in decimal.
int digit_value(char c, int radix) {
  const int value = ascii::hex_digit_value(c);
  return value < radix ? value : -1;
}

std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) {
    return std::nullopt;
  }
  int radix = 10;
  // The prefix picks the radix: "0x10" is 16 and "010" is 8, while a lone "0" stays decimal. A
  // bare "0x" leaves no digits and yields 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    int digit = digit_value(c, radix);
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Clamping on each round keeps the next multiplication within 64 bits however long the text
    // is, while the remaining digits are still checked.
    if (value > kTooLarge) {
      value = kTooLarge;
    }
  }
  return value;
}

std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_on_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) {
      return false;
    }
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // Digits alone are enough, even where the number is malformed: "09" is not valid octal, but it
  // must count as a number so that parse_ipv4 rejects it instead of it passing as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) {
    parts.pop_back();
  }
  if (parts.size() > 4) {
    return Failure{"IPv4-too-many-parts"};
  }
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    std::optional<std::uint64_t> number = parse_ipv4_number(part);
    if (!number) {
      return Failure{"IPv4-non-numeric-part"};
    }
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) {
      return Failure{"IPv4-out-of-range-part"};
    }
  }
  std::uint64_t last = numbers.back();
  // The last part fills 5 - n bytes for n parts. For "1.2.3" that is two bytes, so the limit is
  // 65536; a single part may use all 32 bits, which is why the shift is done in 64 bits.
  if (last >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) {
    return Failure{"IPv4-out-of-range-part"};
  }
  // "1.2.3" gives 3 + (1 << 24) + (2 << 16), which is 1.2.0.3.
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

Result<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // Reading past the end gives -1, so looking ahead needs no separate bounds check.
  auto at = [&](std::size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') {
      return Failure{"IPv6-invalid-compression"};
    }
    pointer += 2;
    ++piece_index;
    // The "::" itself uses up one piece, which stays zero; compress is the index of the piece
    // after it.
    compress = piece_index;
  }
  while (at(pointer) != -1) {
    if (piece_index == 8) {
      return Failure{"IPv6-too-many-pieces"};
    }
    // The colon that ended the previous piece is already consumed, so a colon here is the second
    // one of "::".
    if (at(pointer) == ':') {
      if (compress) {
        return Failure{"IPv6-multiple-compression"};
      }
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at(pointer) != -1 && digit_value(input[pointer], 16) >= 0) {
      value = value * 16 + static_cast<unsigned>(digit_value(input[pointer], 16));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) {
        return Failure{"IPv4-in-IPv6-invalid-code-point"};
      }
      // The digits just read as hex belong to a decimal number, so step back and read them again.
      pointer -= length;
      // The dotted tail fills two pieces, so it can start at piece 6 at the latest.
      if (piece_index > 6) {
        return Failure{"IPv4-in-IPv6-too-many-pieces"};
      }
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return Failure{"IPv4-in-IPv6-invalid-code-point"};
          }
        }
        if (at(pointer) == -1 || !is_ascii_digit(input[pointer])) {
          return Failure{"IPv4-in-IPv6-invalid-code-point"};
        }
        std::optional<unsigned> ipv4_piece;
        while (at(pointer) != -1 && is_ascii_digit(input[pointer])) {
          unsigned number = static_cast<unsigned>(input[pointer] - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return Failure{"IPv4-in-IPv6-invalid-code-point"};
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) {
            return Failure{"IPv4-in-IPv6-out-of-range-part"};
          }
          ++pointer;
        }
        // Two decimal numbers share a piece: 192.168 becomes 192 * 256 + 168, or 0xc0a8.
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) {
          ++piece_index;
        }
      }
      if (numbers_seen != 4) {
        return Failure{"IPv4-in-IPv6-too-few-parts"};
      }
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A single colon at the end, as in "1:", promises a piece that never comes.
      if (at(pointer) == -1) {
        return Failure{"IPv6-invalid-code-point"};
      }
    } else if (at(pointer) != -1) {
      return Failure{"IPv6-invalid-code-point"};
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap. For
  // "1::2", compress is 2 and piece_index 3, so the 2 is swapped from index 2 to index 7.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return Failure{"IPv6-too-few-pieces"};
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) {
      out += '.';
    }
  }
  return out;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // First longest run of at least two zero pieces.
  std::optional<std::size_t> compress;
  // Starting at 1 leaves a lone zero piece uncompressed, and the strict comparison below keeps the
  // first of equally long runs.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) {
      ++end;
    }
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }

  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) {
      continue;
    }
    ignore_zero = false;
    if (compress == i) {
      // Past the first piece, the piece before has already written one colon, so one more
      // completes "::".
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned nibble = (address[i] >> shift) & 0xF;
      // Skips leading zeros but writes the last digit regardless, so 0x00a0 gives "a0" and 0 gives
      // "0".
      if (nibble != 0 || started || shift == 0) {
        out += kHex[nibble];
        started = true;
      }
    }
    if (i != 7) {
      out += ':';
    }
  }
  return out;
}

}  // namespace kestrav::url
