#include "bridge/arguments.h"

#include <gtest/gtest.h>

namespace kestrav::bridge {
namespace {

TEST(Arguments, RequiredAndOptionalValues) {
  InvokeBody body = nlohmann::json::parse(R"({"event":"x","target":null})");
  Arguments args("listen", body);
  auto event = args.required("event");
  ASSERT_TRUE(event.ok());
  EXPECT_EQ(**event, "x");
  EXPECT_EQ(args.required("handler").error(), "command listen missing required key handler");
  ASSERT_TRUE(args.optional("target").ok());
  EXPECT_EQ(*args.optional("target"), nullptr);
  EXPECT_EQ(*args.optional("absent"), nullptr);

  InvokeBody not_an_object = nlohmann::json::array();
  EXPECT_EQ(Arguments("emit", not_an_object).required("event").error(),
            "command emit missing required key event");
}

TEST(Arguments, BytesPayloadHasNoKeys) {
  InvokeBody body = Bytes{"\x01"};
  Arguments args("emit", body);
  const std::string text =
      "command emit expected a value for key event but the IPC call used a "
      "bytes payload";
  EXPECT_EQ(args.required("event").error(), text);
  EXPECT_EQ(args.optional("event").error(), text);
}

TEST(Arguments, ChannelValues) {
  struct Case {
    nlohmann::json value;
    std::string failure;  // empty: accepted
    std::uint32_t id = 0;
  };
  const Case cases[] = {
      {"__CHANNEL__:42", "", 42},
      {"__CHANNEL__:4294967295", "", 4294967295u},
      {"__CHANNEL__:+5", "", 5},
      {"__CHANNEL__:", "invalid args `handler` for command `listen`: invalid channel ID"},
      {"__CHANNEL__:4294967296", "invalid args `handler` for command `listen`: invalid channel ID"},
      {"__CHANNEL__:1a", "invalid args `handler` for command `listen`: invalid channel ID"},
      {"__channel__:1", "invalid args `handler` for command `listen`: invalid channel string"},
      {"", "invalid args `handler` for command `listen`: invalid channel string"},
      {42,
       "invalid args `handler` for command `listen`: invalid channel value `42`, expected a "
       "string in the `__CHANNEL__:ID` format"},
      {nlohmann::json{{"a", "b"}},
       "invalid args `handler` for command `listen`: invalid channel value `{\"a\":\"b\"}`, "
       "expected a string in the `__CHANNEL__:ID` format"},
      {nlohmann::json::array({std::string(100, 'x')}),
       "invalid args `handler` for command `listen`: invalid channel value `[\"" +
           std::string(38, 'x') + "...`, expected a string in the `__CHANNEL__:ID` format"},
  };
  for (const auto& c : cases) {
    InvokeBody body = nlohmann::json{{"handler", c.value}};
    auto read = Arguments("listen", body).channel("handler");
    if (c.failure.empty()) {
      ASSERT_TRUE(read.ok()) << c.value;
      EXPECT_EQ(*read, c.id);
    } else {
      ASSERT_FALSE(read.ok()) << c.value;
      EXPECT_EQ(read.error(), c.failure);
    }
  }
}

}  // namespace
}  // namespace kestrav::bridge
