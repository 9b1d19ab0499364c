#pragma once
// The scripted page of the stand-in: it plays the scenario named by
// KESTRAV_STANDIN_SCENARIO, one step after the other, once the first navigation has completed.
//
// The scenario is a JSON array of steps, each an object with "do" and its fields:
//   request           method, uri, headers ([name, value] pairs), body (absent: no content),
//                     abandon (the page lets go of it once the host defers it),
//                     deferral_fails (GetDeferral fails), read_fails_after (the body's stream
//                     fails once that many bytes were read), put_response_fails (the first
//                     put_Response fails), response_creation_fails (the next
//                     CreateWebResourceResponse fails); waits for its end unless "wait": false
//   message           text posted as a host message; waits for an evaluated script unless
//                     "wait": false; "capture": a regular expression whose first group, found
//                     in that script, fills "{capture}" in later steps
//   new_document      uri the page leaves for: a new top-level document, then the next step
//   navigation_starting, content_loading (uri), navigation_completed (success, default true):
//                     one event of a navigation each, so that the host can act in between;
//                     "redirected": true starts a redirect hop of the navigation under way
//   new_window        uri asked for by window.open
//   window_close      the page calls window.close()
//   drop_targets      records whose drop target each of the web view's windows has
//   move_main_window  the user moves the top-level window
//   close_main_window the user closes the top-level window
// "{key}" in any text is the invoke key the page read from the host's scripts.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace standin {

class WebView;

class Page {
 public:
  explicit Page(WebView& view);
  void start();
  void script_evaluated(const std::string& script);

 private:
  void next();
  void run(const nlohmann::json& step);
  std::string fill(std::string text) const;

  WebView& view_;
  nlohmann::json steps_ = nlohmann::json::array();
  std::size_t index_ = 0;
  bool awaiting_script_ = false;
  std::string capture_pattern_;
  std::string capture_;
};

}  // namespace standin
