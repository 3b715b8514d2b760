/*
 * Builds and runs the modal dialog that imports an own-system text file. The user picks or types a
 * path, and Importar hands it to importarArquivo along with the data module, the validation rules,
 * the window-based interaction, a progress sink and a findings viewer. Progress goes to a status
 * label and a bar that stay hidden until the first step. Messages about a refused file, and
 * inconsistent declarations, go to the findings window shown modally. During an import both dialog
 * buttons are disabled, and the dialog holds the active-window role from construction to
 * destruction.
 */
#include "gui/import/importacao_propria_janela.h"

#include "storage/auxiliares.h"
#include "gui/comum/caixas.h"
#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "gui/comum/escolha_arquivos.h"
#include "import/importacao_sistema_proprio.h"
#include "gui/comum/progresso_janela.h"
#include "validation/regras_validacao.h"
#include "gui/validation/visualizador_erros.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace kemst {

namespace {

// Status text and bar of the dialog: both appear when the write phase starts (its
// first step); the text follows every status line.
class ProgressoImportacao : public Progresso {
public:
    ProgressoImportacao(QLabel *status, QProgressBar *barra) : status_(status), barra_(barra) {}
    void linha(const QString &texto) override
    {
        // The label is updated even while hidden. It only appears on the first passo().
        status_->setText(texto);
        processarEventos(relogio_);
    }
    void passo(qint64 atual, qint64 total) override
    {
        // The first step shows both widgets, and the fixed-size layout grows the dialog to fit
        // them.
        if (!status_->isVisible()) {
            status_->show();
            barra_->show();
        }
        // The range changes only when the total differs from the current maximum. For example, a
        // first passo(0, 250) sets 0..250 and later steps only move the value.
        if (barra_->maximum() != int(total))
            barra_->setRange(0, int(total));
        barra_->setValue(int(atual));
        processarEventos(relogio_);
    }
    // All three callbacks hand the same relogio_ to processarEventos.
    void eventos() override { processarEventos(relogio_); }

private:
    QLabel *status_;
    QProgressBar *barra_;
    QElapsedTimer relogio_;
};

// The refused file's messages and the imported declarations' findings, in the findings
// window, shown modally.
class VisorJanela : public importacao::VisorImportacao {
public:
    VisorJanela(TDMKEMST &dm, QWidget *pai) : dm_(dm), pai_(pai) {}
    void mostrarMensagens(const QString &cabecalho, const QString &grupo, const QStringList &linhas) override
    {
        TfrmVErrosC1 *v = TfrmVErrosC1::obter(dm_, pai_);
        // File mode is set before the header, then one group, then one item per message line.
        v->definirModoArquivo(true);
        v->IncluiCabecalho(cabecalho);
        v->IncluiGrupo(grupo, 0);
        for (const QString &l : linhas)
            v->IncluiItem(l);
        mostrar(v);
    }
    void mostrarInconsistencias(const QVector<importacao::GuiaInconsistente> &guias) override
    {
        TfrmVErrosC1 *v = TfrmVErrosC1::obter(dm_, pai_);
        // Each inconsistent declaration is loaded by its key parts guf, gcgcte, gano and gmes,
        // with the numeric ones as decimal text.
        for (const auto &g : guias)
            v->CarregaInconsistencias(QString::number(g.chave.guf), g.chave.gcgcte, QString::number(g.chave.gano),
                                      QString::number(g.chave.gmes));
        mostrar(v);
    }

private:
    static void mostrar(TfrmVErrosC1 *v)
    {
        // After the modal run, the window is closed only if it is still the one existente()
        // reports.
        exibirModal(*v);
        if (TfrmVErrosC1 *aberto = TfrmVErrosC1::existente(); aberto == v)
            v->close();
    }
    TDMKEMST &dm_;
    QWidget *pai_;
};

} // namespace

// Registers itself as the active window at the end of construction. The destructor gives the role
// up only if it still holds it.
TfrmSispM1::TfrmSispM1(TDMKEMST &dm, QWidget *pai) : DialogoTrabalho(pai), dm_(dm)
{
    setWindowTitle(QStringLiteral("Importar"));
    setObjectName(QStringLiteral("TfrmSispM1"));
    auto *raiz = new QVBoxLayout(this);

    auto *grupo = new QGroupBox(QStringLiteral(" Sistema Próprio "), this);
    auto *g = new QVBoxLayout(grupo);
    auto *localize = new QLabel(QStringLiteral("Localize o Arquivo"), grupo);
    QFont negrito = localize->font();
    negrito.setBold(true);
    localize->setFont(negrito);
    g->addWidget(localize);
    auto *rotulo = new QLabel(QStringLiteral("Caminho do arquivo"), grupo);
    g->addWidget(rotulo);
    auto *linha = new QHBoxLayout;
    caminho_ = new QLineEdit(grupo);
    caminho_->setObjectName(QStringLiteral("caminho"));
    caminho_->setMinimumWidth(420);
    rotulo->setBuddy(caminho_);
    // Icon-only button; its tooltip carries the label.
    escolher_ = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), grupo);
    escolher_->setObjectName(QStringLiteral("escolher"));
    escolher_->setToolTip(QStringLiteral("Escolher Pasta"));
    escolher_->setAutoDefault(false);
    linha->addWidget(caminho_, 1);
    linha->addWidget(escolher_);
    g->addLayout(linha);

    auto *obs = new QGroupBox(QStringLiteral("Observação"), grupo);
    auto *o = new QVBoxLayout(obs);
    auto *texto = new QLabel(
        QStringLiteral("As guias que já existirem no sistema serão sobrepostas pelas guias importadas do Sistema Próprio."), obs);
    texto->setWordWrap(true);
    o->addWidget(texto);
    g->addWidget(obs);

    status_ = new QLabel(grupo);
    status_->setObjectName(QStringLiteral("status"));
    status_->hide();
    barra_ = new QProgressBar(grupo);
    barra_->setObjectName(QStringLiteral("barra"));
    barra_->hide();
    g->addWidget(status_);
    g->addWidget(barra_);
    raiz->addWidget(grupo);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    importar_ = new QPushButton(QStringLiteral("&Importar"), this);
    importar_->setObjectName(QStringLiteral("importar"));
    importar_->setDefault(true);
    fechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
    fechar_->setObjectName(QStringLiteral("fechar"));
    fechar_->setAutoDefault(false);
    botoes->addWidget(importar_);
    botoes->addWidget(fechar_);
    raiz->addLayout(botoes);

    connect(escolher_, &QPushButton::clicked, this, &TfrmSispM1::escolher);
    connect(importar_, &QPushButton::clicked, this, &TfrmSispM1::importar);
    connect(fechar_, &QPushButton::clicked, this, &TfrmSispM1::reject);
    // the dialog grows when the status text and the bar appear
    raiz->setSizeConstraint(QLayout::SetFixedSize);
    definirJanelaAtiva(this);
}

TfrmSispM1::~TfrmSispM1()
{
    // Another window that became active meanwhile keeps the role.
    if (JanelaAtiva() == this)
        definirJanelaAtiva(nullptr);
}

void TfrmSispM1::escolher()
{
    // A new choice clears the status text and hides the bar left from a previous import.
    status_->clear();
    status_->hide();
    barra_->hide();
    PedidoArquivo p;
    p.tipo = PedidoArquivo::Abrir;
    p.titulo = QStringLiteral("Escolha o caminho do arquivo");
    p.filtro = QStringLiteral("Todos os arquivos (*.*);;Arquivo texto (*.txt)");
    p.sufixo = QStringLiteral("txt");
    // Starts from the typed path, or from the folder saved under Arquivos/CaminhoRA when the field
    // is blank.
    p.inicial = caminho_->text().trimmed().isEmpty() ? LerPasta(QStringLiteral("Arquivos"), QStringLiteral("CaminhoRA"))
                                                     : caminho_->text().trimmed();
    const QString escolhido = escolherArquivo(this, p);
    // Cancelling keeps the current text. A chosen path is shown with native separators.
    if (!escolhido.isEmpty())
        caminho_->setText(QDir::toNativeSeparators(escolhido));
    importar_->setFocus();
}

void TfrmSispM1::importar()
{
    // A call made while an import is still running returns at once.
    if (trabalhando_)
        return;
    trabalhando_ = true;
    importar_->setEnabled(false);
    fechar_->setEnabled(false);
    ProgressoImportacao p(status_, barra_);
    VisorJanela visor(dm_, this);
    try {
        // Rules are built anew for each import from the data module.
        RegrasDoSistema regras(dm_);
        // The path goes back to '/' separators before the import. Errors are reported through
        // interacaoJanelas, progress through p and findings through visor.
        importacao::importarArquivo(QDir::fromNativeSeparators(caminho_->text().trimmed()), dm_, regras,
                                    interacaoJanelas(), p, &visor);
    } catch (const std::exception &e) {
        // Any std::exception becomes an error box, and the flag and buttons are restored either
        // way.
        interacaoJanelas().erro(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
    }
    trabalhando_ = false;
    importar_->setEnabled(true);
    fechar_->setEnabled(true);
}

void abrirImportacaoPropria(TDMKEMST &dm, QWidget *pai)
{
    // Stack dialog run modally. Its destructor releases the active-window role.
    TfrmSispM1 d(dm, pai);
    exibirModal(d);
}

} // namespace kemst
