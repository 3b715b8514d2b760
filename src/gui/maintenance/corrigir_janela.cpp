/*
 * Implements the "Corrigir" dialog, which checks and repairs the database. It opens on an
 * information tab. Corrigir hides that tab, shows the progress list and calls executarCorrigir on
 * this thread, with a ProgressoJanela that writes only to the list, since it is given no bar. The
 * window registers itself as the active window on construction and clears that registration on
 * destruction if it still holds it. Corrigir is never re-enabled, so there is one run per opening.
 */
#include "gui/maintenance/corrigir_janela.h"

#include "gui/comum/caixas.h"
#include "maintenance/copia_seguranca.h"
#include "storage/dmkemst.h"
#include "storage/firebird.h"
#include "gui/comum/progresso_janela.h"
#include "storage/mensagens_banco.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kemst {

namespace {

// Rich text for the information tab; the <br> tags break the lines, and the CR/LF pairs render as
// plain spaces.
const char16_t TextoInformacoes[] =
    u"Certas situações como o desligamento incorreto da máquina<br>\r\n(por travamento ou falta de energia)  podem  causar "
    u"inconsis-<br>\r\ntências e corromper o Banco de Dados.\r\n<p>\r\nEste módulo pode fazer a <u>verificação</u> e "
    u"<u>correção</u> do Banco \r\nde Dados corrompido.\r\n\r\n";

} // namespace

TfrmCorrigir::TfrmCorrigir(TDMKEMST &dm, QWidget *pai) : DialogoTrabalho(pai), dm_(dm)
{
    setWindowTitle(QStringLiteral("Corrigir"));
    setObjectName(QStringLiteral("TfrmCorrigir"));
    auto *raiz = new QVBoxLayout(this);
    auto *quadro = new QGroupBox(QStringLiteral(" Corrigir Banco de Bados Corrompido "), this);
    auto *q = new QVBoxLayout(quadro);
    paginas_ = new QTabWidget(quadro);
    auto *info = new QLabel(paginas_);
    info->setObjectName(QStringLiteral("informacao"));
    info->setTextFormat(Qt::RichText);
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    info->setMargin(8);
    info->setText(QString::fromUtf16(TextoInformacoes));
    paginas_->addTab(info, QStringLiteral("Informações "));
    q->addWidget(paginas_, 1);
    lista_ = new QListWidget(quadro);
    lista_->setObjectName(QStringLiteral("lista"));
    lista_->setSelectionMode(QAbstractItemView::NoSelection);
    lista_->setFocusPolicy(Qt::NoFocus);
    lista_->hide();
    q->addWidget(lista_, 1);
    raiz->addWidget(quadro, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    corrigir_ = new QPushButton(QStringLiteral("&Corrigir"), this);
    corrigir_->setObjectName(QStringLiteral("corrigir"));
    fechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
    fechar_->setObjectName(QStringLiteral("fechar"));
    corrigir_->setAutoDefault(false);
    fechar_->setAutoDefault(false);
    botoes->addWidget(corrigir_);
    botoes->addWidget(fechar_);
    raiz->addLayout(botoes);

    // No bar is passed, so progress shows only as lines in the list; the window owns the object.
    progresso_ = new ProgressoJanela(nullptr, lista_, nullptr);
    connect(corrigir_, &QPushButton::clicked, this, &TfrmCorrigir::executar);
    connect(fechar_, &QPushButton::clicked, this, &TfrmCorrigir::reject);
    // Fixed starting size for the information tab and the list.
    resize(540, 380);
    definirJanelaAtiva(this);
}

TfrmCorrigir::~TfrmCorrigir()
{
    // Deleted before the widgets it writes to; the registration is cleared only if this window
    // still holds it.
    delete progresso_;
    if (JanelaAtiva() == this)
        definirJanelaAtiva(nullptr);
}

void TfrmCorrigir::executar()
{
    // Guards against a second start while processEvents runs during the work.
    if (trabalhando_)
        return;
    trabalhando_ = true;
    // The information tab gives way to an empty list for this run's lines.
    paginas_->hide();
    lista_->clear();
    lista_->show();
    corrigir_->setEnabled(false);
    // The window cannot be closed with Fechar while the work runs.
    fechar_->setEnabled(false);
    bool falhaDaVerificacao = false;
    try {
        executarCorrigir(dm_, interacaoJanelas(), *progresso_);
    } catch (const banco::ErroBanco &e) {
        // Database errors get their text from textoErroBanco with the database path; any other
        // exception shows its own text.
        interacaoJanelas().erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
        falhaDaVerificacao = true;
    } catch (const std::exception &e) {
        interacaoJanelas().erro(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
        falhaDaVerificacao = true;
    }
    trabalhando_ = false;
    // a check that could not run leaves the buttons off until the frame closes the window
    if (!falhaDaVerificacao) {
        fechar_->setEnabled(true);
        fechar_->setFocus();
    }
}

// Modal; the dialog lives on the stack until exibirModal returns.
void abrirCorrecao(TDMKEMST &dm, QWidget *pai)
{
    TfrmCorrigir d(dm, pai);
    exibirModal(d);
}

} // namespace kemst
