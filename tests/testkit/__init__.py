"""What the end-to-end cases, the Wine checks and the benchmarks share: checks and waiting
(checks), the local page server (server), X servers and windows (x11), the program under test
(program), and Wine paths and the stand-in runtime's transcript (wine)."""
