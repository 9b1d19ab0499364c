#include "base/shared_text.h"

#include <utility>

namespace kestrav {

namespace {
template <class Owner>
struct Held {
  Owner owner;
  std::string_view text;
};
}  // namespace

SharedText share_text(std::string text) {
  auto held = std::make_shared<Held<std::string>>(Held<std::string>{std::move(text), {}});
  // Taken after the move: a short string's characters live inside the string object.
  held->text = held->owner;
  return SharedText(held, &held->text);
}

SharedText share_text(std::shared_ptr<const void> owner, std::string_view text) {
  auto held = std::make_shared<Held<std::shared_ptr<const void>>>(
      Held<std::shared_ptr<const void>>{std::move(owner), text});
  return SharedText(held, &held->text);
}

}  // namespace kestrav
