/*
 * Builds the permission manifests of the core command families from constant tables. A family
 * pairs a key with two name lists: from the first, each command gets one permission that allows it
 * and one that denies it; from the second comes the family's default group. A further "core"
 * manifest holds no permissions of its own and only groups the families' defaults. Adding a
 * command therefore means editing a table, not the code below, and adding a family also means
 * listing its default group under "core". The result is built anew on every call, and no state is
 * kept between calls.
 */
#include "context/core_permissions.h"

#include <array>
#include <span>
#include <string_view>

namespace kestrav {

namespace {

using Names = std::span<const std::string_view>;

// Each command c has "allow-c" and "deny-c" ("_" written "-"); the default group lists the
// "allow-" permissions of the named commands in this order.
struct Family {
  // The manifest's key in the finished map, such as "core:menu". It is not repeated inside the
  // permissions, so "allow-set-icon" exists in the menu, tray and window manifests alike, and only
  // this key tells them apart.
  std::string_view key;
  // A view of one of the constant arrays in this namespace, which live as long as the program; a
  // span over a temporary list would dangle.
  Names commands;
  // Should be a subset of `commands`: nothing compares the two lists, and a name found only here
  // would put an "allow-" identifier in the default group with no permission of that name in the
  // manifest.
  Names default_commands;
};

// Fourteen commands, so this family's manifest gets 28 permissions. The names are the exact
// spelling stored in the permissions, underscores included; only the identifiers are rewritten
// with dashes.
constexpr std::string_view kAppCommands[] = {"app_hide",
                                             "app_show",
                                             "bundle_type",
                                             "default_window_icon",
                                             "fetch_data_store_identifiers",
                                             "identifier",
                                             "kestrav_version",
                                             "name",
                                             "register_listener",
                                             "remove_data_store",
                                             "remove_listener",
                                             "set_app_theme",
                                             "set_dock_visibility",
                                             "version"};
// Seven of the fourteen. Left out are showing and hiding the app, the default window icon, the
// theme, the dock visibility, and listing or removing data stores; those need their own "allow-"
// permission to be granted.
constexpr std::string_view kAppDefault[] = {"version",        "name",        "kestrav_version",
                                            "identifier",     "bundle_type", "register_listener",
                                            "remove_listener"};

constexpr std::string_view kEventCommands[] = {"emit", "emit_to", "listen", "unlisten"};
// All four event commands, in another order than above. A command added to the list above is not
// part of the default until it is named here too.
constexpr std::string_view kEventDefault[] = {"listen", "unlisten", "emit", "emit_to"};

constexpr std::string_view kImageCommands[] = {"from_bytes", "from_path", "new", "rgba", "size"};
// Covers the whole image family, including "from_path", so granting the default leaves none of its
// commands out.
constexpr std::string_view kImageDefault[] = {"new", "from_bytes", "from_path", "rgba", "size"};

// Several of these names, such as "new", "set_icon" and "is_enabled", occur in other families too.
// That is no clash, as each family fills a manifest of its own.
constexpr std::string_view kMenuCommands[] = {"append",
                                              "create_default",
                                              "get",
                                              "insert",
                                              "is_checked",
                                              "is_enabled",
                                              "items",
                                              "new",
                                              "popup",
                                              "prepend",
                                              "remove",
                                              "remove_at",
                                              "set_accelerator",
                                              "set_as_app_menu",
                                              "set_as_help_menu_for_nsapp",
                                              "set_as_window_menu",
                                              "set_as_windows_menu_for_nsapp",
                                              "set_checked",
                                              "set_enabled",
                                              "set_icon",
                                              "set_text",
                                              "text"};
// Holds all 22 menu commands, those that change a menu as well as those that read it. When a
// command is renamed, both lists must change together, or the group keeps an identifier that no
// permission has.
constexpr std::string_view kMenuDefault[] = {"new",
                                             "append",
                                             "prepend",
                                             "insert",
                                             "remove",
                                             "remove_at",
                                             "items",
                                             "get",
                                             "popup",
                                             "create_default",
                                             "set_as_app_menu",
                                             "set_as_window_menu",
                                             "text",
                                             "set_text",
                                             "is_enabled",
                                             "set_enabled",
                                             "set_accelerator",
                                             "set_as_windows_menu_for_nsapp",
                                             "set_as_help_menu_for_nsapp",
                                             "is_checked",
                                             "set_checked",
                                             "set_icon"};

constexpr std::string_view kPathCommands[] = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory"};
// All eight path commands; the group keeps this order, not the alphabetical one of the command
// list.
constexpr std::string_view kPathDefault[] = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute"};

// The one list that serves as both commands and defaults in the family table, so whatever is added
// here is granted by default as well. The window family has a "close" too, but leaves it out of
// its default.
constexpr std::string_view kResourcesCommands[] = {"close"};

constexpr std::string_view kTrayCommands[] = {"get_by_id",
                                              "new",
                                              "remove_by_id",
                                              "set_icon",
                                              "set_icon_as_template",
                                              "set_menu",
                                              "set_show_menu_on_left_click",
                                              "set_temp_dir_path",
                                              "set_title",
                                              "set_tooltip",
                                              "set_visible"};
// All eleven tray commands, so the default also covers creating and removing tray icons, not just
// changing them.
constexpr std::string_view kTrayDefault[] = {"new",
                                             "get_by_id",
                                             "remove_by_id",
                                             "set_icon",
                                             "set_menu",
                                             "set_tooltip",
                                             "set_title",
                                             "set_visible",
                                             "set_temp_dir_path",
                                             "set_icon_as_template",
                                             "set_show_menu_on_left_click"};

constexpr std::string_view kWebviewCommands[] = {"clear_all_browsing_data",
                                                 "create_webview",
                                                 "create_webview_window",
                                                 "get_all_webviews",
                                                 "internal_toggle_devtools",
                                                 "print",
                                                 "reparent",
                                                 "set_webview_auto_resize",
                                                 "set_webview_background_color",
                                                 "set_webview_focus",
                                                 "set_webview_position",
                                                 "set_webview_size",
                                                 "set_webview_zoom",
                                                 "webview_close",
                                                 "webview_hide",
                                                 "webview_position",
                                                 "webview_show",
                                                 "webview_size"};
// Only four of the eighteen: three that read the web views and their geometry, and the devtools
// toggle. Creating, closing, moving, resizing or reparenting a web view, and clearing browsing
// data, stay outside the default, so adding a name here widens what every holder of the default
// group may do.
constexpr std::string_view kWebviewDefault[] = {"get_all_webviews", "webview_position",
                                                "webview_size", "internal_toggle_devtools"};

// The largest family: 76 commands, hence 152 permissions. Reading and changing a property are
// separate commands, such as "is_resizable" and "set_resizable", so one can be granted without the
// other.
constexpr std::string_view kWindowCommands[] = {"available_monitors",
                                                "center",
                                                "close",
                                                "create",
                                                "current_monitor",
                                                "cursor_position",
                                                "destroy",
                                                "get_all_windows",
                                                "hide",
                                                "inner_position",
                                                "inner_size",
                                                "internal_toggle_maximize",
                                                "is_always_on_top",
                                                "is_closable",
                                                "is_decorated",
                                                "is_enabled",
                                                "is_focused",
                                                "is_fullscreen",
                                                "is_maximizable",
                                                "is_maximized",
                                                "is_minimizable",
                                                "is_minimized",
                                                "is_resizable",
                                                "is_visible",
                                                "maximize",
                                                "minimize",
                                                "monitor_from_point",
                                                "outer_position",
                                                "outer_size",
                                                "primary_monitor",
                                                "request_user_attention",
                                                "scale_factor",
                                                "set_always_on_bottom",
                                                "set_always_on_top",
                                                "set_background_color",
                                                "set_badge_count",
                                                "set_badge_label",
                                                "set_closable",
                                                "set_content_protected",
                                                "set_cursor_grab",
                                                "set_cursor_icon",
                                                "set_cursor_position",
                                                "set_cursor_visible",
                                                "set_decorations",
                                                "set_effects",
                                                "set_enabled",
                                                "set_focus",
                                                "set_focusable",
                                                "set_fullscreen",
                                                "set_icon",
                                                "set_ignore_cursor_events",
                                                "set_max_size",
                                                "set_maximizable",
                                                "set_min_size",
                                                "set_minimizable",
                                                "set_overlay_icon",
                                                "set_position",
                                                "set_progress_bar",
                                                "set_resizable",
                                                "set_shadow",
                                                "set_simple_fullscreen",
                                                "set_size",
                                                "set_size_constraints",
                                                "set_skip_taskbar",
                                                "set_theme",
                                                "set_title",
                                                "set_title_bar_style",
                                                "set_visible_on_all_workspaces",
                                                "show",
                                                "start_dragging",
                                                "start_resize_dragging",
                                                "theme",
                                                "title",
                                                "toggle_maximize",
                                                "unmaximize",
                                                "unminimize"};
// 26 of the 76, and none of the "set_" commands. The one that changes a window is
// "internal_toggle_maximize"; the plain "toggle_maximize", "maximize" and "unmaximize" are left
// out and need their own permission.
constexpr std::string_view kWindowDefault[] = {"get_all_windows",    "scale_factor",
                                               "inner_position",     "outer_position",
                                               "inner_size",         "outer_size",
                                               "is_fullscreen",      "is_minimized",
                                               "is_maximized",       "is_focused",
                                               "is_decorated",       "is_resizable",
                                               "is_maximizable",     "is_minimizable",
                                               "is_closable",        "is_visible",
                                               "is_enabled",         "title",
                                               "current_monitor",    "primary_monitor",
                                               "monitor_from_point", "available_monitors",
                                               "cursor_position",    "theme",
                                               "is_always_on_top",   "internal_toggle_maximize"};

// Keys must differ: emplacing into a std::map keeps the first entry for a key and silently drops a
// later one. The order of the rows does not show in the result, since the map sorts by key.
constexpr Family kFamilies[] = {
    {"core:app", kAppCommands, kAppDefault},
    {"core:event", kEventCommands, kEventDefault},
    {"core:image", kImageCommands, kImageDefault},
    {"core:menu", kMenuCommands, kMenuDefault},
    {"core:path", kPathCommands, kPathDefault},
    {"core:resources", kResourcesCommands, kResourcesCommands},
    {"core:tray", kTrayCommands, kTrayDefault},
    {"core:webview", kWebviewCommands, kWebviewDefault},
    {"core:window", kWindowCommands, kWindowDefault},
};

// The "core" manifest's default group names the other families' default groups in this order.
constexpr std::string_view kCoreDefaultMembers[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default"};

// Rewrites a copy, as the view points into constant text: "set_icon_as_template" becomes
// "set-icon-as-template", and "close" comes back unchanged. Two commands that differed only in "_"
// against "-" would end up with one identifier; the tables avoid this by using underscores alone.
std::string dashed(std::string_view command) {
  std::string out(command);
  for (char& c : out) {
    if (c == '_') {
      c = '-';
    }
  }
  return out;
}

// The one place that sets the group's name. The "core" members, such as "core:path:default", end
// in the same word, so a change here has to be made in that list as well.
PermissionGroup default_group(std::vector<std::string> members) {
  return PermissionGroup{"default", "", std::move(members)};
}

// For "app_hide" this gives "allow-app-hide", which lists "app_hide" as allowed, and
// "deny-app-hide", which lists it as denied. The two prefixes keep the identifiers of a pair from
// ever colliding.
Manifest family_manifest(const Family& family) {
  Manifest manifest;
  for (std::string_view command : family.commands) {
    Permission allow;
    allow.identifier = "allow-" + dashed(command);
    // Stores the command with its underscores, not the dashed form; the two spellings must not be
    // swapped.
    allow.allowed_commands.emplace_back(command);
    Permission deny;
    deny.identifier = "deny-" + dashed(command);
    deny.denied_commands.emplace_back(command);
    // The identifier is both the key and a field of the stored permission. Naming it beside
    // std::move is fine, because the move is only a cast and does not empty the permission before
    // the call.
    manifest.permissions.emplace(allow.identifier, std::move(allow));
    manifest.permissions.emplace(deny.identifier, std::move(deny));
  }
  std::vector<std::string> members;
  // Runs over the shorter list and adds "allow-" names only, so a default group never contains a
  // denial. The names carry no family key, unlike the members of the "core" group. An empty list
  // would still give a default group, just one without members.
  for (std::string_view command : family.default_commands) {
    members.push_back("allow-" + dashed(command));
  }
  manifest.default_group = default_group(std::move(members));
  return manifest;
}

}  // namespace

// Returns ten manifests: "core" and the nine families. The caller owns the map and may change it
// without affecting later calls.
std::map<std::string, Manifest> core_manifests() {
  std::map<std::string, Manifest> manifests;
  Manifest core;
  // Only the group is set, so this manifest's own permissions stay as a new Manifest has them. Its
  // members are full names, each a family key followed by ":default", because they point into
  // other manifests.
  core.default_group = default_group(
      std::vector<std::string>(std::begin(kCoreDefaultMembers), std::end(kCoreDefaultMembers)));
  manifests.emplace("core", std::move(core));
  for (const Family& family : kFamilies) {
    manifests.emplace(std::string(family.key), family_manifest(family));
  }
  return manifests;
}

}  // namespace kestrav
