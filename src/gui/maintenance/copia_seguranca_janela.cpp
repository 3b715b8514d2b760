/*
 * Implements the backup window in its two modes: making a backup archive or restoring the database
 * from one. The constructor lays out the form, pre-fills the path (the default copy name, or the
 * restore folder ending in a separator) and attaches a ProgressoJanela to the list and bar. Its
 * aoComecar callback switches the window to the progress view. executar runs executarGerar or
 * executarRestaurar on this thread under the trabalhando_ guard, then sets the buttons by outcome.
 * Restoring requires a file chosen through the dialog: escolhidoNoDialogo_ is set by escolher and
 * cleared by any edit typed by hand.
 */
#include "gui/maintenance/copia_seguranca_janela.h"

#include "gui/comum/caixas.h"
#include "maintenance/copia_seguranca.h"
#include "storage/dmkemst.h"
#include "gui/comum/escolha_arquivos.h"
#include "storage/firebird.h"
#include "gui/comum/progresso_janela.h"
#include "storage/mensagens_banco.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kemst {

namespace {

// Rich text for copy mode: HTML tags format it, and the CR/LF pairs render as plain spaces.
const char16_t TextoCopia[] =
    u"Todos os dados do sistema serão compactados e copiados para o local indicado abaixo.\r\n<p>\r\n<u>Esta operação "
    u"poderá levar alguns minutos.</u>\r\n<p>\r\nO  sistema  processa  automaticamente  uma Cópia de Segurança quando o "
    u"programa \r\né finalizado. É recomendável <b>não</b> desabilitar esta função.\r\n\r\n\r\n\r\n\r\n\r\n";
const char16_t TextoRestauracao[] =
    u"<br>A restauração de uma Cópia de Segurança irá <b>apagar</b> o conteúdo do seu Banco de Dados atual e carregar o "
    u"conteúdo do arquivo selecionado no campo abaixo.<p><b>Esta operação não pode ser desfeita.</b>";

// The first filter entry lists zip archives; the second lists every file.
const QString FiltroCopia = QStringLiteral("Arquivo compactado (*.zip);;Todos os arquivos (*.*)");

} // namespace

TfrmCopiaSeguranca::TfrmCopiaSeguranca(Modo modo, TDMKEMST &dm, QWidget *pai) : DialogoTrabalho(pai), modo_(modo), dm_(dm)
{
    setWindowTitle(QStringLiteral("Cópia de Segurança"));
    setObjectName(QStringLiteral("TfrmCopiaSeguranca"));
    const bool copia = modo == Modo::Copia;
    auto *raiz = new QVBoxLayout(this);
    grupo_ = new QGroupBox(copia ? QStringLiteral(" Gerar Cópia ") : QStringLiteral(" Restaurar Cópia "), this);
    auto *g = new QVBoxLayout(grupo_);
    auto *info = new QLabel(grupo_);
    info->setObjectName(QStringLiteral("informacao"));
    info->setTextFormat(Qt::RichText);
    info->setWordWrap(true);
    // The same label shows the copy text or the restore text, by mode.
    info->setText(QString::fromUtf16(copia ? TextoCopia : TextoRestauracao));
    info->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    g->addWidget(info);

    rotuloArquivo_ = new QLabel(QStringLiteral("Caminho do arquivo:"), grupo_);
    g->addWidget(rotuloArquivo_);
    auto *linha = new QHBoxLayout;
    arquivo_ = new QLineEdit(grupo_);
    arquivo_->setObjectName(QStringLiteral("arquivo"));
    rotuloArquivo_->setBuddy(arquivo_);
    // An icon-only button that opens the file chooser.
    escolher_ = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), grupo_);
    escolher_->setObjectName(QStringLiteral("escolher"));
    escolher_->setAutoDefault(false);
    linha->addWidget(arquivo_, 1);
    linha->addWidget(escolher_);
    g->addLayout(linha);

    lista_ = new QListWidget(grupo_);
    lista_->setObjectName(QStringLiteral("lista"));
    lista_->setSelectionMode(QAbstractItemView::NoSelection);
    lista_->setFocusPolicy(Qt::NoFocus);
    lista_->hide();
    g->addWidget(lista_, 1);
    barra_ = new QProgressBar(grupo_);
    barra_->setObjectName(QStringLiteral("barra"));
    barra_->setRange(0, 100);
    barra_->setValue(0);
    barra_->hide();
    g->addWidget(barra_);
    raiz->addWidget(grupo_, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    gerar_ = new QPushButton(QStringLiteral("&Gerar"), this);
    gerar_->setObjectName(QStringLiteral("gerar"));
    restaurar_ = new QPushButton(QStringLiteral("&Restaurar"), this);
    restaurar_->setObjectName(QStringLiteral("restaurar"));
    fechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
    fechar_->setObjectName(QStringLiteral("fechar"));
    for (QPushButton *b : {gerar_, restaurar_, fechar_}) {
        // No button is auto-default, so Enter in the path field presses none of them.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    raiz->addLayout(botoes);
    // Only the action of the current mode is visible.
    gerar_->setVisible(copia);
    restaurar_->setVisible(!copia);

    if (copia) {
        arquivo_->setText(QDir::toNativeSeparators(nomeCopiaPadrao()));
    } else {
        QString pasta = QDir::toNativeSeparators(pastaInicialRestauracao());
        // A trailing separator turns, for example, "C:\Dados" into "C:\Dados\"; its file name part
        // is empty, so Restaurar stays off until a file is chosen.
        if (!pasta.endsWith(QDir::separator()))
            pasta += QDir::separator();
        arquivo_->setText(pasta);
    }

    // The window owns this object and deletes it in the destructor.
    progresso_ = new ProgressoJanela(nullptr, lista_, barra_);
    // Switches the window to the progress view once the core signals that work has begun.
    progresso_->aoComecar = [this] { mostrarProgresso(); };

    connect(escolher_, &QPushButton::clicked, this, &TfrmCopiaSeguranca::escolher);
    connect(arquivo_, &QLineEdit::textChanged, this, [this] {
        // restore: the file must come from the dialog again after a change by hand
        if (modo_ == Modo::Restauracao && arquivo_->isModified())
            escolhidoNoDialogo_ = false;
        // setText resets isModified, so text set by escolher or the constructor does not clear the
        // flag; only typing does.
        atualizarBotoes();
    });
    connect(gerar_, &QPushButton::clicked, this, &TfrmCopiaSeguranca::executar);
    connect(restaurar_, &QPushButton::clicked, this, &TfrmCopiaSeguranca::executar);
    connect(fechar_, &QPushButton::clicked, this, &TfrmCopiaSeguranca::reject);
    atualizarBotoes();
    // compact until the work starts; the progress list then takes the room it needs
    resize(600, sizeHint().height());
    // Registered as the active window for as long as it exists.
    definirJanelaAtiva(this);
}

TfrmCopiaSeguranca::~TfrmCopiaSeguranca()
{
    // The progress object is deleted before the widgets it writes to.
    delete progresso_;
    // Cleared only if still this window, so a window registered later keeps its place.
    if (JanelaAtiva() == this)
        definirJanelaAtiva(nullptr);
}

Progresso &TfrmCopiaSeguranca::progresso() { return *progresso_; }

void TfrmCopiaSeguranca::atualizarBotoes()
{
    // While a run is going, the buttons keep the state executar gave them.
    if (trabalhando_)
        return;
    // Gerar needs any non-empty path.
    gerar_->setEnabled(!arquivo_->text().isEmpty());
    // Restaurar also needs a file name part: "C:/Backup/" yields "" and stays off, while
    // "C:/Backup/kem.zip" yields "kem.zip".
    restaurar_->setEnabled(escolhidoNoDialogo_ && !QFileInfo(arquivo_->text().trimmed()).fileName().trimmed().isEmpty());
}

void TfrmCopiaSeguranca::escolher()
{
    PedidoArquivo p;
    p.filtro = FiltroCopia;
    p.sufixo = QStringLiteral("zip");
    // The chooser starts from the path now in the field.
    p.inicial = QDir::fromNativeSeparators(arquivo_->text().trimmed());
    if (modo_ == Modo::Copia) {
        p.tipo = PedidoArquivo::Salvar;
        p.titulo = QStringLiteral("Escolha o local de destino");
        // Overwrite confirmation is asked for only when saving a copy.
        p.confirmarSobrescrita = true;
    } else {
        p.tipo = PedidoArquivo::Abrir;
        p.titulo = QStringLiteral("Escolha o local de origem");
    }
    const QString escolhido = escolherArquivo(this, p);
    // A cancelled chooser changes neither the path nor the flag.
    if (escolhido.isEmpty())
        return;
    // Set before setText, so the textChanged handler sees the flag already true.
    escolhidoNoDialogo_ = true;
    arquivo_->setText(QDir::toNativeSeparators(escolhido));
    atualizarBotoes();
}

void TfrmCopiaSeguranca::mostrarProgresso()
{
    // Switches to the progress view: the path controls give way to the list and bar, the height
    // becomes at least 460, and all three buttons are off until executar finishes.
    lista_->clear();
    lista_->show();
    rotuloArquivo_->hide();
    arquivo_->hide();
    escolher_->hide();
    barra_->show();
    resize(width(), std::max(height(), 460));
    gerar_->setEnabled(false);
    restaurar_->setEnabled(false);
    fechar_->setEnabled(false);
}

void TfrmCopiaSeguranca::executar()
{
    // Guards against re-entry while processEvents runs during the work.
    if (trabalhando_)
        return;
    trabalhando_ = true;
    gerar_->setEnabled(false);
    restaurar_->setEnabled(false);
    // The path is trimmed and converted from native separators before use.
    const QString arquivo = QDir::fromNativeSeparators(arquivo_->text().trimmed());
    bool falhaDaVerificacao = false;
    try {
        if (modo_ == Modo::Copia)
            executarGerar(arquivo, dm_, interacaoJanelas(), *progresso_);
        else
            executarRestaurar(arquivo, dm_, interacaoJanelas(), *progresso_);
    } catch (const banco::ErroBanco &e) {
        // the integrity check could not run: the general error report, and the window
        // stays without its buttons until it is closed by its frame
        interacaoJanelas().erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
        falhaDaVerificacao = true;
    } catch (const std::exception &e) {
        interacaoJanelas().erro(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
        falhaDaVerificacao = true;
    }
    // Cleared before the buttons are set, so atualizarBotoes below is not skipped.
    trabalhando_ = false;
    if (falhaDaVerificacao) {
        // Every button stays off after an error.
        gerar_->setEnabled(false);
        restaurar_->setEnabled(false);
        fechar_->setEnabled(false);
        return;
    }
    fechar_->setEnabled(true);
    // After a normal end only Fechar is offered.
    fechar_->setFocus();
    if (lista_->isHidden()) // stopped by a check before any work: the choice can be made again
        atualizarBotoes();
}

void abrirCopiaSeguranca(TDMKEMST &dm, QWidget *pai)
{
    // Copy mode, modal; the dialog lives until exibirModal returns.
    TfrmCopiaSeguranca d(TfrmCopiaSeguranca::Modo::Copia, dm, pai);
    exibirModal(d);
}

void abrirRestauracao(TDMKEMST &dm, QWidget *pai)
{
    // Restore mode, modal.
    TfrmCopiaSeguranca d(TfrmCopiaSeguranca::Modo::Restauracao, dm, pai);
    exibirModal(d);
}

} // namespace kemst
