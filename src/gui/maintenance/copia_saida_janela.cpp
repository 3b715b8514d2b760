/*
 * Shows a small window while the copy on exit runs, and reports its outcome. TfrmCopiaSaida serves
 * as both the Interacao and the Progresso that CopiaDeSaida receives: passo moves a 0..50 bar, and
 * mensagem swaps the bar for an error panel and blocks modally until "&Fechar" is pressed, since
 * reject does nothing. executarCopiaDeSaida returns at once when the copy on exit is turned off.
 * Otherwise it shows the window, creates a hidden backup dialog whose progress receives the copy's
 * lines, runs the copy and closes the window.
 */
#include "gui/maintenance/copia_saida_janela.h"

#include "gui/comum/caixas.h"
#include "maintenance/copia_seguranca.h"
#include "gui/maintenance/copia_seguranca_janela.h"
#include "storage/dmkemst.h"
#include "gui/comum/interacao_gui.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kemst {

// With CustomizeWindowHint and only the title hint, the frame gets no close button; the window
// also stays above the main window.
TfrmCopiaSaida::TfrmCopiaSaida(QWidget *pai)
    : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TfrmCopiaSaida"));
    setWindowTitle(QStringLiteral("KEM-ST"));
    auto *raiz = new QVBoxLayout(this);
    auto *quadro = new QGroupBox(QStringLiteral(" Cópia de Segurança Preventiva "), this);
    auto *q = new QVBoxLayout(quadro);
    aguarde_ = new QLabel(QStringLiteral("Aguarde..."), quadro);
    aguarde_->setAlignment(Qt::AlignCenter);
    barra_ = new QProgressBar(quadro);
    barra_->setObjectName(QStringLiteral("barra"));
    // The range 0..50 matches the clamp in passo.
    barra_->setRange(0, 50);
    barra_->setValue(0);
    barra_->setTextVisible(false);
    q->addWidget(aguarde_);
    q->addWidget(barra_);

    painelErro_ = new QFrame(quadro);
    painelErro_->setObjectName(QStringLiteral("painelErro"));
    auto *p = new QVBoxLayout(painelErro_);
    p->setContentsMargins(0, 0, 0, 0);
    mensagem_ = new QLabel(painelErro_);
    mensagem_->setObjectName(QStringLiteral("mensagem"));
    mensagem_->setWordWrap(false);
    mensagem_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mensagem_->setMinimumHeight(60);
    fechar_ = new QPushButton(QStringLiteral("&Fechar"), painelErro_);
    fechar_->setObjectName(QStringLiteral("fechar"));
    auto *linha = new QHBoxLayout;
    linha->addStretch(1);
    linha->addWidget(fechar_);
    p->addWidget(mensagem_, 1);
    p->addLayout(linha);
    painelErro_->hide();
    q->addWidget(painelErro_, 1);
    raiz->addWidget(quadro);
    connect(fechar_, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(360, 120);
}

void TfrmCopiaSaida::passo(qint64 atual, qint64)
{
    // total is ignored; atual is clamped, so 75 shows 50 and -3 shows 0.
    barra_->setValue(int(std::clamp<qint64>(atual, 0, 50)));
    // Paints at once, because the copy holds this thread between calls.
    barra_->repaint();
}

void TfrmCopiaSaida::eventos() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Title and icon are ignored; only the text reaches the panel.
void TfrmCopiaSaida::mensagem(const QString &, const QString &texto, Icone)
{
    aguarde_->hide();
    barra_->hide();
    mensagem_->setText(textoParaTela(texto));
    painelErro_->show();
    // the longer message of a database that could not be closed gets more room
    QSize tamanho = QSize(360, 120).expandedTo(sizeHint());
    if (texto.startsWith(QStringLiteral("Não foi possível fechar o banco de dados.")))
        tamanho = tamanho.expandedTo(QSize(460, 220) + QSize(100, 100));
    setFixedSize(tamanho);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    fechar_->setFocus();
    // Blocks here until "&Fechar" accepts the dialog.
    exibirModal(*this);
}

void executarCopiaDeSaida(TDMKEMST &dm, QWidget *principal)
{
    if (!copiaDeSaidaAtiva())
        return;
    TfrmCopiaSaida janela(principal);
    // the backup window, hidden, receives the copy's lines
    TfrmCopiaSeguranca dialogo(TfrmCopiaSeguranca::Modo::Copia, dm, principal);
    // The backup dialog's constructor registers itself as the active window; that registration is
    // cleared here because the dialog is never shown.
    definirJanelaAtiva(nullptr);
    if (principal)
        janela.move(principal->geometry().center() - janela.rect().center());
    janela.show();
    janela.repaint();
    // Lets the window paint before the copy takes the thread.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        // The window goes in twice, as the message target and as the bar, while the hidden
        // dialog's progress receives the copy's lines.
        CopiaDeSaida(dm, janela, janela, &dialogo.progresso());
    } catch (const std::exception &e) {
        // An exception ends in the same error panel and waits for "&Fechar" like any other
        // message.
        janela.mensagem(QString(), QString::fromUtf8(e.what()), Icone::Erro);
    }
    janela.close();
}

} // namespace kemst
