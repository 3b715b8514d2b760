#pragma once
// The small window of the copy made when the program closes: a bar while the copy runs,
// and a message with "&Fechar" when it could not be made.
#include "storage/interacao.h"

#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kemst {

class TDMKEMST;

class TfrmCopiaSaida : public QDialog, public Interacao, public Progresso {
    Q_OBJECT
public:
    explicit TfrmCopiaSaida(QWidget *pai = nullptr);

    QProgressBar *barra() const { return barra_; }
    QFrame *painelErro() const { return painelErro_; }
    QLabel *mensagemErro() const { return mensagem_; }
    QPushButton *botaoFechar() const { return fechar_; }

    // Interacao: a message goes to the error panel and waits for "&Fechar".
    void mensagem(const QString &titulo, const QString &texto, Icone icone) override;
    bool pergunta(const QString &, const QString &, Icone) override { return false; }
    // Progresso: the window's bar (maximum 50).
    void linha(const QString &) override {}
    void passo(qint64 atual, qint64 total) override;
    void eventos() override;

protected:
    void reject() override {} // only "&Fechar" closes it, and only after a message

private:
    QProgressBar *barra_;
    QLabel *aguarde_;
    QFrame *painelErro_;
    QLabel *mensagem_;
    QPushButton *fechar_;
};

// The copy on exit of the closing path: window, rotation, check, copy.
void executarCopiaDeSaida(TDMKEMST &dm, QWidget *principal);

} // namespace kemst
