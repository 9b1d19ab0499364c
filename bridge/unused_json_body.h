#pragma once
// The JSON body of a request that will be refused: it must still be shown valid before the
// refusal, but it is never held whole.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/bounded_hop.h"
#include "base/http.h"

namespace kestrav::bridge {

// Main thread. Checks the body that `read` hands out as the request form checks a JSON body, and
// gives `done` the failure, or nothing for a valid body, on the main thread. The first
// `background_from` bytes are read at once; a body that ends there is checked at once, a longer
// one on `background` (counting as large as the bound allows, as the engine holds the rest),
// which asks the main thread for each further piece through `post`, so that `read` is only ever
// called there. Without
// a background the whole check runs at once. False, with `done` not called, when the background
// refuses the body.
bool check_unused_json_body(http::BodyReader read, std::size_t background_from,
                            const BackgroundWork& background, const PostToMain& post,
                            std::string_view owner,
                            std::function<void(std::optional<std::string>)> done);

}  // namespace kestrav::bridge
