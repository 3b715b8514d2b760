/*
 * Builds the single "Inconsistências" dialog, which lists validation findings as a tree: a heading
 * for each declaration, groups beneath it and findings beneath the groups. obter creates the one
 * instance or returns it. CarregaInconsistencias gets the lines from the validation code and adds
 * them through IncluiCabecalho, IncluiGrupo and IncluiItem, which share cabecalho_ and grupo_ as
 * the current place to insert. The declaration's key and each finding's code are stored as item
 * data. A double click walks up to the heading, rebuilds the key and passes it to the
 * aoAbrirAchado callback. Closing, done or destruction run encerrar once, which clears the shared
 * findings store.
 */
#include "gui/validation/visualizador_erros.h"

#include "gui/comum/caixas.h"
#include "gui/comum/campos.h"
#include "gui/reports/impressao_relatorios.h"
#include "validation/inconsistencias.h"
#include "storage/registros.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kemst {

namespace {

// The QPointer turns null by itself once the dialog is deleted on close, so obter builds a new
// dialog after the old one is gone.
QPointer<TfrmVErrosC1> &instancia()
{
    static QPointer<TfrmVErrosC1> j;
    return j;
}

// k picks the picture: 2, and any value other than 0, 1, 3 or 4, falls to the default document.
QIcon desenharIcone(int k)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (k) {
    case 0: // group: a folder
        g.setPen(QColor(0xB0, 0x80, 0x10));
        g.setBrush(QColor(0xF5, 0xC8, 0x42));
        g.drawRect(1, 4, 14, 10);
        g.drawRect(1, 2, 6, 3);
        break;
    case 1: // finding: a red mark
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0xC6, 0x28, 0x28));
        g.drawEllipse(1, 1, 14, 14);
        g.setPen(QPen(Qt::white, 2));
        g.drawLine(5, 5, 11, 11);
        g.drawLine(11, 5, 5, 11);
        break;
    case 3: // a valid declaration: a green tick
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x2E, 0x7D, 0x32));
        g.drawEllipse(1, 1, 14, 14);
        g.setPen(QPen(Qt::white, 2));
        g.drawLine(4, 8, 7, 11);
        g.drawLine(7, 11, 12, 5);
        break;
    case 4: // not yet validated: an information mark
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x15, 0x65, 0xC0));
        g.drawEllipse(1, 1, 14, 14);
        g.setPen(QPen(Qt::white, 2));
        g.drawPoint(8, 4);
        g.drawLine(8, 7, 8, 12);
        break;
    default: // heading: a document
        g.setPen(QColor(0x1F, 0x4E, 0x79));
        g.setBrush(Qt::white);
        g.drawRect(3, 1, 10, 14);
        g.drawLine(5, 5, 11, 5);
        g.drawLine(5, 8, 11, 8);
        g.drawLine(5, 11, 9, 11);
        break;
    }
    return QIcon(p);
}

} // namespace

QIcon TfrmVErrosC1::icone(int k)
{
    // The icons are drawn once, on first use, and then shared. The clamp maps an out-of-range k to
    // the nearest end, so 7 gives icon 4 and -1 gives icon 0.
    static const QIcon icones[5] = {desenharIcone(0), desenharIcone(1), desenharIcone(2), desenharIcone(3), desenharIcone(4)};
    return icones[std::clamp(k, 0, 4)];
}

// Only these two exact status texts get their own icons; any other text counts as a finding and
// gets the red mark.
int TfrmVErrosC1::iconeDoItem(const QString &texto)
{
    if (texto == u"KEM-ST válida.")
        return 3;
    if (texto == u"KEM-ST não validada. Clique em Salvar para validar.")
        return 4;
    return 1;
}

void TfrmVErrosC1::prepararArvore(QTreeWidget *arvore)
{
    // long finding texts are read whole: no ellipsis, a horizontal scroll bar and the
    // full text as the line's tooltip
    arvore->setTextElideMode(Qt::ElideNone);
    // With no stretching, column 0 takes the width of its longest text. That width is what makes
    // the horizontal scroll bar appear.
    arvore->header()->setStretchLastSection(false);
    arvore->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    arvore->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    arvore->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// dm and pai are used only when a new dialog is created; a dialog that is still alive is returned
// as it is.
TfrmVErrosC1 *TfrmVErrosC1::obter(TDMKEMST &dm, QWidget *pai)
{
    if (!instancia())
        instancia() = new TfrmVErrosC1(dm, pai);
    return instancia();
}

TfrmVErrosC1 *TfrmVErrosC1::existente() { return instancia(); }

TfrmVErrosC1::TfrmVErrosC1(TDMKEMST &dm, QWidget *pai) : QDialog(pai), dm_(dm)
{
    // Deleting on close is what resets instancia(), through the QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Inconsistências"));
    resize(720, 480);

    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Inconsistências encontradas:"), this));
    arvore_ = new QTreeWidget(this);
    arvore_->setObjectName(QStringLiteral("tvErros"));
    arvore_->setHeaderHidden(true);
    arvore_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    arvore_->setSelectionMode(QAbstractItemView::SingleSelection);
    prepararArvore(arvore_);
    l->addWidget(arvore_, 1);

    nota_ = new QLabel(QStringLiteral("<b>ATENÇÃO:</b><br>Sem a resolução destes problemas, o arquivo de transmissão não "
                                      "poderá ser gerado."),
                       this);
    nota_->setObjectName(QStringLiteral("lblNota"));
    static_cast<QLabel *>(nota_)->setWordWrap(true);
    l->addWidget(nota_);

    auto *botoes = new QHBoxLayout;
    ocultar_ = new QPushButton(QStringLiteral("&Ocultar"), this);
    ocultar_->setObjectName(QStringLiteral("btnOcultar"));
    auto *visualizar = new QPushButton(QStringLiteral("&Visualizar"), this);
    visualizar->setObjectName(QStringLiteral("btnVisualizar"));
    auto *imprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    imprimir->setObjectName(QStringLiteral("btnImprimir"));
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    botoes->addWidget(ocultar_);
    botoes->addStretch();
    botoes->addWidget(visualizar);
    botoes->addWidget(imprimir);
    botoes->addWidget(ok);
    l->addLayout(botoes);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(ocultar_, &QPushButton::clicked, this, &TfrmVErrosC1::alternarExpansao);
    // Editing is turned off, so a double click never edits a line; it only opens the finding.
    connect(arvore_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { abrirAchado(item); });
    connect(visualizar, &QPushButton::clicked, this, [] { relatorioInconsistencias(true, interacaoJanelas()); });
    connect(imprimir, &QPushButton::clicked, this, [] { relatorioInconsistencias(false, interacaoJanelas()); });
}

TfrmVErrosC1::~TfrmVErrosC1() { encerrar(); }

// closeEvent, done and the destructor can all reach this, and the flag makes it run once.
// instancia() is cleared only if it still points here, so a newer dialog is not forgotten.
void TfrmVErrosC1::encerrar()
{
    if (encerrado_)
        return;
    encerrado_ = true;
    if (auto *store = CtrlInconsistencias())
        store->Limpa();
    if (instancia() == this)
        instancia() = nullptr;
}

// A heading becomes a new top-level node and resets grupo_, so the items that follow go under the
// heading until a group is added.
void TfrmVErrosC1::IncluiCabecalho(const QString &texto)
{
    cabecalho_ = new QTreeWidgetItem(arvore_, {texto});
    QFont f = cabecalho_->font(0);
    f.setBold(true);
    cabecalho_->setFont(0, f);
    cabecalho_->setIcon(0, icone(2));
    grupo_ = nullptr;
}

void TfrmVErrosC1::IncluiGrupo(const QString &texto, int ic)
{
    // If no heading has been added, the group becomes a top-level node.
    auto *item = cabecalho_ ? new QTreeWidgetItem(cabecalho_, {texto}) : new QTreeWidgetItem(arvore_, {texto});
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
    item->setIcon(0, icone(ic));
    item->setToolTip(0, texto);
    grupo_ = item;
}

void TfrmVErrosC1::IncluiItem(const QString &texto)
{
    // Items go under the latest group, else under the latest heading, else at the top level.
    QTreeWidgetItem *pai = grupo_ ? grupo_ : cabecalho_;
    auto *item = pai ? new QTreeWidgetItem(pai, {texto}) : new QTreeWidgetItem(arvore_, {texto});
    item->setIcon(0, icone(iconeDoItem(texto)));
    item->setToolTip(0, texto);
}

namespace {

// What a node of a declaration's findings carries for the double click.
constexpr int PapelChave = Qt::UserRole; // heading: guf, gcgcte, gmes, gano
// Only finding nodes are given this role, so on headings and groups it reads as 0.
constexpr int PapelCodigo = Qt::UserRole + 1; // finding: its code
constexpr int PapelAdicional = Qt::UserRole + 2;

} // namespace

// One callback is shared by every instance. While it is empty, a double click does nothing.
std::function<void(const ChaveDeclaracao &, int, const QString &)> &TfrmVErrosC1::aoAbrirAchado()
{
    static std::function<void(const ChaveDeclaracao &, int, const QString &)> f;
    return f;
}

void TfrmVErrosC1::CarregaInconsistencias(const QString &guf, const QString &gcgcte, const QString &gano,
                                          const QString &gmes)
{
    // When there is no global store, a local one serves this load only and is discarded
    // afterwards.
    TCtrlInconsistencias local;
    TCtrlInconsistencias &store = CtrlInconsistencias() ? *CtrlInconsistencias() : local;
    // The texts are converted with toInt, so a text that is not a number becomes 0 in the key.
    const ChaveDeclaracao chave{guf.toInt(), gcgcte, gmes.toInt(), gano.toInt()};
    for (const LinhaArvore &l : kemst::CarregaInconsistencias(dm_, chave, store)) {
        switch (l.tipo) {
        case LinhaArvore::Cabecalho:
            IncluiCabecalho(l.texto);
            cabecalho_->setData(0, PapelChave, QVariantList{chave.guf, chave.gcgcte, chave.gmes, chave.gano});
            break;
        case LinhaArvore::Grupo: IncluiGrupo(l.texto, 0); break;
        case LinhaArvore::Item: {
            IncluiItem(l.texto);
            // IncluiItem does not return the item it adds, so the item is found again as the last
            // child of the same parent it chose.
            QTreeWidgetItem *pai = grupo_ ? grupo_ : cabecalho_;
            QTreeWidgetItem *item =
                pai ? pai->child(pai->childCount() - 1) : arvore_->topLevelItem(arvore_->topLevelItemCount() - 1);
            item->setData(0, PapelCodigo, l.codigo);
            item->setData(0, PapelAdicional, l.adicional);
            item->setToolTip(0, l.texto + QStringLiteral("\n(clique duas vezes para corrigir)"));
            break;
        }
        }
    }
    arvore_->expandAll();
}

void TfrmVErrosC1::abrirAchado(QTreeWidgetItem *item)
{
    if (!item || !aoAbrirAchado())
        return;
    const int codigo = item->data(0, PapelCodigo).toInt();
    // Only findings with a positive code open anything; on headings and groups the role is
    // missing, so codigo is 0.
    if (codigo <= 0)
        return;
    QTreeWidgetItem *cab = item;
    // The walk goes up to the top-level node. Without a heading, that node has no four-part key
    // and nothing opens.
    while (cab->parent())
        cab = cab->parent();
    const QVariantList k = cab->data(0, PapelChave).toList();
    if (k.size() != 4)
        return;
    // The parts are read in the order stored by CarregaInconsistencias: guf, gcgcte, gmes, gano.
    const ChaveDeclaracao chave{k[0].toInt(), k[1].toString(), k[2].toInt(), k[3].toInt()};
    aoAbrirAchado()(chave, codigo, item->data(0, PapelAdicional).toString());
}

void TfrmVErrosC1::definirModoArquivo(bool modo)
{
    modoArquivo_ = modo;
    // In file mode the warning about the transmission file is hidden.
    nota_->setVisible(!modo);
}

void TfrmVErrosC1::alternarExpansao()
{
    // With an empty tree the button text stays as it is, so it cannot drift from the tree's state.
    if (arvore_->topLevelItemCount() == 0)
        return;
    // The button's own text holds the state: "&Ocultar" means the tree is expanded.
    if (ocultar_->text() == QStringLiteral("&Ocultar")) {
        ocultar_->setText(QStringLiteral("&Expandir"));
        arvore_->collapseAll();
    } else {
        ocultar_->setText(QStringLiteral("&Ocultar"));
        arvore_->expandAll();
    }
}

void TfrmVErrosC1::showEvent(QShowEvent *ev)
{
    // Every showing opens the tree fully and resets the button to match.
    arvore_->expandAll();
    ocultar_->setText(QStringLiteral("&Ocultar"));
    QDialog::showEvent(ev);
}

void TfrmVErrosC1::closeEvent(QCloseEvent *ev)
{
    encerrar();
    QDialog::closeEvent(ev);
}

// OK's accept and the reject both pass through done, so the store is cleared on those paths too;
// the guard in encerrar prevents a second run.
void TfrmVErrosC1::done(int r)
{
    encerrar();
    QDialog::done(r);
}

} // namespace kemst
