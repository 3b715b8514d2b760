#pragma once
// The texts that explain why the database could not be used, by start-up status.
#include <QStringList>

namespace kemst {

// First line and the lines of the status (empty lines kept out).
QStringList textosStatusBanco(int status);

} // namespace kemst
