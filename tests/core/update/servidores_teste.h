#pragma once
// Loopback HTTPS server and proxy for the update tests, started from the Python
// helper beside this file and ended by their PIDs; a test certificate authority made
// once per test program; minisign keys and signatures made with the minisign tool.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kemst::teste {

class ProcessoServidor {
public:
    ProcessoServidor() = default;
    ~ProcessoServidor();
    ProcessoServidor(const ProcessoServidor &) = delete;
    ProcessoServidor &operator=(const ProcessoServidor &) = delete;
    // Starts the helper in that mode; false (and erro) when it did not announce its port.
    bool iniciar(const QStringList &argumentos, QString *erro = nullptr);
    void encerrar();
    quint16 porta() const { return porta_; }
    qint64 pid() const { return processo_ ? processo_->processId() : 0; }

private:
    std::unique_ptr<QProcess> processo_;
    quint16 porta_ = 0;
};

// The certificate authority (ac.pem) and the server's certificate, made once.
QString pastaCertificados();

// The HTTPS server serving the files of raiz.
class SiteTeste {
public:
    explicit SiteTeste(const QString &raiz);
    bool iniciar(QString *erro = nullptr);
    QString endereco() const; // https://127.0.0.1:port
    // Puts a file (creating its folders) or a status answer ("407 Texto") at a path.
    void publicar(const QString &caminho, const QByteArray &conteudo);
    void responderStatus(const QString &caminho, const QString &status);
    // A body without end at that path, 64 KiB after each pause (seconds).
    void publicarSemFim(const QString &caminho, double pausa = 0);
    void remover(const QString &caminho);
    // The request log: one JSON object a line.
    QByteArray pedidos() const;
    ProcessoServidor processo;

private:
    QString raiz_;
};

// A minisign key pair in a folder, and signatures made with it.
struct ChaveMinisign {
    QString pasta;
    QString publica; // base64 line of the public key
    bool gerar(const QString &pasta, QString *erro = nullptr);
    // Signs arquivo into arquivo + ".minisig" with that trusted comment; legado = the
    // non-prehashed form.
    bool assinar(const QString &arquivo, bool legado = false, QString *erro = nullptr,
                 const QString &comentario = QStringLiteral("KEM-ST teste")) const;
};

QString python3();

} // namespace kemst::teste
