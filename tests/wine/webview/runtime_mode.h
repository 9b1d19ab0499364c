#pragma once
// The kind of runtime the stand-in plays, from KESTRAV_STANDIN_RUNTIME (unset: a current one):
//   without-source-kinds   a runtime before ICoreWebView2_22: filters only through the first call
//   older-than-minimum     installed, so the presence query passes, but older than the SDK accepts:
//                          creating the environment fails as the loader then fails it
//   folder-in-use          another environment with other options holds the data folder
//   preflight-not-raised   CORS preflights never reach WebResourceRequested
//   no-origin-header       requests reach WebResourceRequested without their Origin header
//   frame-messages-at-top  a frame's host messages reach WebMessageReceived, with the frame's
//                          document as their Source
//   body-withheld          a POST after its CORS preflight reaches the host without its content
//   preflight-left-pending a POST after its CORS preflight never comes: the preflight is raised
//                          and answered, and the POST waits for good

#include <string_view>

namespace standin {

bool runtime_mode(std::string_view name);

}  // namespace standin
