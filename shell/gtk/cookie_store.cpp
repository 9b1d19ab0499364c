#include "shell/gtk/cookie_store.h"

#include <glib/gstdio.h>
#include <sys/stat.h>

namespace kestrav::gtk {

void keep_cookies(WebKitWebContext* context, const std::string& folder) {
  g_mkdir_with_parents(folder.c_str(), S_IRWXU);
  GStatBuf status;
  if (g_stat(folder.c_str(), &status) == 0 && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    g_chmod(folder.c_str(), static_cast<int>(status.st_mode & S_IRWXU));
  }
  gchar* file = g_build_filename(folder.c_str(), kCookieFile, nullptr);
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context), file,
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_free(file);
}

}  // namespace kestrav::gtk
