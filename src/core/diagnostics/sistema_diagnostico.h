#pragma once
// What the diagnostics ask of the machine, in one place: files, processes, the systemd
// units of a system Firebird server, libraries, machine and regional values, network
// adapters and the web. The real answers come from Qt, /proc, glibc and systemd's D-Bus
// interface; tests answer from a table instead. A value the machine cannot give is an
// empty text.
#include "storage/auxiliares.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kemst::diag {

// Service states as the toolkit reports them (8 = the state could not be read).
enum EstadoServicoValor {
    ServicoParado = 1,
    ServicoIniciando = 2,
    ServicoParando = 3,
    ServicoRodando = 4,
    ServicoContinuando = 5,
    ServicoPausando = 6,
    ServicoPausado = 7,
    ServicoDesconhecido = 8,
};

struct ConfigServicoInfo {
    QString nomeExibicao;   // empty when the unit is not known
    bool habilitado = false;
    bool automatico = false;
    bool rodando = false;
};

struct InfoMaquina {
    // CPU
    QString fabricante, nomeCpu, frequencia, familia, modelo, processadores, cpu64, fdivOk;
    // folders
    QString pastaAtual, pastaProgramas, pastaSistema, pastaTemp, pastaWindows;
    // identification
    QString comentario, dominio, computador, usuario, grupoTrabalho;
    // memory, in bytes (empty when unknown)
    qint64 memoriaFisicaTotal = -1, memoriaVirtualTotal = -1, memoriaFisicaLivre = -1, memoriaVirtualLivre = -1;
    QString cargaMemoria;
    // misc
    QString netbios, tempoLigado, versaoAdo, versaoBde, versaoNavegador;
    // operating system
    QString nomeSistema, servicePack, csd, versaoMaior, versaoMenor, versaoBuild, sistema64;
    // screen (filled by the windows; empty on the command line)
    QString largura, altura, bitsPorPixel, frequenciaTela;
    QString layoutTeclado, areaBaixo, areaEsquerda, areaDireita, areaTopo;
    QStringList impressoras;
};

// Regional values of the user, as texts the way the report shows them (modes as numbers).
struct InfoRegional {
    QString idIdioma, nomeIdioma, nomePais, sinalPositivo, sinalNegativo;
    QString separadorLista, sistemaMedidas, simboloDecimal, simboloAgrupamento, agrupamento, casasDecimais,
        zerosEsquerda, modoNegativo, digitos;
    QString simboloMoeda, decimalMoeda, agrupamentoMoedaSimbolo, agrupamentoMoeda, casasMoeda, modoMoedaPositivo,
        modoMoedaNegativo;
    QString separadorData, separadorHora, dataAbreviada, dataExtenso, formatoHora, tipoHora, horaZeros, diaZeros,
        mesZeros, simboloAm, simboloPm;
};

struct EstadoInternet {
    bool online = false;
    QString ip;
    bool conhecido = false;   // the system can tell how the machine is connected
    bool lan = false, modem = false, proxy = false;
};

struct ProxyConsulta {
    bool ativo = false;
    QString servidor;
    int porta = 0;
    bool autenticar = false;
    QString usuario, senha;
};

struct RespostaSite {
    int status = -1;          // HTTP status; -1 when no answer arrived
    bool falhou = false;      // the request failed altogether
    QStringList cabecalhos;   // raw header lines received
};

class SistemaDiagnostico {
public:
    virtual ~SistemaDiagnostico() = default;

    // ---- files
    virtual bool existeArquivo(const QString &caminho);
    virtual bool existePasta(const QString &caminho);
    // Names of the files of a folder matching a pattern ("*.fdb"), case ignored, sorted.
    virtual QStringList arquivos(const QString &pasta, const QString &filtro);
    virtual QString variavel(const QString &nome);

    // ---- processes and windows
    // Full paths of the running processes (those whose program the user may read).
    virtual QStringList processos();
    // Titles of the visible top-level windows the display server tells us of.
    virtual QStringList janelas();
    // A process runs whose program file has this name.
    virtual bool processoRodando(const QString &nomePrograma);

    // ---- systemd units of a system Firebird server
    // systemd answers on the system bus.
    virtual bool temServicos();
    virtual int estadoServico(const QString &unidade);
    virtual ConfigServicoInfo configServico(const QString &unidade);
    // Starts/stops a unit through systemd; false when systemd refused (no rights, no unit).
    virtual bool iniciarUnidade(const QString &unidade, QString *erro = nullptr);
    virtual bool pararUnidade(const QString &unidade, QString *erro = nullptr);
    // Starts a program detached; false with the system's text when it cannot start.
    virtual bool iniciarPrograma(const QString &programa, const QStringList &args, const QString &pasta,
                                 QString *erro = nullptr);
    // Asks the processes of that program to end (SIGTERM) and answers how many were asked.
    virtual int encerrarProcessos(const QString &nomePrograma);

    // ---- libraries and versions
    // The library loads into this process (with its own dependencies).
    virtual bool carregaBiblioteca(const QString &caminho, QString *erro = nullptr);
    virtual Versao versaoArquivo(const QString &caminho);
    // The product version a Firebird binary carries in its build text ("3.0.11.33637").
    virtual QString versaoFirebird(const QString &caminho);

    // ---- machine and regional values
    virtual InfoMaquina maquina();
    virtual InfoRegional regional();

    // ---- network
    // Hardware addresses of the adapters (loopback and empty addresses left out).
    virtual QStringList enderecosFisicos();
    virtual EstadoInternet internet();
    virtual RespostaSite consultarSite(const QString &endereco, const ProxyConsulta &proxy);
    // A TCP connection to host:porta opens within a few seconds.
    virtual bool servidorResponde(const QString &host, int porta);
};

// The process's answers (the windows add the screen, printers and windows).
SistemaDiagnostico &sistemaPadrao();
void definirSistemaPadrao(SistemaDiagnostico *s);

// Regional values computed from a locale (QLocale and the C library's tables for it).
InfoRegional regionalDe(const class QLocale &locale);
// Windows' language identifier of a locale, as four hexadecimal digits ("0416"); empty
// when unknown.
QString identificadorIdioma(const class QLocale &locale);

} // namespace kemst::diag
