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
//   render_process_exited   the main frame's renderer exits, for "reason" (crashed, terminated,
//                     out_of_memory, unexpected); waits for the next document unless "wait": false
//   frame_render_process_exited   a frame's renderer exits
//   render_process_unresponsive   the page's renderer does not answer (raised once a step)
//   browser_process_exited   the browser goes: the web view closes; waits for the next document,
//                     in whatever web view the host makes anew, unless "wait": false
//   dialog            records the host's recovery dialogs; "press": the label of a button to
//                     click, or "key": return or escape, pressed on the focused window; with
//                     "wait": true, then waits for the next document
//   Every fault step records the host's recovery dialogs once its handlers have returned.
// "{key}" in any text is the invoke key the page read from the host's scripts.
//
// The scenario's progress belongs to the process, not to one page: the page of a web view the
// host makes anew goes on where the lost one stopped.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace standin {

class WebView;

class Page {
 public:
  explicit Page(WebView& view);
  // The host's first navigation in this page's web view has completed.
  void start();
  // A reload has completed.
  void document_loaded();
  void script_evaluated(const std::string& script);

 private:
  void next();
  void run(const nlohmann::json& step);
  std::string fill(std::string text) const;

  WebView& view_;
};

}  // namespace standin
