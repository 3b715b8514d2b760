/*
 * Builds the dialog that takes over version-2 data and runs that import on the GUI thread. The
 * constructor lays out the path field, the three step boxes, the overwrite option, a hidden status
 * label and bar, and the buttons, then tries to locate the old tables. A click on Importar copies
 * the boxes into OpcoesV2, turns the button off and calls importarV2 with a ProgressoJanela that
 * writes to the label and bar. The button comes back only when the run was refused before
 * starting, or when a box is clicked afterwards through prepararNovaExecucao.
 */
#include "gui/import/importacao_v2_janela.h"

#include "gui/comum/caixas.h"
#include "gui/comum/escolha_arquivos.h"
#include "storage/dmkemst.h"
#include "import/importacao_v2.h"
#include "storage/interacao.h"
#include "validation/regras_validacao.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kemst {

namespace {

// The run's status text and bar, shown from its first step on.
class ProgressoJanela : public Progresso {
public:
    // Keeps the dialog's own label and bar without owning them; the object lives only for the
    // duration of one importarV2 call, inside the dialog's lifetime.
    ProgressoJanela(QLabel *status, QProgressBar *barra) : status_(status), barra_(barra) {}
    void linha(const QString &texto) override
    {
        status_->setText(texto);
        status_->show();
        barra_->show();
        // Repaints the new text at once while the run holds the thread; user input is left queued
        // so no click is handled mid-run.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void passo(qint64 atual, qint64 total) override
    {
        // The maximum is at least 1, so a total of 0 gives a 0..1 range instead of 0..0, which
        // QProgressBar draws as a busy indicator.
        barra_->setMaximum(int(std::max<qint64>(total, 1)));
        // The value is capped at that maximum: atual 250 with total 200 shows 200 of 200; atual 5
        // with total 0 shows 1 of 1.
        barra_->setValue(int(std::min(atual, std::max<qint64>(total, 1))));
        barra_->show();
    }
    void eventos() override
    {
        // repaint every few records: the run stays on this thread
        if (++contador_ % 16 == 0)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QLabel *status_;
    QProgressBar *barra_;
    // Counts eventos calls, so only the 16th, 32nd, … call processes events.
    int contador_ = 0;
};

} // namespace

// Widgets are created and connected first; locating the version-2 data comes last, so a warning or
// error it shows appears while the layout already exists.
TfrmImpCad::TfrmImpCad(TDMKEMST &dm, QWidget *pai) : QDialog(pai), dm_(dm)
{
    setObjectName(QStringLiteral("frmImpCad"));
    setWindowTitle(QStringLiteral("Importar"));
    auto *raiz = new QVBoxLayout(this);

    auto *grpCadastros = new QGroupBox(QStringLiteral(" Cadastros da KEM-ST versão 2 "), this);
    auto *lc = new QVBoxLayout(grpCadastros);
    auto *lblCaminho = new QLabel(QStringLiteral("Caminho da Base de Dados da versão anterior"), grpCadastros);
    lc->addWidget(lblCaminho);
    auto *linha = new QHBoxLayout;
    edtCaminho_ = new QLineEdit(grpCadastros);
    edtCaminho_->setObjectName(QStringLiteral("edtCaminho"));
    edtCaminho_->setReadOnly(true); // only the chooser fills it
    edtCaminho_->setMinimumWidth(360);
    lblCaminho->setBuddy(edtCaminho_);
    btnEscolher_ = new QToolButton(grpCadastros);
    btnEscolher_->setText(QStringLiteral("..."));
    btnEscolher_->setToolTip(QStringLiteral("Escolher a pasta"));
    linha->addWidget(edtCaminho_, 1);
    linha->addWidget(btnEscolher_);
    lc->addLayout(linha);
    raiz->addWidget(grpCadastros);

    auto *grpImportar = new QGroupBox(QStringLiteral(" Importar "), this);
    auto *li = new QHBoxLayout(grpImportar);
    ckbxDeclarantes_ = new QCheckBox(QStringLiteral("Declarantes"), grpImportar);
    ckbxContribuintes_ = new QCheckBox(QStringLiteral("Contribuintes"), grpImportar);
    ckbxKemst_ = new QCheckBox(QStringLiteral("KEM-ST"), grpImportar);
    // All three steps start checked.
    for (QCheckBox *c : {ckbxDeclarantes_, ckbxContribuintes_, ckbxKemst_}) {
        c->setChecked(true);
        li->addWidget(c);
    }
    li->addStretch(1);
    raiz->addWidget(grpImportar);

    auto *grpOpcoes = new QGroupBox(QStringLiteral(" Opções "), this);
    auto *lo = new QVBoxLayout(grpOpcoes);
    ckbxSobrepor_ = new QCheckBox(QStringLiteral("Sobrepor dados já existentes na KEM-ST 3 pelos da KEM-ST v2"), grpOpcoes);
    // Overwriting starts on.
    ckbxSobrepor_->setChecked(true);
    lo->addWidget(ckbxSobrepor_);
    raiz->addWidget(grpOpcoes);

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    barra_ = new QProgressBar(this);
    barra_->setTextVisible(false);
    // Both stay hidden until the run's first linha shows them; prepararNovaExecucao hides them
    // again.
    lblStatus_->hide();
    barra_->hide();
    raiz->addWidget(lblStatus_);
    raiz->addWidget(barra_);
    raiz->addStretch(1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    bbtnImportar_ = new QPushButton(QStringLiteral("&Importar"), this);
    bbtnFechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
    // Enter in the dialog presses Importar.
    bbtnImportar_->setDefault(true);
    botoes->addWidget(bbtnImportar_);
    botoes->addWidget(bbtnFechar_);
    raiz->addLayout(botoes);

    connect(btnEscolher_, &QToolButton::clicked, this, &TfrmImpCad::escolherPasta);
    connect(bbtnImportar_, &QPushButton::clicked, this, &TfrmImpCad::bbtnImportarClick);
    connect(bbtnFechar_, &QPushButton::clicked, this, &QDialog::reject); // Escape does the same
    // QCheckBox::clicked fires only on user clicks, not on setChecked, so only a choice made by
    // the user re-arms the import.
    for (QCheckBox *c : {ckbxDeclarantes_, ckbxContribuintes_, ckbxKemst_, ckbxSobrepor_})
        connect(c, &QCheckBox::clicked, this, &TfrmImpCad::prepararNovaExecucao);

    // where version 2 kept its tables
    try {
        // The window interaction is passed in so the locator's warnings appear as message boxes;
        // an empty result leaves both the field and pastaInicial_ empty.
        const QString dbfs = importacao::v2::localizarDadosV2(interacaoJanelas());
        if (!dbfs.isEmpty()) {
            edtCaminho_->setText(QDir::toNativeSeparators(dbfs));
            pastaInicial_ = dbfs;
        }
    } catch (const std::exception &e) {
        // An error while locating is reported, but the dialog still opens, with the path empty
        // until the user picks a folder.
        interacaoJanelas().erro(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
    }
}

void TfrmImpCad::escolherPasta()
{
    // The chooser starts at the last folder found or chosen, otherwise at the home folder.
    const QString inicial = pastaInicial_.isEmpty() ? QDir::homePath() : pastaInicial_;
    PedidoArquivo pedido;
    pedido.tipo = PedidoArquivo::Pasta;
    pedido.titulo = QStringLiteral("Escolher a pasta");
    pedido.inicial = inicial;
    const QString pasta = escolherArquivo(this, pedido);
    // Cancelling the chooser returns an empty string and keeps the current path.
    if (pasta.isEmpty())
        return;
    pastaInicial_ = pasta;
    edtCaminho_->setText(QDir::toNativeSeparators(pasta));
}

void TfrmImpCad::prepararNovaExecucao()
{
    // Before any run the button is already on, so clicking a box changes nothing; only after a run
    // does a click hide the old status and re-enable the button.
    if (bbtnImportar_->isEnabled())
        return;
    lblStatus_->hide();
    barra_->hide();
    bbtnImportar_->setEnabled(true);
}

void TfrmImpCad::bbtnImportarClick()
{
    importacao::v2::OpcoesV2 o;
    o.declarantes = ckbxDeclarantes_->isChecked();
    o.contribuintes = ckbxContribuintes_->isChecked();
    o.kemst = ckbxKemst_->isChecked();
    o.sobrepor = ckbxSobrepor_->isChecked();
    // Off before the run, so the same settings cannot be run twice; an exception also leaves it
    // off until a box is clicked.
    bbtnImportar_->setEnabled(false);
    Interacao &i = interacaoJanelas();
    try {
        // The progress and rules objects are scoped to the try, so they are destroyed as soon as
        // importarV2 returns or throws.
        ProgressoJanela p(lblStatus_, barra_);
        RegrasDoSistema regras(dm_);
        // The field holds native separators; they are converted back before the path is passed on.
        const auto r = importacao::v2::importarV2(QDir::fromNativeSeparators(edtCaminho_->text()), o, dm_, regras, i, p);
        // refused before starting: nothing happened, the button stays available
        if (!r.executada)
            bbtnImportar_->setEnabled(true);
    } catch (const std::exception &e) {
        // Any exception from the run is reported with the general import message prefixed to its
        // text.
        i.erro(QStringLiteral("Erro"), QStringLiteral("Erro ao importar os dados da KEM-ST v2. Erro: ") + QString::fromUtf8(e.what()));
    }
}

void abrirImportacaoV2(TDMKEMST &dm, QWidget *principal)
{
    // The dialog lives on the stack until exibirModal returns.
    TfrmImpCad d(dm, principal);
    exibirModal(d);
}

} // namespace kemst
