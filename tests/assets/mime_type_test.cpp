#include "assets/mime_type.h"

#include <gtest/gtest.h>

#include "assets/mime_sniff.h"

namespace kestrav::assets {
namespace {

using namespace std::string_literals;

std::string with_size(std::string data, std::size_t size, char fill = '\0') {
  data.resize(size, fill);
  return data;
}

// An "ftyp" box of the given size with the major brand and one compatible brand.
std::string mp4(std::string_view major, std::string_view compatible) {
  return "\0\0\0\x18"s + "ftyp" + std::string(major) + "\0\0\0\0"s + std::string(compatible) +
         "\0\0\0\0"s;
}

std::string portable_executable() {
  std::string data = with_size("MZ", 0x80);
  data[0x3C] = 0x40;
  data.replace(0x40, 4, "PE\0\0"s);
  return data;
}

TEST(MimeSniff, SignatureTables) {
  struct Case {
    std::string content;
    std::optional<std::string_view> type;
  };
  const Case cases[] = {
      {"<!DOCTYPE html><html>", "text/html"},
      {" \t\r\n<!doctype HTML>", "text/html"},
      {"<html ", "text/html"},
      {"<HEAD>", "text/html"},
      {"<sCrIpT>", "text/html"},
      {"<p>x", "text/html"},
      {"<!-- c -->", "text/html"},
      {"<a href=x>", "text/html"},
      {"<br/>", std::nullopt},  // not followed by a space or ">"
      {"<html", std::nullopt},
      {"<?xml version=\"1.0\"?>", "text/xml"},
      {"<?XML", std::nullopt},
      {"%PDF-1.7", "application/pdf"},
      {" %PDF-1.7", std::nullopt},  // only markup may follow whitespace
      {"%!PS-Adobe-3.0", "application/postscript"},
      {"\xEF\xBB\xBFtext", "text/plain"},
      {"\xFE\xFF\0a"s, "text/plain"},
      {"\0\0\1\0"s, "image/x-icon"},
      {"BM....", "image/bmp"},
      {"GIF89a", "image/gif"},
      {"RIFF\1\2\3\4WEBPVP8 "s, "image/webp"},
      {"\x89PNG\r\n\x1A\n", "image/png"},
      {"\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"FORM\0\0\0\0AIFF"s, "audio/aiff"},
      {"ID3\4", "audio/mpeg"},
      {"OggS\0"s, "application/ogg"},
      {"MThd\0\0\0\6"s, "audio/midi"},
      {"RIFF\0\0\0\0AVI "s, "video/avi"},
      {"RIFF\0\0\0\0WAVE"s, "audio/wave"},
      {mp4("isom", "mp41"), "video/mp4"},
      {mp4("mp42", "isom"), "video/mp4"},
      {mp4("qt  ", "qt  "), std::nullopt},
      {"\x1A\x45\xDF\xA3\x42\x82\x84webm\0\0"s, "video/webm"},
      {"\x1A\x45\xDF\xA3\x42\x82\x84mkv\0\0\0"s, std::nullopt},
      {"\x1A\x45\xDF\xA3\x42\x82\x84webm"s, "video/webm"},  // "webm" ends the header
      {"\x1A\x45\xDF\xA3\x42\x82\x84\0\0webm"s, "video/webm"},
      {"\x1A\x45\xDF\xA3\x42\x82\x84web"s, std::nullopt},
      // Two MPEG-1 Layer III frames at 128 kbit/s and 44.1 kHz, 417 bytes apart.
      {with_size("\xFF\xFB\x90\x00"s, 417) + "\xFF\xFB\x90\x00"s, "audio/mpeg"},
      {with_size("\xFF\xFB\x90\x00"s, 420), std::nullopt},
      {with_size("", 34) + "LP", "application/vnd.ms-fontobject"},
      {"\0\1\0\0"s, "font/ttf"},
      {"OTTO", "font/otf"},
      {"ttcf", "font/collection"},
      {"wOFF", "font/woff"},
      {"wOF2", "font/woff2"},
      {"\x1F\x8B\x08", "application/x-gzip"},
      {"PK\3\4", "application/zip"},
      {"Rar!\x1A\x07\0"s, "application/x-rar-compressed"},
      {"Rar \x1A\x07\0"s, std::nullopt},  // an old misprint of the signature
      {"\177ELF\2\1", "application/x-executable"},
      {"\xCF\xFA\xED\xFE", "application/x-mach-binary"},
      {"\0asm\1\0\0\0"s, "application/wasm"},
      {portable_executable(), "application/vnd.microsoft.portable-executable"},
      {with_size("MZ is not a program", 0x80, ' '), std::nullopt},
      {"#!/bin/sh\necho", "text/x-shellscript"},
      {"#! /usr/bin/env -S bash -e\n", "text/x-shellscript"},
      {"#!/usr/bin/env node\nconsole.log()", std::nullopt},
      {"body { color: red }", std::nullopt},
      {"", std::nullopt},
      // Only the first 1445 bytes are looked at.
      {with_size("", 1445, ' ') + "<html>", std::nullopt},
      {with_size("", 1444, ' ') + "<p>", std::nullopt},
      {with_size("", 1442, ' ') + "<p>", "text/html"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sniff_mime_type(c.content), c.type) << testing::PrintToString(c.content);
}

TEST(MimeType, ContentFirstThenExtension) {
  struct Case {
    std::string_view path;
    std::string body;
    std::string_view type;
  };
  const Case cases[] = {
      {"index.html", "<!DOCTYPE html>", "text/html"},
      {"app.css", "<!DOCTYPE html>", "text/html"},  // the body wins over the extension
      {"app.css", "body{}", "text/css"},
      {"x.less", "", "text/css"},
      {"x.sass", "", "text/css"},
      {"x.styl", "", "text/css"},
      {"data.csv", "a,b", "text/csv"},
      {"favicon.ico", "not an icon", "image/vnd.microsoft.icon"},
      {"favicon.ico", "\0\0\1\0"s, "image/x-icon"},
      {"main.js", "let a", "text/javascript"},
      {"main.mjs", "export {}", "text/javascript"},
      {"main.js", "\xEF\xBB\xBFlet a", "text/javascript"},  // "text/plain" defers
      {"a.json", "{}", "application/json"},
      {"a.jsonld", "{}", "application/ld+json"},
      {"a.mp4", "", "video/mp4"},
      {"a.bin", "", "application/octet-stream"},
      {"a.rtf", "{\\rtf1", "application/rtf"},
      {"a.txt", "hello", "text/plain"},
      {"logo.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
      {"logo.svg", "<svg/>", "image/svg+xml"},
      {"logo.SVG", "<?xml version=\"1.0\"?>", "text/xml"},
      {"a.png", "\x89PNG\r\n\x1A\n", "image/png"},
      {"a.weird", "", "text/html"},
      {"noextension", "plain", "text/html"},
      {"css", "", "text/css"},  // a path without "." is looked up whole
      {"dir.css/file", "", "text/html"},
      {"a.JS", "", "text/html"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mime_type_for(c.path, c.body), c.type) << c.path;
}

}  // namespace
}  // namespace kestrav::assets
