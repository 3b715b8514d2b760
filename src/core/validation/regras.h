#pragma once
// The consistency rules a declaration must pass before it may go into a transmission
// file, run on what the database holds: the taxpayer, declarer and declaration rule sets
// (each reads what it judges once and returns its findings in the order its rules fire,
// a code possibly more than once), the validation run that stores them, and the gate of
// the file generation. The rule sets only read; the rules themselves are in
// conjuntos_regras.h.
#include "validation/conjuntos_regras.h"
#include "storage/registros.h"

#include <QString>
#include <optional>

namespace kemst {

class Interacao;
class Progresso;
class RegrasValidacao;
class TDMKEMST;

// Findings for the CONTRIBUINTE row of the favoured state and registration (codes 100-106).
// A missing row is judged as a row whose fields are all blank.
TArrayOfCodErros ConsisteContribuinte(TDMKEMST &dm, const QString &guf, const QString &gcgcte);

// Findings for the DECLARANTE row of the CPF (codes 200-206); a missing row is judged
// as blank.
TArrayOfCodErros ConsisteDeclarante(TDMKEMST &dm, const QString &cpf);

// The KEMST row of the key with its declarer's registration, due dates, annex lines and
// EC 87/15 lines, read once; nothing when the row does not exist.
std::optional<GuiaAValidar> lerGuiaAValidar(TDMKEMST &dm, const ChaveDeclaracao &chave);

// Findings for the KEMST row of the key, its annexes, due dates and EC 87/15 lines
// (codes 301-710). No row, no findings. progresso->eventos() is called once at the end so
// that a long run keeps the window responsive. Throws ErroCargaInscricao when the
// registration checker cannot be loaded.
TArrayOfCodErros ConsisteGuia(TDMKEMST &dm, const ChaveDeclaracao &chave, Progresso *progresso = nullptr);

// The validation run of one declaration: deletes its stored findings, runs the three rule
// sets (taxpayer, declarer of cpfDeclarante, declaration), stores each set's findings, then
// sets INCONSISTENTE to "S" when any finding is stored, else "N". Nothing is committed: the
// whole run is one unit the caller commits (or rolls back when a write fails, which is
// thrown). Returns whether findings were stored.
bool ValidaGuia(TDMKEMST &dm, const ChaveDeclaracao &chave, qint64 cpfDeclarante, Interacao *i = nullptr,
                Progresso *progresso = nullptr);

// Gate of the transmission-file generation, called for each chosen declaration just
// before its text is written. Runs the declaration rule set alone; when it finds
// anything the findings not yet stored are inserted beside the older ones (each finding
// is held once) and INCONSISTENTE becomes
// "S", both left for the caller to commit in one commit, and the answer is false: the
// generation must stop. True: the declaration may go into the file. The second form takes the
// declaration rules from regras (the first uses the system's own).
bool LiberadaParaGeracao(TDMKEMST &dm, const ChaveDeclaracao &chave, Interacao *i = nullptr);
bool LiberadaParaGeracao(TDMKEMST &dm, RegrasValidacao &regras, const ChaveDeclaracao &chave, Interacao *i = nullptr);

} // namespace kemst
