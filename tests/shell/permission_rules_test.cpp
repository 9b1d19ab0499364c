// The runtime's permission prompts: the site they name, their texts, and what the run remembers.

#include "shell/permission_rules.h"

#include <gtest/gtest.h>

namespace kestrav::platform {
namespace {

const PermissionKinds kNotifications{.notifications = true};
const PermissionKinds kCamera{.camera = true};
const PermissionKinds kMicrophone{.microphone = true};
const PermissionKinds kCameraAndMicrophone{.camera = true, .microphone = true};
const PermissionKinds kGeolocation{.geolocation = true};
const PermissionKinds kClipboard{.clipboard_read = true};

TEST(PermissionRules, TheSiteIsTheHostOfAnHttpAddress) {
  struct Case {
    const char* address;
    std::optional<std::string> site;
  };
  const Case cases[] = {
      {"https://app.quorvel.tech/some/page?q=1#top", "app.quorvel.tech"},
      {"https://APP.Quorvel.tech:443/", "app.quorvel.tech"},
      {"http://127.0.0.1:8123/", "127.0.0.1:8123"},
      {"https://user:secret@app.quorvel.tech/", "app.quorvel.tech"},
      {"https://b\xc3\xbc"
       "cher.example/",
       "xn--bcher-kva.example"},
      {"http://[::1]:9000/", "[::1]:9000"},
      {"kestrav://localhost/index.html", std::nullopt},
      {"file:///home/user/page.html", std::nullopt},
      {"about:blank", std::nullopt},
      {"data:text/html,hi", std::nullopt},
      {"", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(permission_site(c.address), c.site) << c.address;
  }
}

TEST(PermissionRules, ThePromptSaysWhoWantsWhat) {
  struct Case {
    PermissionKinds kinds;
    const char* message;
  };
  const Case cases[] = {
      {kNotifications, "app.quorvel.tech wants to show notifications"},
      {kCamera, "app.quorvel.tech wants to use your camera"},
      {kMicrophone, "app.quorvel.tech wants to use your microphone"},
      {kCameraAndMicrophone, "app.quorvel.tech wants to use your camera and microphone"},
      {kGeolocation, "app.quorvel.tech wants to know your location"},
      {kClipboard, "app.quorvel.tech wants to see text and images copied to the clipboard"},
  };
  for (const Case& c : cases) {
    std::optional<PermissionPromptText> text = permission_prompt_text("app.quorvel.tech", c.kinds);
    ASSERT_TRUE(text) << c.message;
    EXPECT_EQ(text->message, c.message);
    EXPECT_EQ(text->allow, "Allow");
    EXPECT_EQ(text->block, "Block");
  }
  EXPECT_FALSE(permission_prompt_text("a.test", {}));
  EXPECT_FALSE(permission_prompt_text("a.test", {.notifications = true, .geolocation = true}));
}

TEST(PermissionRules, AnswersAreRememberedPerSiteAndKind) {
  PermissionMemory memory;
  const std::optional<std::string> site = "app.quorvel.tech";
  const std::optional<std::string> other = "other.test";
  EXPECT_EQ(memory.decide(site, kNotifications), PermissionAnswer::ask);
  EXPECT_EQ(memory.decide(std::nullopt, kNotifications), PermissionAnswer::deny);
  EXPECT_EQ(memory.decide(site, {}), PermissionAnswer::deny);
  EXPECT_EQ(memory.decide(site, {.notifications = true, .clipboard_read = true}),
            PermissionAnswer::deny);

  memory.remember(*site, kNotifications, true);
  memory.remember(*site, kMicrophone, false);
  memory.remember(*other, kCamera, true);
  struct Case {
    std::optional<std::string> site;
    PermissionKinds kinds;
    PermissionAnswer answer;
  };
  const Case cases[] = {
      {site, kNotifications, PermissionAnswer::allow},
      {other, kNotifications, PermissionAnswer::ask},
      {site, kGeolocation, PermissionAnswer::ask},
      {site, kMicrophone, PermissionAnswer::deny},
      {site, kCamera, PermissionAnswer::ask},
      {site, kCameraAndMicrophone, PermissionAnswer::deny},  // one of them blocked
      {other, kCamera, PermissionAnswer::allow},
      {other, kCameraAndMicrophone, PermissionAnswer::ask},  // the microphone not yet
  };
  for (const Case& c : cases) {
    EXPECT_EQ(memory.decide(c.site, c.kinds), c.answer)
        << *c.site << " camera " << c.kinds.camera << " microphone " << c.kinds.microphone;
  }

  memory.remember(*other, kCameraAndMicrophone, true);
  EXPECT_EQ(memory.decide(other, kMicrophone), PermissionAnswer::allow);
  memory.remember(*site, kNotifications, false);  // a later answer replaces the earlier
  EXPECT_EQ(memory.decide(site, kNotifications), PermissionAnswer::deny);
}

}  // namespace
}  // namespace kestrav::platform
