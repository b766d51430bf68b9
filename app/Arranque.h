#pragma once

// The program's run, from the application object to the end: the main window
// and its settings, the data module with its login, the event loop, and the
// orderly end. Returns the process exit code.
int ejecutarVoltaneraIEE(int &argc, char **argv);

// The same on an application object that already exists (tests).
int ejecutarVoltaneraIEE();
