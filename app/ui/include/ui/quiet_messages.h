// Keeps the terminal quiet unless something is wrong: Qt and its browser engine print a few
// lines on every start that tell of nothing wrong (the engine's set-up report, no OpenGL
// off screen, a platform plugin without size hints). Only those lines, matched exactly, are
// dropped; every other message goes on to Qt's own handler.
#pragma once

#include <QString>
#include <QtGlobal>

namespace tarvex::ui {

[[nodiscard]] bool isKnownNoise(QtMsgType type, const char* category, const QString& message);

// Installs the filter as Qt's message handler, in front of the one installed before.
void quietKnownNoise();

}  // namespace tarvex::ui
