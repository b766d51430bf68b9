#pragma once

namespace ui {

// How long the server may leave a request unanswered before the user is
// asked whether to go on waiting.
inline constexpr int kServerPatienceMs = 30000;

// Runs the data layer's calls off the user interface's thread
// (db::setSlowCallWait): while one takes long, the windows keep painting and
// can be moved, though they take no input; after patienceMs without an answer
// a small window, "El servidor no responde…", offers "Seguir esperando" (asks
// again after as long) and "Desconectar", which ends the connection's
// operations so the call fails as a lost connection (and the program offers
// to connect again).
void waitForTheServerWithoutFreezing(int patienceMs = kServerPatienceMs);

} // namespace ui
