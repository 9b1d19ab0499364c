"""What the end-to-end cases, the Wine checks and the benchmarks share: checks and waiting
(checks), the local page server and the page's report script (server), X servers and windows
(x11), the program under test (program), a case's server and program run together (case), the
page-bridge pages and what each must report on either platform (bridge_pages), and Wine paths
and the stand-in runtime's transcript (wine)."""
