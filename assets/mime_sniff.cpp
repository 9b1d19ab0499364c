#include "assets/mime_sniff.h"

#include <array>
#include <cstdint>

namespace kestrav::assets {

namespace {

// Only the leading bytes take part, as a browser sniffs only the resource header.
constexpr std::size_t kResourceHeaderLength = 1445;

std::uint8_t byte_at(std::string_view text, std::size_t index) {
  return static_cast<std::uint8_t>(text[index]);
}

bool is_whitespace_byte(std::uint8_t b) {
  return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

bool is_tag_terminating_byte(std::uint8_t b) {
  return b == 0x20 || b == 0x3E;
}

struct Signature {
  std::string_view pattern;
  std::string_view mask;  // empty: every byte must be equal
  std::string_view mime_type;
  bool skip_whitespace = false;
  bool case_insensitive = false;  // ASCII letters match in either case (the 0xDF masks)
  bool tag_terminated = false;    // a space or ">" must follow the pattern
};

bool matches(std::string_view input, const Signature& signature) {
  if (input.size() < signature.pattern.size())
    return false;
  std::size_t s = 0;
  if (signature.skip_whitespace) {
    while (s < input.size() && is_whitespace_byte(byte_at(input, s)))
      ++s;
  }
  for (std::size_t p = 0; p < signature.pattern.size(); ++p, ++s) {
    if (s >= input.size())
      return false;
    std::uint8_t b = byte_at(input, s);
    if (signature.case_insensitive && b >= 'a' && b <= 'z')
      b = static_cast<std::uint8_t>(b - 'a' + 'A');
    if (!signature.mask.empty())
      b &= byte_at(signature.mask, p);
    if (b != byte_at(signature.pattern, p))
      return false;
  }
  return !signature.tag_terminated ||
         (s < input.size() && is_tag_terminating_byte(byte_at(input, s)));
}

using namespace std::string_view_literals;

constexpr Signature html(std::string_view upper_case_tag) {
  return {upper_case_tag, {}, "text/html", true, true, true};
}

constexpr std::array kScriptableSignatures = {
    html("<!DOCTYPE HTML"),
    html("<HTML"),
    html("<HEAD"),
    html("<SCRIPT"),
    html("<IFRAME"),
    html("<H1"),
    html("<DIV"),
    html("<FONT"),
    html("<TABLE"),
    html("<A"),
    html("<STYLE"),
    html("<TITLE"),
    html("<B"),
    html("<BODY"),
    html("<BR"),
    html("<P"),
    html("<!--"),
    Signature{"<?xml", {}, "text/xml", true},
    Signature{"%PDF-", {}, "application/pdf"},
};

constexpr std::array kTextSignatures = {
    Signature{"%!PS-Adobe-", {}, "application/postscript"},
    Signature{"\xFE\xFF\0\0"sv, "\xFF\xFF\0\0"sv, "text/plain"},
    Signature{"\xFF\xFE\0\0"sv, "\xFF\xFF\0\0"sv, "text/plain"},
    Signature{"\xEF\xBB\xBF\0"sv, "\xFF\xFF\xFF\0"sv, "text/plain"},
};

constexpr std::array kImageSignatures = {
    Signature{"\0\0\1\0"sv, {}, "image/x-icon"},
    Signature{"\0\0\2\0"sv, {}, "image/x-icon"},
    Signature{"BM", {}, "image/bmp"},
    Signature{"GIF87a", {}, "image/gif"},
    Signature{"GIF89a", {}, "image/gif"},
    Signature{"RIFF\0\0\0\0WEBPVP"sv, "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF"sv,
              "image/webp"},
    Signature{"\x89PNG\r\n\x1A\n", {}, "image/png"},
    Signature{"\xFF\xD8\xFF", {}, "image/jpeg"},
};

constexpr std::string_view kRiffMask = "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"sv;

constexpr std::array kAudioVideoSignatures = {
    Signature{"FORM\0\0\0\0AIFF"sv, kRiffMask, "audio/aiff"},
    Signature{"ID3", {}, "audio/mpeg"},
    Signature{"OggS\0"sv, {}, "application/ogg"},
    Signature{"MThd\0\0\0\6"sv, {}, "audio/midi"},
    Signature{"RIFF\0\0\0\0AVI "sv, kRiffMask, "video/avi"},
    Signature{"RIFF\0\0\0\0WAVE"sv, kRiffMask, "audio/wave"},
};

constexpr std::array kFontSignatures = {
    Signature{
        std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0LP",
                         36),
        std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                         "\xFF\xFF",
                         36),
        "application/vnd.ms-fontobject"},
    Signature{"\0\1\0\0"sv, {}, "font/ttf"},
    Signature{"OTTO", {}, "font/otf"},
    Signature{"ttcf", {}, "font/collection"},
    Signature{"wOFF", {}, "font/woff"},
    Signature{"wOF2", {}, "font/woff2"},
};

constexpr std::array kArchiveSignatures = {
    Signature{"\x1F\x8B\x08", {}, "application/x-gzip"},
    Signature{"PK\x03\x04", {}, "application/zip"},
    Signature{"Rar!\x1A\x07\0"sv, {}, "application/x-rar-compressed"},
};

constexpr std::array kExecutableSignatures = {
    Signature{"\177ELF", {}, "application/x-executable"},
    Signature{"\xFE\xED\xFA\xCE", {}, "application/x-mach-binary"},
    Signature{"\xFE\xED\xFA\xCF", {}, "application/x-mach-binary"},
    Signature{"\xCE\xFA\xED\xFE", {}, "application/x-mach-binary"},
    Signature{"\xCF\xFA\xED\xFE", {}, "application/x-mach-binary"},
    Signature{"\0asm"sv, {}, "application/wasm"},
};

template <std::size_t N>
std::optional<std::string_view> first_match(std::string_view input,
                                            const std::array<Signature, N>& table) {
  for (const Signature& signature : table) {
    if (matches(input, signature))
      return signature.mime_type;
  }
  return std::nullopt;
}

std::uint32_t big_endian_32(std::string_view input, std::size_t at) {
  return static_cast<std::uint32_t>(byte_at(input, at)) << 24 |
         static_cast<std::uint32_t>(byte_at(input, at + 1)) << 16 |
         static_cast<std::uint32_t>(byte_at(input, at + 2)) << 8 | byte_at(input, at + 3);
}

bool is_mp4(std::string_view input) {
  if (input.size() < 12)
    return false;
  std::uint32_t box_size = big_endian_32(input, 0);
  if (input.size() < box_size || box_size % 4 != 0)
    return false;
  if (input.substr(4, 4) != "ftyp")
    return false;
  if (input.substr(8, 3) == "mp4")
    return true;
  // Compatible brands, after the major brand's version number.
  for (std::size_t read = 16; read < box_size; read += 4) {
    if (input.substr(read, 3) == "mp4")
      return true;
  }
  return false;
}

bool is_webm(std::string_view input) {
  if (input.size() < 4 || input.substr(0, 4) != "\x1A\x45\xDF\xA3")
    return false;
  // Looks for the DocType element (0x42 0x82) among the first header bytes.
  for (std::size_t iter = 4; iter < input.size() && iter < 38; ++iter) {
    if (input.substr(iter, 2) != "\x42\x82")
      continue;
    iter += 2;
    if (iter >= input.size())
      return false;
    // The element's size is a variable-length integer whose first set bit gives its length.
    std::size_t number_size = 1;
    for (std::uint8_t mask = 0x80; number_size < 8 && !(byte_at(input, iter) & mask); mask >>= 1)
      ++number_size;
    iter += number_size;
    if (iter + 4 > input.size())
      return false;
    while (iter < input.size() && input[iter] == '\0')
      ++iter;
    return input.substr(iter).starts_with("webm");
  }
  return false;
}

// Layer III bit rates of MPEG-1 and of MPEG-2 and 2.5, and the MPEG-1 sample rates.
constexpr std::array<std::uint32_t, 15> kMpeg1Rates = {0,      32000,  40000,  48000,  56000,
                                                       64000,  80000,  96000,  112000, 128000,
                                                       160000, 192000, 224000, 256000, 320000};
constexpr std::array<std::uint32_t, 15> kMpeg2Rates = {0,     8000,   16000,  24000,  32000,
                                                       40000, 48000,  56000,  64000,  80000,
                                                       96000, 112000, 128000, 144000, 160000};
constexpr std::array<std::uint32_t, 3> kSampleRates = {44100, 48000, 32000};

// The size of the Layer III frame whose header is at `at`. The standard's frame-size steps are
// garbled (they pick the rate table by the wrong version bit); this reads the header as MPEG
// audio defines it.
std::optional<std::size_t> mp3_frame_size_at(std::string_view input, std::size_t at) {
  if (at + 4 > input.size())
    return std::nullopt;
  std::uint8_t b1 = byte_at(input, at + 1), b2 = byte_at(input, at + 2);
  if (byte_at(input, at) != 0xFF || (b1 & 0xE0) != 0xE0)
    return std::nullopt;
  unsigned version = (b1 & 0x18) >> 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5, 1: reserved
  unsigned layer = (b1 & 0x06) >> 1;    // 1: Layer III
  unsigned bitrate_index = (b2 & 0xF0) >> 4;
  unsigned sample_rate_index = (b2 & 0x0C) >> 2;
  if (version == 1 || layer != 1 || bitrate_index == 15 || sample_rate_index == 3)
    return std::nullopt;
  bool mpeg1 = version == 3;
  std::uint32_t bitrate = mpeg1 ? kMpeg1Rates[bitrate_index] : kMpeg2Rates[bitrate_index];
  std::uint32_t sample_rate = kSampleRates[sample_rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  std::size_t size = (mpeg1 ? 144 : 72) * bitrate / sample_rate;
  if ((b2 & 0x02) != 0)
    ++size;
  return size;
}

// Two consecutive frame headers, the second where the first frame's size says.
bool is_mp3_without_id3(std::string_view input) {
  std::optional<std::size_t> first = mp3_frame_size_at(input, 0);
  if (!first || *first < 4)
    return false;
  return mp3_frame_size_at(input, *first).has_value();
}

bool is_portable_executable(std::string_view input) {
  if (input.size() < 0x40 || !input.starts_with("MZ"))
    return false;
  std::uint32_t header = byte_at(input, 0x3C) | byte_at(input, 0x3D) << 8 |
                         byte_at(input, 0x3E) << 16 |
                         static_cast<std::uint32_t>(byte_at(input, 0x3F)) << 24;
  return header <= input.size() - 4 && input.substr(header, 4) == std::string_view("PE\0\0", 4);
}

// "#!" followed by the path of a shell, directly or through env.
bool is_shell_script(std::string_view input) {
  if (!input.starts_with("#!"))
    return false;
  std::string_view line = input.substr(2, input.find('\n') - 2);
  auto next_word = [&line]() {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
      return std::string_view{};
    std::size_t end = line.find_first_of(" \t\r", start);
    std::string_view word = line.substr(start, end == std::string_view::npos ? end : end - start);
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end);
    return word;
  };
  auto base_name = [](std::string_view path) { return path.substr(path.rfind('/') + 1); };
  std::string_view program = base_name(next_word());
  if (program == "env") {
    do {
      program = next_word();
    } while (program.starts_with("-"));
    program = base_name(program);
  }
  constexpr std::array<std::string_view, 9> kShells = {"sh",   "bash", "dash", "ash", "ksh",
                                                       "mksh", "zsh",  "csh",  "tcsh"};
  for (std::string_view shell : kShells) {
    if (program == shell)
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::string_view> sniff_mime_type(std::string_view content) {
  std::string_view header = content.substr(0, kResourceHeaderLength);
  if (auto type = first_match(header, kScriptableSignatures))
    return type;
  if (auto type = first_match(header, kTextSignatures))
    return type;
  if (auto type = first_match(header, kImageSignatures))
    return type;
  if (auto type = first_match(header, kAudioVideoSignatures))
    return type;
  if (is_mp4(header))
    return "video/mp4";
  if (is_webm(header))
    return "video/webm";
  if (is_mp3_without_id3(header))
    return "audio/mpeg";
  if (auto type = first_match(header, kFontSignatures))
    return type;
  if (auto type = first_match(header, kArchiveSignatures))
    return type;
  if (auto type = first_match(header, kExecutableSignatures))
    return type;
  if (is_portable_executable(header))
    return "application/vnd.microsoft.portable-executable";
  if (is_shell_script(header))
    return "text/x-shellscript";
  return std::nullopt;
}

}  // namespace kestrav::assets
