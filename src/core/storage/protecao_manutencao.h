#pragma once
// What keeps the user's data safe around backup, restore and repair: one maintenance at
// a time per database file, the files an interrupted maintenance left beside the
// database (found at start-up and before any maintenance, with the way back offered),
// and the row counts compared before and after a repair.
#include "storage/interacao.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class QLockFile;

namespace kemst {

// Called at each step of the maintenance that writes a file. Answering false makes that
// write fail as a full disk would. Tests use it to stop the process at a chosen step or
// to fail a write; the program never sets it.
using GanchoPassoManutencao = std::function<bool(const QString &passo)>;
GanchoPassoManutencao &ganchoPassoManutencao();
// true = go on (no hook set, or the hook let the step go on).
bool passoManutencao(const QString &passo);

// The lock held beside the database file while a backup, restore or repair runs, so that
// a second program does not start one on the same file at the same time, and so that the
// files of a running maintenance are not taken for left-overs.
class TravaManutencao {
public:
    TravaManutencao();
    ~TravaManutencao();
    // false when another live process holds it (or the database is remote: nothing to lock).
    bool obter();
    bool obtida() const { return obtida_; }

private:
    std::unique_ptr<QLockFile> trava_;
    bool obtida_ = false;
};
QString arquivoTravaManutencao();

// Files an interrupted maintenance leaves beside the local database file.
struct RestoManutencao {
    enum Tipo { CopiaPreventiva, RestauracaoIncompleta };
    Tipo tipo;
    QString arquivo;
    QDateTime quando;
};
QVector<RestoManutencao> restosManutencao();
// Prefix of the file a restore writes before it takes the database's place.
QString prefixoRestauracao();

// Finds the left-overs (unless a maintenance of another process is running) and tells the
// user what each one is. A half-written restore file is removed: it never was the
// database. A preventive copy is never thrown away: the user is asked whether to go back
// to it (both files are kept under names of their own either way). Answers false when
// the database was put back (the work the user asked for should not go on with it).
// travaObtida: the caller already holds the maintenance lock of the file.
bool tratarRestosManutencao(Interacao &interacao, Progresso *progresso = nullptr, bool travaObtida = false);

// Rows of each table of the system in the database file at caminho; -1 for a table that
// could not be read.
QMap<QString, qint64> contarLinhasPorTabela(const QString &caminho);
// Lines "   - Tabela X: a linhas antes, d depois (n perdidas)" for the tables whose count
// changed; empty when none did.
QStringList diferencasDeLinhas(const QMap<QString, qint64> &antes, const QMap<QString, qint64> &depois);

// Whether the text of a validation's findings holds damage; warnings alone (such as the
// orphan pages an interrupted writer leaves) are no damage.
bool achadosSaoDano(const QString &texto);
// Whether the findings are warnings only (every error count is zero): record versions
// and index entries a killed writer left behind give such warnings, and so can a page
// overwritten by something else; the check tells them apart by mending a copy.
bool achadosSoAvisos(const QString &texto);

} // namespace kemst
