#pragma once
// Database maintenance: the backup copy (an archive holding the server's backup of the
// database), its restore, the integrity check, the repair, and the copy made when the
// program closes. The windows only show what these report through Progresso and ask
// through Interacao.
#include "storage/interacao.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kemst {

class TDMKEMST;

// The fixed text every copy carries, enciphered, in its archive comment.
inline constexpr char16_t MarcadorCopia[] = u"KEMST3-COPIA-BK";

// The marker of an archive that holds the raw file of a damaged database (made when a
// copy is refused because the database is damaged): only the repair restores it.
inline constexpr char16_t MarcadorCopiaDanificada[] = u"KEMST3-DANIFICA";

// Entry of an archive: its file name with the first ".zip" removed, plus ".gbk".
QString nomeEntradaCopia(const QString &arquivoZip);
// The enciphered marker, as written into the comment.
QByteArray comentarioCopia();
// Whether a comment deciphers to the marker.
bool comentarioValido(const QByteArray &comentario);
// The same for the copy of a damaged database (entry: ".fdb" instead of ".gbk").
QString nomeEntradaCopiaDanificada(const QString &arquivoZip);
QByteArray comentarioCopiaDanificada();
bool comentarioCopiaDanificadaValido(const QByteArray &comentario);

// Progress lines of the server's verbose output; empty = the line is not shown.
QString traduzirLinhaBackup(const QString &linha, const QString &caminhoBanco, const QString &arquivoBackup);
QString traduzirLinhaRestauracao(const QString &linha);

// The progress list and bar of the backup dialog: each line advances the bar (maximum
// 100) by the mode's step, and, during the copy on exit, that window's bar (maximum 50)
// by one.
class ProgressoCopia {
public:
    enum Modo { Copia = 2, Restauracao = 4 };
    explicit ProgressoCopia(Progresso &dialogo, Modo modo = Copia, Progresso *janelaSaida = nullptr)
        : dialogo_(dialogo), passo_(int(modo)), saida_(janelaSaida) {}
    void linha(const QString &texto);
    void barra(int valor);
    void barraSaida(int valor);
    int valorBarra() const { return barra_; }
    void eventos() { dialogo_.eventos(); }

private:
    Progresso &dialogo_;
    int passo_;
    Progresso *saida_;
    int barra_ = 0;
    int barraSaida_ = 0;
};

// CaminhoBanco + ".old": plain copy of the database file taken before the work starts.
QString arquivoPreventivo();
// Copies the database file (disconnected) over the preventive copy; false when it failed.
bool fazerCopiaPreventiva();
// After a failure: the preventive copy takes the place of the database file.
void devolverCopiaPreventiva();
void apagarCopiaPreventiva();

// The server's integrity check of CaminhoBanco (the database must be disconnected):
// true = sound. A damaged file answers false; a failure to run the check (file missing,
// database in use, server unreachable) raises banco::ErroBanco.
bool VerificarBanco();

// The copy procedure: services backup, archive, copy to destino. Reports every step to
// p and answers whether the copy reached destino. The working files are always removed.
bool GerarCopia(const QString &destino, ProgressoCopia &p);

// When the database is damaged: the database file as it is, in an archive marked as the
// copy of a damaged database, at destino. Answers whether it reached destino.
bool GerarCopiaDanificada(const QString &destino, ProgressoCopia &p);

// The restore procedure. Answers false only when the restore itself failed; an archive
// that is not a copy of this system is refused (answer true, *recusado = true) and
// nothing changes.
// *substituiu: the restored file took the database's place (a local database is not
// touched before that). *interrompida: a stop was asked (parada::pedir) and the restore
// ended before the database file was touched.
bool RestaurarCopia(const QString &arquivo, TDMKEMST &dm, ProgressoCopia &p, bool *recusado = nullptr,
                    bool *substituiu = nullptr, bool *interrompida = nullptr);

enum class ResultadoManutencao {
    Concluido,   // the work was done
    Cancelado,   // a check or the user stopped it before anything was touched
    Recusado,    // the archive is not a copy of this system
    Corrompido,  // the database is damaged: no copy made
    Falhou,      // the work failed (the database file is the one from before)
    EmUso,       // another program or computer is attached: nothing was touched
};

// Default name of a manual copy: the folder of "CaminhoCS" (the current folder when it is
// empty), "bkKEMSTDB", the time stamp, ".zip".
QString nomeCopiaPadrao(const QDateTime &agora = QDateTime::currentDateTime());
// Where the restore's file field starts.
QString pastaInicialRestauracao();

// "&Gerar" of the backup dialog: folder checks, the overwrite question, integrity check,
// preventive copy, GerarCopia. Errors of the integrity check propagate.
ResultadoManutencao executarGerar(const QString &arquivo, TDMKEMST &dm, Interacao &interacao, Progresso &progresso);
// "&Restaurar" of the same dialog.
// Connections to the database other than ours (other programs, other computers).
// Copying, restoring and repairing refuse to run while there is any.
int outrasConexoes(TDMKEMST &dm);

ResultadoManutencao executarRestaurar(const QString &arquivo, TDMKEMST &dm, Interacao &interacao, Progresso &progresso);
// "&Corrigir" of the repair dialog: check, and repair when the database is damaged or the
// user forces it.
ResultadoManutencao executarCorrigir(TDMKEMST &dm, Interacao &interacao, Progresso &progresso);
// "kemst reparar --copia": the database file kept in the copy of a damaged database takes
// the database's place (the database in use protected by the preventive copy, as in a
// restore) and is repaired. Any other archive is refused (Recusado).
ResultadoManutencao executarCorrigirCopia(const QString &arquivo, TDMKEMST &dm, Interacao &interacao, Progresso &progresso);
// The repair itself (the preventive copy must already exist): mend, sweep, rebuild by a
// backup and a restore of the database into itself.
// *orfasRemovidas gets one line per table whose rows pointing at lost rows were removed.
bool repararBanco(Interacao &interacao, Progresso &progresso, QStringList *orfasRemovidas = nullptr);

// ---- copy on exit
// "Ativo" is not "Nao" and the connection mode is not remote.
bool copiaDeSaidaAtiva();
// "Quantidade" as a number; a value below 1 or not a number counts as 1.
int quantidadeCopiasSaida();
// "CaminhoCP" (fallback: the program's Backup folder), with a trailing separator.
QString pastaCopiasSaida();
QString nomeCopiaSaida(const QString &pasta, const QDateTime &agora = QDateTime::currentDateTime());
// Deletes the oldest zip files of pasta until at most quantidade − 1 remain (room for
// one more).
void removerCopiasAntigas(const QString &pasta, int quantidade);

// The copy on exit: integrity check, GerarCopia, then the removal of the oldest copies
// (only once the new one exists). janela gets the small window's
// bar (maximum 50); dialogo the hidden backup dialog's lines. What went wrong is shown
// through interacao. Does nothing (Cancelado) when copiaDeSaidaAtiva() is false.
ResultadoManutencao CopiaDeSaida(TDMKEMST &dm, Interacao &interacao, Progresso &janela, Progresso *dialogo = nullptr,
                                 const QDateTime &agora = QDateTime::currentDateTime());

// The integrity check on its own (kemst verificar-banco): Concluido = sound, Corrompido,
// or EmUso (another program is attached; said through interacao).
ResultadoManutencao executarVerificar(TDMKEMST &dm, Interacao &interacao);

// The newest copy on exit of this system in the copies folder; empty when there is none.
QString copiaMaisRecente();
// At start-up, when the local database file of an installation that had one is missing:
// says so, naming the file, and offers the newest copy on exit for restore. Answers
// whether the database was restored.
bool oferecerCopiaParaBancoAusente(TDMKEMST &dm, Interacao &interacao, Progresso &progresso);

} // namespace kemst
