/*
 * Builds the modal dialog shown for a failed first database connection: a warning icon, five text
 * lines chosen by the status, and buttons to correct automatically, open diagnostics, go to the
 * main window or end the program. Correcting streams its progress lines into a list that stays
 * hidden until then. It then shows a result button whose caption picks the next step: back to the
 * choices, end the program, or start the application. Every way of closing passes through done(),
 * which clears the active window. When ending, or for status 3, done() also queues the close of
 * the main window.
 */
#include "gui/diagnostics/problema_banco_janela.h"

#include "gui/comum/caixas.h"
#include "diagnostics/correcao_banco.h"
#include "gui/comum/janela_principal_base.h"
#include "gui/diagnostics/diagnostico_janela.h"
#include "storage/interacao.h"
#include "gui/comum/textos_status.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kemst {

namespace {

// Progress lines of the correction into the dialog's list.
class ProgressoLista : public Progresso {
public:
    explicit ProgressoLista(QListWidget *l) : l_(l) {}
    void linha(const QString &texto) override
    {
        // Events are processed after each line so the list repaints while the correction runs on
        // this thread.
        l_->addItem(texto);
        l_->scrollToBottom();
        QApplication::processEvents();
    }
    // Step counts are not shown in this dialog.
    void passo(qint64, qint64) override {}
    void eventos() override { QApplication::processEvents(); }

private:
    QListWidget *l_;
};

} // namespace

TfrmQuestM3::TfrmQuestM3(int status, TDMKEMST *dm, JanelaPrincipalBase *principal, QWidget *pai)
    : QDialog(pai ? pai : principal), status_(status), dm_(dm), main_(principal)
{
    setWindowTitle(QStringLiteral("Atenção"));
    setObjectName(QStringLiteral("TfrmQuestM3"));
    setModal(true);
    auto *geral = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    auto *icone = new QLabel(this);
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(40, 40));
    icone->setAlignment(Qt::AlignTop);
    topo->addWidget(icone);
    auto *textos = new QVBoxLayout;
    const QStringList t = textosStatusBanco(status);
    // value() is used, so a status with fewer than five texts leaves the remaining labels empty.
    // The first label is the bold, wrapped heading.
    for (int k = 0; k < 5; ++k) {
        auto *l = new QLabel(t.value(k), this);
        if (k == 0) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            l->setWordWrap(true);
        }
        linhas_ << l;
        textos->addWidget(l);
    }
    textos->addStretch(1);
    topo->addLayout(textos, 1);
    geral->addLayout(topo);

    // The progress text and the list appear only once corrigir() runs.
    textoProgresso_ = new QLabel(QStringLiteral("Executando processos de correção do sistema..."), this);
    textoProgresso_->setVisible(false);
    geral->addWidget(textoProgresso_);
    lista_ = new QListWidget(this);
    lista_->setSelectionMode(QAbstractItemView::NoSelection);
    lista_->setMinimumHeight(140);
    lista_->setWordWrap(true);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setVisible(false);
    geral->addWidget(lista_);

    auto *botoes = new QHBoxLayout;
    corrigir_ = new QPushButton(QStringLiteral("Corrigir Automaticamente"), this);
    diagnostico_ = new QPushButton(QStringLiteral("Diagnóstico do Sistema"), this);
    principal_ = new QPushButton(QStringLiteral("Tela Principal"), this);
    encerrar_ = new QPushButton(QStringLiteral("Encerrar o Aplicativo"), this);
    // The result button gets its caption only from the correction's result.
    resultado_ = new QPushButton(this);
    resultado_->setVisible(false);
    for (QPushButton *b : {corrigir_, diagnostico_, principal_, encerrar_, resultado_}) {
        // No button becomes default on focus, so Enter does not press whichever button holds the
        // focus.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    geral->addLayout(botoes);

    // Status 3 leaves only correction and ending. Status 4 disables only correction. corrigir()
    // applies the same rules again when it finishes.
    if (status == 3) {
        diagnostico_->setEnabled(false);
        principal_->setEnabled(false);
    } else if (status == 4) {
        corrigir_->setEnabled(false);
    }

    // Wraps a slot so that a std::exception thrown inside it becomes an error box instead of
    // leaving the event loop.
    auto guardado = [this](auto f) {
        return [this, f] {
            try {
                f();
            } catch (const std::exception &e) {
                interacaoJanelas().erro(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
            }
        };
    };
    connect(corrigir_, &QPushButton::clicked, this, guardado([this] { corrigir(); }));
    connect(diagnostico_, &QPushButton::clicked, this, guardado([this] {
        // Without a main window this button does nothing.
        if (main_)
            abrirDiagnostico(dm_, main_);
    }));
    // Rejecting leads to done(), which decides whether the main window closes as well.
    connect(principal_, &QPushButton::clicked, this, &TfrmQuestM3::reject);
    connect(encerrar_, &QPushButton::clicked, this, guardado([this] { encerrarAplicativo(); }));
    connect(resultado_, &QPushButton::clicked, this, guardado([this] { botaoResultadoClicado(); }));
    setMinimumWidth(700);
    adjustSize();
}

QStringList TfrmQuestM3::linhasTexto() const
{
    QStringList r;
    for (const QLabel *l : linhas_)
        r << l->text();
    return r;
}

void TfrmQuestM3::corrigir()
{
    // The choices are hidden or disabled during the run, because the progress callbacks process
    // events and could otherwise deliver clicks mid-correction.
    encerrar_->setVisible(false);
    textoProgresso_->setVisible(true);
    lista_->setVisible(true);
    lista_->clear();
    for (QPushButton *b : {corrigir_, diagnostico_, principal_})
        b->setEnabled(false);
    ProgressoLista p(lista_);
    // Runs synchronously. Progress arrives through p.
    const diag::ResultadoCorrecao r = diag::CorrigirAutomaticamente(status_, dm_, p);
    // Re-enables with the constructor's status rules. For example, status 3 keeps Diagnóstico and
    // Tela Principal off.
    corrigir_->setEnabled(status_ != 4);
    diagnostico_->setEnabled(status_ != 3);
    principal_->setEnabled(status_ != 3);
    // This caption is what botaoResultadoClicado later compares against.
    resultado_->setText(r.botao);
    resultado_->setVisible(true);
    resultado_->setFocus();
}

void TfrmQuestM3::botaoResultadoClicado()
{
    // The action depends on the caption alone: Retornar restores the first layout, Encerrar ends
    // the program, and any other caption starts the application.
    const QString c = resultado_->text();
    if (c == QString::fromUtf16(diag::BotaoRetornar)) {
        encerrar_->setVisible(true);
        textoProgresso_->setVisible(false);
        lista_->setVisible(false);
        resultado_->setVisible(false);
        // Shrinks the dialog back after the list is hidden.
        adjustSize();
    } else if (c == QString::fromUtf16(diag::BotaoEncerrar)) {
        encerrarAplicativo();
    } else {
        // "Iniciar o Aplicativo": the main window goes on with its start once this closes
        if (main_)
            main_->pedirInicioCompleto();
        accept();
    }
}

void TfrmQuestM3::encerrarAplicativo()
{
    // Set before reject() so that done() closes the main window.
    encerrando_ = true;
    reject();
}

void TfrmQuestM3::done(int r)
{
    // Reached on accept, reject and window close alike.
    QDialog::done(r);
    definirJanelaAtiva(nullptr);
    // ending the program, or a start without a data layer, closes the main window
    if ((encerrando_ || status_ == 3) && main_) {
        main_->definirSemCopiaAoSair(true);
        // Queued so the main window closes after this dialog's modal run has returned, not from
        // inside it.
        QMetaObject::invokeMethod(main_, &QWidget::close, Qt::QueuedConnection);
    }
}

void mostrarProblemaBanco(JanelaPrincipalBase &principal, int status, TDMKEMST *dm)
{
    // The dialog lives on the stack. It is the active window while shown, and that role is cleared
    // afterwards.
    TfrmQuestM3 d(status, dm, &principal);
    definirJanelaAtiva(&d);
    exibirModal(d);
    definirJanelaAtiva(nullptr);
}

} // namespace kemst
