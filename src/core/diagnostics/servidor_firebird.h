#pragma once
// The database server toolkit: finds the Firebird installation the programs use, tells
// whether it is installed and running, starts and stops it, and reads version texts.
//
// Here the programs open local databases with Firebird's embedded engine from their own
// root (the FIREBIRD folder: firebird.conf, intl, messages, the engine plugin). That root
// is the "installation"; its engine plugin is the "server program", which runs as an
// application when it loads into the program. A Firebird server installed on the
// machine is seen through its systemd unit (the "services") and its processes
// "firebird" and "fbguard" (the "windows" of the server and of its guardian).
#include "diagnostics/sistema_diagnostico.h"

#include <QString>
#include <QVector>

namespace kemst::diag {

enum class TipoServidor { Nenhum, Firebird };

// Entries of the name table.
enum EntradaNome {
    NomeProgramaServidor = 0,
    NomeProgramaGuardian = 1,
    NomeJanelaServidor = 2,
    NomeJanelaGuardian = 3,
    NomeServicoServidor = 4,
    NomeServicoGuardian = 5,
};

struct EstadoInstalacao {
    QString raiz, bin;
    TipoServidor tipo = TipoServidor::Nenhum;
    QString programaServidor, programaGuardian;
    QString servicoServidor, servicoGuardian, janelaServidor, janelaGuardian;
    bool guardianInstalado = false;
};

struct TServiceListItem {
    QString nome, nomeExibicao;
};
using TServiceList = QVector<TServiceListItem>;

// The version texts of one file. Files here carry no version resource: the Firebird
// binaries carry their build text, from which FileVersion and ProductVersion are read;
// the other texts stay empty.
class TFileVersionData {
public:
    explicit TFileVersionData(SistemaDiagnostico &s, const QString &arquivo = {}) : s_(s) { setWorkFileName(arquivo); }
    void setWorkFileName(const QString &arquivo);
    const QString &WorkFileName() const { return arquivo_; }
    QString CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTrademarks,
        OriginalFilename, ProductName, ProductVersion, Comments;

private:
    SistemaDiagnostico &s_;
    QString arquivo_;
};

class ServidorFirebird {
public:
    explicit ServidorFirebird(SistemaDiagnostico &s = sistemaPadrao()) : s_(s) {}

    // The programs' Firebird root (FIREBIRD, else the "firebird" folder beside the
    // programs when it holds firebird.conf); empty when none is found.
    QString PastaServidor();
    bool ServidorInstalado();
    QString NomeServidor(int entrada) const;
    // systemd answers on the system bus (the machine has "services").
    bool EhWindowsNT();
    // A server process runs, or the engine is loaded into this program.
    bool JanelaServidor();
    bool JanelaGuardian();
    bool ServicoServidorRodando();
    bool ServicoGuardianRodando();
    int EstadoServico(const QString &nome);
    ConfigServicoInfo ConfigServico(const QString &nome);
    // Start/stop a unit and wait up to 10 s for it to settle; the last state read.
    int IniciarServico(const QString &nome);
    int PararServico(const QString &nome);
    // systemd tells no dependent units of the Firebird unit that the program may start or
    // stop: the list stays empty; false when the unit is unknown.
    bool ServicosDependentes(const QString &nome, bool ativos, TServiceList &lista);
    // The system library folder (where the client library of the system lives).
    QString PastaSistema();

    const EstadoInstalacao &estado() const { return e_; }
    SistemaDiagnostico &sistema() { return s_; }

    // Set by the waits of the start/stop operations (tests shorten them).
    int esperaMs = 1000;

private:
    SistemaDiagnostico &s_;
    EstadoInstalacao e_;
};

// The client library the programs load: the copy beside them when present, else the
// system's.
QString bibliotecaClienteEmUso(SistemaDiagnostico &s);

} // namespace kemst::diag
