#pragma once
// The updater's window "Atualizações": asks the update service for the latest
// version on a worker thread, shows it, and when a newer one exists downloads the
// installer, checks its signature, closes the running program, runs the installer
// silently and starts the program again.
#include "update/consulta_site.h"

#include <QStringList>
#include <QWidget>
#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace kemst {

class Interacao;

class TfrmAtualizacoes : public QWidget {
    Q_OBJECT
public:
    // argumentos: identifier, current version, title of the running program, and
    // optionally "1" (close when the query ends). At least one is required.
    TfrmAtualizacoes(const QStringList &argumentos, Interacao &interacao, QWidget *pai = nullptr);
    ~TfrmAtualizacoes() override;

    QLabel *versaoAtual() const { return lblVersaoAtual_; }
    QLabel *versaoSite() const { return lblVersaoSite_; }
    QLabel *mensagem() const { return lblMensagem_; }
    QLabel *progresso() const { return lblProgresso_; }
    QProgressBar *barra() const { return barra_; }
    QPushButton *botaoAtualizar() const { return btnAtualizar_; }
    QPushButton *botaoFechar() const { return btnFechar_; }
    QLabel *motivo() const { return lblMotivo_; } // the cause of a failure, beneath the texts
    bool consultando() const { return trabalhador_ != nullptr; }

    // The installer's download: at most that many bytes, in at most that time (the
    // defaults are LimiteDownload and TempoDownloadMs).
    void definirLimitesDownload(qint64 bytes, qint64 ms)
    {
        limiteDownload_ = bytes;
        tempoDownloadMs_ = ms;
    }
    static constexpr qint64 LimiteDownload = qint64(1024) * 1024 * 1024; // ten times the largest installer
    static constexpr qint64 TempoDownloadMs = qint64(30) * 60 * 1000;

protected:
    void showEvent(QShowEvent *ev) override;
    void paintEvent(QPaintEvent *ev) override;
    void closeEvent(QCloseEvent *ev) override;

private:
    void iniciarConsulta();
    void mostrarResultado(const ResultadoConsulta &r);
    void atualizarAutomaticamente();
    void falhaDownload(const QString &motivo);
    void mostrarMotivo(const QString &motivo);
    bool verificarInstalador(const QString &instalador, QString *motivo);
    bool executarInstalador(const QString &instalador, QString *motivo);
    void esperar(int ms);

    QString aplicativo_;
    QString versao_;
    QString titulo_;
    bool fecharAoTerminar_ = false;
    Interacao &interacao_;
    ConfiguracaoRede rede_;

    QLabel *lblVersaoAtual_;
    QLabel *lblVersaoSite_;
    QLabel *lblMensagem_;
    QLabel *lblProgresso_;
    QLabel *lblMotivo_;
    QProgressBar *barra_;
    QPushButton *btnAtualizar_;
    QPushButton *btnFechar_;

    QThread *trabalhador_ = nullptr;
    std::atomic_bool parar_{false};
    bool exibida_ = false;
    bool atualizando_ = false;
    bool baixando_ = false; // the installer's download runs; "&Fechar" cancels it
    std::atomic_bool cancelarDownload_{false};
    bool pressionarPendente_ = false;
    QString versaoAnunciada_;
    qint64 limiteDownload_ = LimiteDownload;
    qint64 tempoDownloadMs_ = TempoDownloadMs;
};

// Said beneath the published version when the programs' folder cannot be written by
// this user (an installation for every user, by the system's packages).
extern const QString TextoInstalacaoDoSistema;

// The updater program: one instance per user, the window, the event loop.
int executarAtualizador(const QStringList &argumentos);

} // namespace kemst
