#pragma once
// The database server's services interface: backup, restore, validation and repair
// of a database, with the verbose output delivered line by line.
#include <QString>
#include <functional>

namespace kemst::servicos {

// Where a connection string points: the service manager to attach ("service_mgr" for
// the embedded engine, "host:service_mgr" for a server) and the database as that
// service manager names it.
struct Alvo {
    QString gerenciador;
    QString banco;
    bool remoto = false;
};
// "host:path" (and "host/port:path") → the server's service manager and "path";
// anything else is a local file opened by the embedded engine.
Alvo alvoDe(const QString &caminhoBanco);

struct Credenciais {
    QString usuario = QStringLiteral("SYSDBA");
    QString senha;
};
// SYSDBA with the database password setting (the embedded engine ignores it).
Credenciais credenciaisPadrao();

using SaidaLinha = std::function<void(const QString &)>;

// Options of the backup (ignore checksums, ignore transactions in limbo).
enum OpcaoBackup { BackupIgnorarChecksums = 0x01, BackupIgnorarLimbo = 0x02 };
// Options of the restore (replace an existing database, create a new one).
enum OpcaoRestauracao { RestauracaoSubstituir = 0x1000, RestauracaoCriar = 0x2000 };
// Options of the repair action.
enum OpcaoReparo {
    ReparoValidar = 0x01,
    ReparoVarrer = 0x02,
    ReparoCorrigir = 0x04,
    ReparoSomenteVerificar = 0x10,
    ReparoIgnorarChecksum = 0x20,
    ReparoCompleto = 0x80,
};

// Each call attaches to the service manager, starts the action, reads its output until
// the end (every line goes to saida when verbose) and detaches. A failure of the action
// raises banco::ErroBanco with the server's text. Backup and restore always run verbose
// inside, because a restore from a backup file that breaks off ends without an error and
// only its output tells that it stopped early.
void backup(const QString &caminhoBanco, const QString &arquivoBackup, int opcoes, bool verbose,
            const SaidaLinha &saida, const Credenciais &cred = credenciaisPadrao());
void restaurar(const QString &arquivoBackup, const QString &caminhoBanco, int opcoes, bool verbose,
               const SaidaLinha &saida, const Credenciais &cred = credenciaisPadrao());
void reparar(const QString &caminhoBanco, int opcoes, const SaidaLinha &saida = {},
             const Credenciais &cred = credenciaisPadrao());

// A database on a server, with no folder shared with this computer: the backup comes to
// arquivoLocal through the service connection (the service's standard output), and a
// restore sends arquivoLocal to the server the same way (its standard input). recebidos
// gets the number of bytes so far. The server's backup gives no progress lines while its
// output is the backup itself.
void backupParaEsteComputador(const QString &caminhoBanco, const QString &arquivoLocal,
                              const std::function<void(qint64)> &recebidos, const Credenciais &cred = credenciaisPadrao());
void restaurarDesteComputador(const QString &arquivoLocal, const QString &caminhoBanco, int opcoes, const SaidaLinha &saida,
                              const Credenciais &cred = credenciaisPadrao());
// Deletes a database (on a server too) through the engine.
void apagarBanco(const QString &caminhoBanco, const Credenciais &cred = credenciaisPadrao());

// Turns the database's forced writes on (each commit is written through to the disk
// before it returns) or off (the system's cache decides when). Works while the
// database is in use; attachments made afterwards follow the new mode.
void gravacaoForcada(const QString &caminhoBanco, bool ligada, const Credenciais &cred = credenciaisPadrao());

// Whether an error raised by a validation or repair call is the report of what the
// validation found in the file (the database is damaged), as opposed to a failure to
// run it (file missing, database in use, server unreachable).
bool ehAchadoDaValidacao(int codigo);

} // namespace kemst::servicos
