#pragma once
// Requests to the update service: the version query and the installer's download,
// over TLS with the server's certificate verified, through the configured proxy.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QIODevice;

namespace kemst {

struct ConfiguracaoRede {
    bool proxyAtivo = false;
    QString proxyServidor;
    quint16 proxyPorta = 0;
    QString proxyUsuario;
    QString proxySenha;
    // Extra certificate authorities (PEM file) trusted besides the system's.
    QString certificadosAdicionais;

    // Section "Proxy" ("Ativo" = "Sim", "Servidor", "Porta", "User", "Pass" enciphered)
    // and "Atualiza"/"CertificadosAdicionais".
    static ConfiguracaoRede lerConfig();
};

struct RespostaSite {
    enum class Situacao {
        Sucesso,           // status 200 and the whole body
        SemResposta,       // no answer at all (no connection, refused certificate, ...)
        Status,            // an answer other than 200
        FalhaAposResposta, // status 200, then the transfer or its writing failed
        Interrompida,      // stopped by the caller
    };
    Situacao situacao = Situacao::SemResposta;
    int status = 0;
    QString textoStatus;
    QByteArray corpo; // when no destination was given
    QString detalhe;  // the network layer's own words, for diagnosis
    QString motivo; // the cause in Portuguese, told beneath the usual texts (empty on success)
};

struct OpcoesRequisicao {
    QIODevice *destino = nullptr;                        // body written here when given
    std::function<void(qint64 recebidos, qint64 total)> progresso; // total -1 when unknown
    std::function<bool()> interromper;                   // asked every 100 ms
    qint64 limiteCorpo = -1; // bigger bodies fail (memory or destination)
    int tempoLimiteMs = 30000;                           // without a byte for that long, fails
    qint64 tempoTotalMs = -1; // the whole transfer longer than that fails
};

// One GET, waiting in a local event loop of the calling thread (the window keeps
// painting). Each call has its own connection, closed at the end.
RespostaSite requisitarSite(const QUrl &url, const ConfiguracaoRede &rede, const OpcoesRequisicao &op = {});

// The "Atenção" text for a failed request; empty when nothing is to be shown.
QString mensagemFalhaSite(const RespostaSite &r);

struct ResultadoConsulta {
    QString texto;    // the body or the installer's path; "0" after a failed request;
                      // "" after a failure that followed a status 200
    QString mensagem; // to be shown with title "Atenção" (empty: nothing to show)
    QString motivo; // the cause of a failure, in Portuguese
    bool interrompida = false; // stopped by the caller
};

// With consulta, the version query of the application; without, the installer's
// download into "TempFile" beside the updater.
ResultadoConsulta ConsultarSite(const QString &aplicativo, bool consulta, const ConfiguracaoRede &rede,
                                const OpcoesRequisicao &op = {});

} // namespace kemst
