#pragma once
// Host messages on an engine that names no sending frame. The engine's message handler lives in
// a script world of the shell's own, which page scripts cannot enter, and only the top frame runs
// a script there: it forwards the texts that the page's sender dispatches on the top document.
// Which frame sent a message is thus decided by the engine's world and origin rules, with no
// secret a page could learn: a frame of another origin cannot reach the top document, and its own
// sender dispatches on its own document, where nothing listens, so its messages are dropped as the
// Windows engine drops them.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrav::platform {

// The shell's script world.
inline constexpr char kShellScriptWorld[] = "kestrav-shell";

// The type of the document events that carry the texts: random for each web view, so that no event
// a page dispatches for its own ends, under a name it chose, is taken for a host message. It keeps
// no secret from the page: any page script can learn the invoke key by replacing `window.fetch`,
// and a frame able to dispatch on the top document can call the top frame's sender anyway, so the
// host trusts no text for having arrived this way.
std::string make_message_event_type();

// Every frame's bridge script, in the page's world: `bridge_script` posts through a function named
// `post`, which dispatches each text as such an event on the frame's own document. The document
// and the functions it uses are bound before any page script can replace them, nothing it calls
// runs page script, and the event type shows in the source text of no function the page can
// reach.
std::string page_sender_script(std::string_view bridge_script, std::string_view event_type);

// How the top frame's forwarder hands a text over, all in UTF-16 code units: a text longer than
// `limit`, and so longer than `limit` UTF-8 bytes too, as an object whose "head" holds only its
// first `head` units, since the engine copies whatever is sent into the shell's process before
// the shell can refuse it; one longer than `piece` as an array of its pieces in order, none longer
// than `piece` and none ending inside a surrogate pair, since the engine turns each string it
// hands over into UTF-8 in one buffer of the string's size, which it keeps for a while after.
struct ForwarderBounds {
  std::size_t limit;
  std::size_t head;
  std::size_t piece;
};

// The top frame's script in the shell's world: hands the text of each such event to the engine's
// message handler object `handler`, whole or as `bounds` say.
std::string top_frame_forwarder_script(std::string_view handler, std::string_view event_type,
                                       const ForwarderBounds& bounds);

}  // namespace kestrav::platform
