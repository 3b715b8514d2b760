#pragma once
#include <QStringList>

namespace kemst {

// Titles of the visible top-level windows of the desktop.
QStringList janelasVisiveis();

} // namespace kemst
