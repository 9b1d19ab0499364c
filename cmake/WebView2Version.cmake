# The WebView2 SDK version the Windows build restores from NuGet (package Microsoft.Web.WebView2).
set(KESTRAV_WEBVIEW2_DEFAULT_VERSION "1.0.3719.77")
