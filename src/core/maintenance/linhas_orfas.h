#pragma once
// Rows that point at a row which no longer exists: what a damaged page leaves when the
// mend throws the declarations written on it away while their annexes, due dates and
// findings (on other pages) stay. The rebuild of a repair could not activate the foreign
// keys with them in the file, so they go before it, counted per table.
#include <QMap>
#include <QString>

namespace kemst {

// Deletes, in the database at caminho, every row whose foreign key points at no row of
// the table it references (repeated until none is left, since a removed row may itself
// be referenced). Answers the rows removed per table (tables with none are absent).
// Raises banco::ErroBanco when the database cannot be read or written.
QMap<QString, qint64> removerLinhasOrfas(const QString &caminho);

} // namespace kemst
