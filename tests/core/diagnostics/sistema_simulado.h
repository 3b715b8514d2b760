/*
 * Stands in for the machine during the examinations' tests. Every SistemaDiagnostico query is
 * answered from a public field that the test fills beforehand, so a test sets fields and then runs
 * an examination against the object. Service queries and the start and stop commands look at
 * estados and configs only while systemd is true; with it false, every unit reads as
 * ServicoDesconhecido. consultarSite counts each call and keeps the last address and proxy, so a
 * test can check what an examination asked for. instalacaoBoa fills in a sound installation in one
 * step, and single tests then remove or change individual entries.
 */
#pragma once
// A machine answered from a table: the examinations' tests set what the machine has.
#include "diagnostics/sistema_diagnostico.h"

#include <QHash>
#include <QLocale>
#include <QSet>

namespace kemst::teste {

class SistemaSimulado : public diag::SistemaDiagnostico {
public:
    QSet<QString> arquivosExistentes, pastasExistentes;
    QHash<QString, QStringList> conteudoPastas;
    QHash<QString, QString> variaveis;
    // The process list holds one shell by default, so an empty list is something a test must set
    // on purpose.
    QStringList listaProcessos{QStringLiteral("/usr/bin/bash")}, listaJanelas;
    QSet<QString> processosRodando;
    bool systemd = false;
    QHash<QString, int> estados;                       // unit → state
    QHash<QString, diag::ConfigServicoInfo> configs;   // unit → configuration
    QSet<QString> bibliotecasQueCarregam;
    QHash<QString, Versao> versoes;
    QHash<QString, QString> versoesFirebird;
    diag::InfoMaquina infoMaquina;
    // Defaults to the Brazilian Portuguese regional settings, which the regional tests treat as
    // the baseline that raises no codes.
    diag::InfoRegional infoRegional = diag::regionalDe(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // One physical address by default; clearing this list is how a test reaches the
    // no-network-card code.
    QStringList macs{QStringLiteral("52:54:00:12:34:56")};
    diag::EstadoInternet estadoInternet{true, QStringLiteral("192.168.0.10"), true, true, false, false};
    diag::RespostaSite resposta{200, false, {}};
    // what the site was asked with
    QString enderecoPedido;
    diag::ProxyConsulta proxyPedido;
    int consultas = 0;

    SistemaSimulado()
    {
        // qint64 keeps the product in range: 4096 * 1024 * 1024 is 4294967296 bytes, more than an
        // int holds.
        infoMaquina.memoriaFisicaTotal = qint64(4096) * 1024 * 1024;
        infoMaquina.versaoMaior = QStringLiteral("6");
        infoMaquina.largura = QStringLiteral("1366");
        infoMaquina.altura = QStringLiteral("768");
        infoMaquina.bitsPorPixel = QStringLiteral("24");
    }

    // Paths are matched exactly, letter case included.
    bool existeArquivo(const QString &c) override { return arquivosExistentes.contains(c); }
    bool existePasta(const QString &c) override { return pastasExistentes.contains(c); }
    // The second argument is ignored; a folder with no entry in conteudoPastas gives an empty
    // list.
    QStringList arquivos(const QString &pasta, const QString &) override { return conteudoPastas.value(pasta); }
    QString variavel(const QString &n) override { return variaveis.value(n); }
    QStringList processos() override { return listaProcessos; }
    QStringList janelas() override { return listaJanelas; }
    bool processoRodando(const QString &n) override { return processosRodando.contains(n); }
    bool temServicos() override { return systemd; }
    // A unit missing from estados also reads as ServicoDesconhecido, even with systemd on.
    int estadoServico(const QString &u) override { return systemd ? estados.value(u, diag::ServicoDesconhecido) : diag::ServicoDesconhecido; }
    diag::ConfigServicoInfo configServico(const QString &u) override { return systemd ? configs.value(u) : diag::ConfigServicoInfo{}; }
    // Only units already present in estados can be started, and the error text is never written.
    // An unknown unit, or a machine without systemd, gives false and leaves estados unchanged.
    bool iniciarUnidade(const QString &u, QString *) override
    {
        if (!systemd || !estados.contains(u))
            return false;
        estados[u] = diag::ServicoRodando;
        return true;
    }
    // Follows the same rules as iniciarUnidade, but leaves the unit in ServicoParado.
    bool pararUnidade(const QString &u, QString *) override
    {
        if (!systemd || !estados.contains(u))
            return false;
        estados[u] = diag::ServicoParado;
        return true;
    }
    // A library loads only when it is listed in bibliotecasQueCarregam; otherwise the error text
    // is written only if the caller passed a pointer.
    bool carregaBiblioteca(const QString &c, QString *erro) override
    {
        if (bibliotecasQueCarregam.contains(c))
            return true;
        if (erro)
            *erro = QStringLiteral("não carrega");
        return false;
    }
    // A file with no entry reports version 0.0.0.0.
    Versao versaoArquivo(const QString &c) override { return versoes.value(c, Versao{0, 0, 0, 0}); }
    QString versaoFirebird(const QString &c) override { return versoesFirebird.value(c); }
    diag::InfoMaquina maquina() override { return infoMaquina; }
    diag::InfoRegional regional() override { return infoRegional; }
    QStringList enderecosFisicos() override { return macs; }
    diag::EstadoInternet internet() override { return estadoInternet; }
    // Each call increments consultas and overwrites enderecoPedido and proxyPedido, so only the
    // last request is kept.
    diag::RespostaSite consultarSite(const QString &endereco, const diag::ProxyConsulta &proxy) override
    {
        ++consultas;
        enderecoPedido = endereco;
        proxyPedido = proxy;
        return resposta;
    }
    // No server ever answers, on any port.
    bool servidorResponde(const QString &, int) override { return false; }

    // A sound installation of the programs' root under raiz, client library of version 3.
    void instalacaoBoa(const QString &raiz, const QString &pastaSistema)
    {
        // Points FIREBIRD at raiz and KEMST_PASTA_SISTEMA at the system folder; systemd stays off.
        variaveis[QStringLiteral("FIREBIRD")] = raiz;
        variaveis[QStringLiteral("KEMST_PASTA_SISTEMA")] = pastaSistema;
        pastasExistentes << raiz;
        // The engine file exists, loads and carries a build text; the client library in the system
        // folder exists with version 3.0.11.0.
        const QString motor = raiz + QStringLiteral("/plugins/libEngine12.so");
        arquivosExistentes << motor;
        bibliotecasQueCarregam << motor;
        versoesFirebird[motor] = QStringLiteral("3.0.11.33637");
        const QString cliente = pastaSistema + QStringLiteral("/libfbclient.so.2");
        arquivosExistentes << cliente;
        versoes[cliente] = Versao{3, 0, 11, 0};
    }
};

} // namespace kemst::teste
