// quillmar's entry point is WinMain (mainwindow/main_window.cpp); the window system's
// main() sets up the DOS view and the driver and calls it.
