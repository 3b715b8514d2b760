#pragma once
class QApplication;
namespace kemst {
// The whole start-up path of the desktop program, then its event loop.
int executarPrograma(QApplication &app);
} // namespace kemst
