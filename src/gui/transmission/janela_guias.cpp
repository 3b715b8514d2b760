/*
 * Implements the list window shared by declaration generation and guide export. ModeloGuias holds
 * the entries, their check marks and the chosen sort order, and TfrmListaGuias builds the filter
 * controls, table, destination folder, progress row and buttons around it. The filter controls
 * feed filtroDaTela, whose FiltroGuias goes to listarGuias and then into the model through
 * definir. When the run button is pressed, the checked entries go to GeracaoArquivos or
 * ExportacaoGuias. The preenchendo_ flag silences the combo boxes' change handlers while the code
 * sets their indices itself, and trabalhando_ blocks a second run and any close while a run is in
 * progress.
 */
#include "gui/transmission/janela_guias.h"

#include "storage/auxiliares.h"
#include "gui/comum/caixas.h"
#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "gui/comum/escolha_arquivos.h"
#include "transmission/exportacao_guias.h"
#include "transmission/geracao_arquivos.h"
#include "storage/interacao.h"
#include "storage/pastas.h"
#include "gui/comum/progresso_janela.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace kemst {

namespace {

// The "yes" and "no" marks of the list.
QIcon iconeMarca(bool sim)
{
    // Two icons are cached for the life of the program: index 0 is the green check and index 1 the
    // red cross. Each is painted on its first request and reused after that.
    static QIcon icones[2];
    QIcon &i = icones[sim ? 0 : 1];
    if (i.isNull()) {
        QPixmap p(16, 16);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        QPen caneta(sim ? QColor(0x1E, 0x88, 0x3A) : QColor(0xC6, 0x28, 0x28), 2.4);
        caneta.setCapStyle(Qt::RoundCap);
        g.setPen(caneta);
        if (sim) {
            // The check mark is two strokes meeting at (6.5, 12) on the 16x16 transparent pixmap.
            g.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
            g.drawLine(QPointF(6.5, 12), QPointF(13, 4));
        } else {
            // The cross is two diagonals running corner to corner, 4 pixels in from each edge.
            g.drawLine(QPointF(4, 4), QPointF(12, 12));
            g.drawLine(QPointF(12, 4), QPointF(4, 12));
        }
        i = QIcon(p);
    }
    return i;
}

// Zero-pads to at least two digits: 3 gives "03" and 12 stays "12". rightJustified is called
// without truncation, so longer numbers are kept whole.
QString doisDigitos(int n) { return QString::number(n).rightJustified(2, u'0'); }

// A trimmed eight-character ddmmyyyy text becomes dd/mm/yyyy. Trimmed text of any other length,
// including empty, is returned unchanged.
QString dataTela(const QString &ddmmyyyy)
{
    const QString d = ddmmyyyy.trimmed();
    if (d.size() != 8)
        return d;
    return d.left(2) + u'/' + d.mid(2, 2) + u'/' + d.mid(4);
}

// Holds one slot per mode: 0 for generation and 1 for export. A QPointer clears itself when its
// window is destroyed, so a non-null slot means a window of that mode is still alive.
QPointer<TfrmListaGuias> &janelaAberta(TfrmListaGuias::Modo m)
{
    static QPointer<TfrmListaGuias> janelas[2];
    return janelas[m == TfrmListaGuias::Modo::Geracao ? 0 : 1];
}

} // namespace

// ------------------------------------------------------------------ model

void ModeloGuias::definir(QVector<EntradaGuia> entradas)
{
    // Every incoming mark is cleared, so a reload starts with nothing checked. linhas_ starts as a
    // copy of original_, which keeps the order the query returned.
    beginResetModel();
    original_ = std::move(entradas);
    for (EntradaGuia &e : original_)
        e.marcada = false;
    linhas_ = original_;
    endResetModel();
    // A sort chosen earlier survives reloads: the fresh rows are sorted again, which resets the
    // model a second time.
    if (ordem_ != OrdemBanco)
        ordenar(ordem_);
}

QVector<EntradaGuia> ModeloGuias::marcadas() const
{
    QVector<EntradaGuia> r;
    for (const EntradaGuia &e : linhas_)
        if (e.marcada)
            r << e;
    return r;
}

int ModeloGuias::quantidadeMarcadas() const
{
    return int(std::count_if(linhas_.begin(), linhas_.end(), [](const EntradaGuia &e) { return e.marcada; }));
}

void ModeloGuias::alternar(int linha)
{
    // Out-of-range rows are ignored. Only column 0 is reported as changed, because only that
    // column shows the mark.
    if (linha < 0 || linha >= linhas_.size())
        return;
    linhas_[linha].marcada = !linhas_[linha].marcada;
    emit dataChanged(index(linha, 0), index(linha, 0), {Qt::CheckStateRole});
}

void ModeloGuias::marcarTodas(bool marcar)
{
    for (EntradaGuia &e : linhas_)
        e.marcada = marcar;
    // An empty list has no valid index range, so no signal is emitted in that case.
    if (!linhas_.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void ModeloGuias::inverter()
{
    for (EntradaGuia &e : linhas_)
        e.marcada = !e.marcada;
    if (!linhas_.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void ModeloGuias::ordenar(Ordem ordem)
{
    // The whole model is reset around any reorder, so attached views lose their selection and
    // current index.
    beginResetModel();
    ordem_ = ordem;
    // the marks travel with their declarations
    auto periodo = [](const EntradaGuia &e) { return e.chave.gano * 100 + e.chave.gmes; };
    switch (ordem) {
    // Rebuilds the query order by walking original_ and, for each entry, taking the copy in
    // linhas_ with the same chave, so its current mark survives. An entry not found there falls
    // back to the original, which is unmarked. The lookup is linear for each entry.
    case OrdemBanco: {
        QVector<EntradaGuia> r;
        for (const EntradaGuia &o : std::as_const(original_)) {
            auto it = std::find_if(linhas_.begin(), linhas_.end(), [&](const EntradaGuia &e) { return e.chave == o.chave; });
            r << (it != linhas_.end() ? *it : o);
        }
        linhas_ = r;
        break;
    }
    case PeriodoDesc:
        // stable_sort keeps entries of equal period in their current relative order, so ties keep
        // whatever order the previous sort left.
        std::stable_sort(linhas_.begin(), linhas_.end(),
                         [&](const EntradaGuia &a, const EntradaGuia &b) { return periodo(a) > periodo(b); });
        break;
    case PeriodoAsc:
        std::stable_sort(linhas_.begin(), linhas_.end(),
                         [&](const EntradaGuia &a, const EntradaGuia &b) { return periodo(a) < periodo(b); });
        break;
    case Inscricao:
        std::stable_sort(linhas_.begin(), linhas_.end(), [](const EntradaGuia &a, const EntradaGuia &b) {
            // The inscription is compared as an unsigned number. Text that toULongLong cannot
            // parse becomes 0 and sorts first.
            return a.chave.gcgcte.toULongLong() < b.chave.gcgcte.toULongLong();
        });
        break;
    }
    endResetModel();
}

QVariant ModeloGuias::data(const QModelIndex &indice, int papel) const
{
    // Invalid indexes and rows beyond the current list get an empty value.
    if (!indice.isValid() || indice.row() >= linhas_.size())
        return {};
    const EntradaGuia &e = linhas_[indice.row()];
    const int c = indice.column();
    // Only column 0 carries the check box.
    if (papel == Qt::CheckStateRole && c == 0)
        return e.marcada ? Qt::Checked : Qt::Unchecked;
    if (papel == Qt::DisplayRole) {
        switch (c) {
        // Column 0 shows MM/YYYY, with the month zero-padded by doisDigitos and the year as
        // stored.
        case 0: return doisDigitos(e.chave.gmes) + u'/' + QString::number(e.chave.gano);
        case 1: return e.sigla;
        case 2: return e.chave.gcgcte;
        // Column 3 shows text only when a generation date exists; otherwise the decoration role
        // shows the red cross instead.
        case 3: return e.dataGerada.trimmed().isEmpty() ? QString() : dataTela(e.dataGerada);
        default: return {};
        }
    }
    // Column 3 gets a cross only when there is no date. Columns 4 and 5 are icon-only: "S" gives
    // the check and anything else gives the cross.
    if (papel == Qt::DecorationRole) {
        if (c == 3 && e.dataGerada.trimmed().isEmpty())
            return iconeMarca(false);
        if (c == 4)
            return iconeMarca(e.retificacao == u"S");
        if (c == 5)
            return iconeMarca(e.semMovimento == u"S");
    }
    // Tooltips for columns 3 to 5 put the icons into words; when a date exists, column 3's tooltip
    // is that date, formatted.
    if (papel == Qt::ToolTipRole && c >= 3) {
        if (c == 3)
            return e.dataGerada.trimmed().isEmpty() ? QStringLiteral("Não") : dataTela(e.dataGerada);
        return (c == 4 ? e.retificacao : e.semMovimento) == u"S" ? QStringLiteral("Sim") : QStringLiteral("Não");
    }
    if (papel == Qt::TextAlignmentRole)
        return c == 2 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
    return {};
}

QVariant ModeloGuias::headerData(int secao, Qt::Orientation o, int papel) const
{
    if (o != Qt::Horizontal || papel != Qt::DisplayRole)
        return QAbstractTableModel::headerData(secao, o, papel);
    // Six titles in column order, matching columnCount. Any section outside 0 to 5 gets an empty
    // value.
    static const char16_t *titulos[] = {u"Período", u"UF Favorecida", u"Inscrição Estadual", u"Gerada", u"Retificada",
                                        u"Sem Mov."};
    return secao >= 0 && secao < 6 ? QString::fromUtf16(titulos[secao]) : QVariant();
}

// ------------------------------------------------------------------ window

TfrmListaGuias::TfrmListaGuias(Modo modo, TDMKEMST &dm, QWidget *pai) : QDialog(pai), modo_(modo), dm_(dm)
{
    setWindowTitle(modo == Modo::Geracao ? QStringLiteral("Gerar Arquivo") : QStringLiteral("Exportar Guias"));
    setObjectName(modo == Modo::Geracao ? QStringLiteral("TfrmGerarArquivo") : QStringLiteral("TfrmExportarGuias"));
    // The model must exist before montar runs, because montar hands it to the table view.
    modelo_ = new ModeloGuias(this);
    montar();
    // filtroDaTela treats any combo box left at index 0 as adding no condition.
    preencherEscolhas();
    // generation: the current year's declarations; export: every declaration
    if (modo_ == Modo::Geracao) {
        // preenchendo_ keeps this year change from running mesAlterado and a query of its own, so
        // aplicarFiltro below lists only once.
        preenchendo_ = true;
        // When the current year is not among the listed years, findText returns -1 and max turns
        // that into index 0.
        ano_->setCurrentIndex(std::max(0, ano_->findText(QString::number(QDate::currentDate().year()))));
        preenchendo_ = false;
        aplicarFiltro();
    } else {
        // Export starts from a default-constructed filter rather than reading the screen.
        FiltroGuias f;
        listar(f);
    }
    // Registers this window as the active one. The destructor clears the registration only if it
    // still points here, so a newer registration is left intact.
    definirJanelaAtiva(this);
}

TfrmListaGuias::~TfrmListaGuias()
{
    if (JanelaAtiva() == this)
        definirJanelaAtiva(nullptr);
}

void TfrmListaGuias::montar()
{
    // The same month, year and inscription boxes go to the top row in generation mode and into the
    // hidden filter panel in export mode. The CNPJ box is created only in generation.
    auto *raiz = new QVBoxLayout(this);
    const bool geracao = modo_ == Modo::Geracao;

    auto meses = [this] {
        auto *c = new QComboBox(this);
        for (int m = 1; m <= 12; ++m)
            c->addItem(doisDigitos(m));
        return c;
    };
    uf_ = new QComboBox(this);
    uf_->setObjectName(QStringLiteral("uf"));
    uf_->setMinimumContentsLength(6);
    ano_ = new QComboBox(this);
    ano_->setObjectName(QStringLiteral("ano"));
    ano_->setMinimumContentsLength(6);
    mesDe_ = meses();
    mesDe_->setObjectName(QStringLiteral("mesDe"));
    mesAte_ = meses();
    mesAte_->setObjectName(QStringLiteral("mesAte"));
    // The month range starts as the whole year, 01 to 12.
    mesAte_->setCurrentIndex(11);
    ie_ = new QComboBox(this);
    ie_->setObjectName(QStringLiteral("ie"));
    ie_->setMinimumContentsLength(14);

    // top row
    auto *topo = new QHBoxLayout;
    // Builds a label whose buddy is the given field, so activating the label moves focus to the
    // field.
    auto rotulo = [this](const QString &t, QWidget *campo) {
        auto *l = new QLabel(t, this);
        l->setBuddy(campo);
        return l;
    };
    topo->addWidget(rotulo(QStringLiteral("UF Favorecida:"), uf_));
    topo->addWidget(uf_);
    if (geracao) {
        topo->addSpacing(12);
        topo->addWidget(rotulo(QStringLiteral("Ano:"), ano_));
        topo->addWidget(ano_);
        topo->addSpacing(12);
        topo->addWidget(rotulo(QStringLiteral("Mês:"), mesDe_));
        topo->addWidget(mesDe_);
        topo->addWidget(new QLabel(QStringLiteral("a"), this));
        topo->addWidget(mesAte_);
    }
    topo->addStretch(1);
    auto *filtrar = new QPushButton(QStringLiteral("&Filtrar"), this);
    filtrar->setObjectName(QStringLiteral("filtrar"));
    auto *limpar = new QPushButton(QStringLiteral("Limpar Filtro"), this);
    limpar->setObjectName(QStringLiteral("limparFiltro"));
    topo->addWidget(filtrar);
    topo->addWidget(limpar);
    raiz->addLayout(topo);

    // filter panel
    painel_ = new QFrame(this);
    painel_->setObjectName(QStringLiteral("painelFiltro"));
    painel_->setFrameShape(QFrame::StyledPanel);
    auto *grade = new QGridLayout(painel_);
    int col = 0;
    // In export, the period controls are placed in the panel; generation already put them in the
    // top row.
    if (!geracao) {
        grade->addWidget(rotulo(QStringLiteral("Mês:"), mesDe_), 0, col++);
        grade->addWidget(mesDe_, 0, col++);
        grade->addWidget(new QLabel(QStringLiteral("a"), painel_), 0, col++);
        grade->addWidget(mesAte_, 0, col++);
        grade->addWidget(rotulo(QStringLiteral("Ano:"), ano_), 0, col++);
        grade->addWidget(ano_, 0, col++);
    }
    grade->addWidget(rotulo(QStringLiteral("IE:"), ie_), 0, col++);
    grade->addWidget(ie_, 0, col++);
    if (geracao) {
        // cnpj_ stays null in export mode, and every later use tests it first.
        cnpj_ = new QComboBox(painel_);
        cnpj_->setObjectName(QStringLiteral("cnpj"));
        cnpj_->setMinimumContentsLength(18);
        grade->addWidget(rotulo(QStringLiteral("CNPJ:"), cnpj_), 0, col++);
        grade->addWidget(cnpj_, 0, col++);
    }
    grade->setColumnStretch(col, 1);
    auto *situacoes = new QHBoxLayout;
    const char16_t *nomes[] = {u"Retificadas:", u"Geradas:", u"Sem Movimento:"};
    // marcas_[k][0] is "Sim" and marcas_[k][1] is "Não", for retificadas, geradas and sem
    // movimento in that order. All start checked, the same state filtroPadrao restores.
    for (int k = 0; k < 3; ++k) {
        auto *g = new QGroupBox(QString::fromUtf16(nomes[k]), painel_);
        auto *h = new QHBoxLayout(g);
        marcas_[k][0] = new QCheckBox(QStringLiteral("Sim"), g);
        marcas_[k][1] = new QCheckBox(QStringLiteral("Não"), g);
        for (QCheckBox *c : marcas_[k]) {
            c->setChecked(true);
            h->addWidget(c);
        }
        situacoes->addWidget(g);
    }
    situacoes->addStretch(1);
    auto *botoesPainel = new QVBoxLayout;
    auto *padrao = new QPushButton(QStringLiteral("&Padrão"), painel_);
    padrao->setObjectName(QStringLiteral("padrao"));
    auto *fecharPainel = new QPushButton(QStringLiteral("&Fechar"), painel_);
    fecharPainel->setObjectName(QStringLiteral("fecharFiltro"));
    auto *aplicar = new QPushButton(QStringLiteral("&Aplicar"), painel_);
    aplicar->setObjectName(QStringLiteral("aplicar"));
    auto *linhaBotoes = new QHBoxLayout;
    linhaBotoes->addWidget(padrao);
    linhaBotoes->addWidget(fecharPainel);
    linhaBotoes->addWidget(aplicar);
    botoesPainel->addStretch(1);
    botoesPainel->addLayout(linhaBotoes);
    situacoes->addLayout(botoesPainel);
    // The situation row spans every grid column used above, plus the stretch column.
    grade->addLayout(situacoes, 1, 0, 1, col + 1);
    // The panel starts hidden; the "Filtrar" button toggles it.
    painel_->hide();
    raiz->addWidget(painel_);

    // the list
    grade_ = new QTableView(this);
    grade_->setObjectName(QStringLiteral("grade"));
    grade_->setModel(modelo_);
    // Single-row selection with no editing: marks change only through alternar, from a click in
    // column 0 or the space key.
    grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade_->setSelectionMode(QAbstractItemView::SingleSelection);
    grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade_->verticalHeader()->hide();
    grade_->verticalHeader()->setDefaultSectionSize(22);
    grade_->horizontalHeader()->setSectionsClickable(true);
    grade_->horizontalHeader()->setHighlightSections(false);
    grade_->setColumnWidth(0, 110);
    grade_->setColumnWidth(1, 110);
    grade_->setColumnWidth(2, 170);
    grade_->setColumnWidth(3, 100);
    grade_->setColumnWidth(4, 90);
    grade_->horizontalHeader()->setStretchLastSection(true);
    // The event filter catches the space key on the table (see eventFilter).
    grade_->installEventFilter(this);
    raiz->addWidget(grade_, 1);

    // destination folder
    auto *destino = new QHBoxLayout;
    pasta_ = new QLineEdit(this);
    pasta_->setObjectName(QStringLiteral("pasta"));
    pasta_->setReadOnly(true);
    // The destination starts from the stored Arquivos/CaminhoGA folder setting. The field is
    // read-only, so it changes only through escolherPasta.
    pasta_->setText(LerPasta(QStringLiteral("Arquivos"), QStringLiteral("CaminhoGA")));
    botaoPasta_ = new QPushButton(QStringLiteral("..."), this);
    botaoPasta_->setObjectName(QStringLiteral("escolherPasta"));
    botaoPasta_->setToolTip(QStringLiteral("Escolha a pasta onde o arquivo será criado"));
    botaoPasta_->setFixedWidth(32);
    destino->addWidget(rotulo(geracao ? QStringLiteral("Pasta de destino dos arquivos:") : QStringLiteral("Pasta de destino do arquivo:"),
                              pasta_));
    destino->addWidget(pasta_, 1);
    destino->addWidget(botaoPasta_);
    raiz->addLayout(destino);

    // progress
    auto *progresso = new QHBoxLayout;
    textoProgresso_ = new QLabel(this);
    textoProgresso_->setObjectName(QStringLiteral("textoProgresso"));
    textoProgresso_->setMinimumWidth(160);
    barra_ = new QProgressBar(this);
    barra_->setObjectName(QStringLiteral("barra"));
    // A range of 0..1 at value 0 shows an empty bar until a run sets its own range.
    barra_->setRange(0, 1);
    barra_->setValue(0);
    barra_->setTextVisible(false); // no percentage before the first run
    progresso->addWidget(textoProgresso_);
    progresso->addWidget(barra_, 1);
    raiz->addLayout(progresso);

    // buttons
    auto *botoes = new QHBoxLayout;
    auto botao = [this, botoes](const QString &nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        // Turning off autoDefault keeps Enter from pressing one of these buttons just because it
        // has focus in the dialog.
        b->setAutoDefault(false);
        botoes->addWidget(b);
        return b;
    };
    QPushButton *todas = botao(QStringLiteral("todas"), QStringLiteral("&Todas"));
    QPushButton *nenhuma = botao(QStringLiteral("nenhuma"), QStringLiteral("&Nenhuma"));
    QPushButton *inverter = botao(QStringLiteral("inverter"), QStringLiteral("Inverter &Seleção"));
    botoes->addStretch(1);
    executar_ = botao(QStringLiteral("executar"), geracao ? QStringLiteral("&Gerar") : QStringLiteral("&Exportar"));
    QPushButton *fechar = botao(QStringLiteral("fechar"), QStringLiteral("&Fechar"));
    raiz->addLayout(botoes);

    // wiring
    connect(filtrar, &QPushButton::clicked, this, [this] { painel_->setVisible(!painel_->isVisible()); });
    connect(limpar, &QPushButton::clicked, this, &TfrmListaGuias::limparFiltro);
    connect(padrao, &QPushButton::clicked, this, &TfrmListaGuias::filtroPadrao);
    connect(fecharPainel, &QPushButton::clicked, this, &TfrmListaGuias::ocultarPainel);
    connect(aplicar, &QPushButton::clicked, this, &TfrmListaGuias::aplicarFiltro);
    // The three mark buttons also hide the filter panel.
    connect(todas, &QPushButton::clicked, this, [this] {
        modelo_->marcarTodas(true);
        ocultarPainel();
    });
    connect(nenhuma, &QPushButton::clicked, this, [this] {
        modelo_->marcarTodas(false);
        ocultarPainel();
    });
    connect(inverter, &QPushButton::clicked, this, [this] {
        modelo_->inverter();
        ocultarPainel();
    });
    connect(executar_, &QPushButton::clicked, this, &TfrmListaGuias::executar);
    connect(fechar, &QPushButton::clicked, this, &TfrmListaGuias::reject);
    connect(botaoPasta_, &QPushButton::clicked, this, &TfrmListaGuias::escolherPasta);
    // Only a click in column 0 toggles a mark; clicks elsewhere just select the row.
    connect(grade_, &QTableView::clicked, this, [this](const QModelIndex &i) {
        if (i.column() == 0)
            modelo_->alternar(i.row());
    });
    // Clicking the Período header switches to ascending unless the list is already ascending, in
    // which case it goes descending. UF restores the query order and Inscrição sorts numerically;
    // the other headers do nothing.
    connect(grade_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int secao) {
        if (secao == 0)
            modelo_->ordenar(modelo_->ordem() == ModeloGuias::PeriodoAsc ? ModeloGuias::PeriodoDesc : ModeloGuias::PeriodoAsc);
        else if (secao == 1)
            modelo_->ordenar(ModeloGuias::OrdemBanco);
        else if (secao == 2)
            modelo_->ordenar(ModeloGuias::Inscricao);
    });
    // Changes the code makes while preenchendo_ is set do not trigger another query.
    auto imediato = [this] {
        if (!preenchendo_)
            aplicarFiltro();
    };
    // A UF change queries again in both modes.
    connect(uf_, &QComboBox::currentIndexChanged, this, imediato);
    // Month changes go through mesAlterado. In generation the year does too, handled as a change
    // on the start side.
    connect(mesDe_, &QComboBox::currentIndexChanged, this, [this] { mesAlterado(true); });
    connect(mesAte_, &QComboBox::currentIndexChanged, this, [this] { mesAlterado(false); });
    if (geracao)
        connect(ano_, &QComboBox::currentIndexChanged, this, [this] { mesAlterado(true); });

    resize(geracao ? 860 : 800, 560);
}

QPushButton *TfrmListaGuias::botao(const QString &nome) const { return findChild<QPushButton *>(nome); }

// The lists are read through the window interaction object. preenchendo_ is held so that clearing
// and refilling each box does not fire a query on every change.
void TfrmListaGuias::preencherEscolhas()
{
    preenchendo_ = true;
    Interacao &i = interacaoJanelas();
    QStringList ufs, anos;
    ListarUF(dm_, ufs, &i);
    uf_->clear();
    uf_->addItems(ufs);
    ListarAnos(anos, &i);
    ano_->clear();
    ano_->addItems(anos);
    ListaCGCTE cg;
    ListarCGCTE(dm_, cg, &i);
    ie_->clear();
    ie_->addItems(cg.ies);
    if (cnpj_) {
        cnpj_->clear();
        cnpj_->addItems(cg.cnpjs);
    }
    preenchendo_ = false;
}

void TfrmListaGuias::mesAlterado(bool de)
{
    // Skipped while the code itself is setting the boxes, which also stops the write-back below
    // from re-entering this handler.
    if (preenchendo_)
        return;
    // Both months go to ajustarMeses, and whatever it leaves in them is written back. de tells it
    // which box changed.
    int mDe = mesDe_->currentIndex() + 1, mAte = mesAte_->currentIndex() + 1;
    std::optional<int> ano;
    // A year is passed only in generation and only when the box is past index 0; otherwise the
    // optional stays empty.
    if (modo_ == Modo::Geracao && ano_->currentIndex() > 0)
        ano = ano_->currentText().toInt();
    ajustarMeses(ano, mDe, mAte, de);
    preenchendo_ = true;
    mesDe_->setCurrentIndex(mDe - 1);
    mesAte_->setCurrentIndex(mAte - 1);
    preenchendo_ = false;
    // generation: the state, the year and the months apply at once
    if (modo_ == Modo::Geracao)
        aplicarFiltro();
}

FiltroGuias TfrmListaGuias::filtroDaTela() const
{
    FiltroGuias f;
    // Generation sets soConsistentes; export leaves it false.
    f.soConsistentes = modo_ == Modo::Geracao;
    if (uf_->currentIndex() > 0)
        f.uf = CodigoDaUF(uf_->currentText());
    if (ano_->currentIndex() > 0)
        f.ano = ano_->currentText().toInt();
    // The months are always set, 1 to 12, from the box index plus one.
    f.mesInicial = mesDe_->currentIndex() + 1;
    f.mesFinal = mesAte_->currentIndex() + 1;
    if (ie_->currentIndex() > 0)
        f.inscricao = ie_->currentText();
    if (cnpj_ && cnpj_->currentIndex() > 0)
        f.cnpj = LimparCNPJ(cnpj_->currentText()).toLongLong();
    f.retificadasSim = marcas_[0][0]->isChecked();
    f.retificadasNao = marcas_[0][1]->isChecked();
    f.geradasSim = marcas_[1][0]->isChecked();
    f.geradasNao = marcas_[1][1]->isChecked();
    f.semMovimentoSim = marcas_[2][0]->isChecked();
    f.semMovimentoNao = marcas_[2][1]->isChecked();
    return f;
}

void TfrmListaGuias::listar(const FiltroGuias &f)
{
    // Any std::exception from the query or the commit empties the list and shows the "no guides"
    // notice for this mode.
    try {
        modelo_->definir(listarGuias(dm_, f));
        dm_.commit();
    } catch (const std::exception &) {
        modelo_->definir({});
        interacaoJanelas().aviso(QStringLiteral("Atenção"), modo_ == Modo::Geracao ? QStringLiteral("Não há Guias para Geração")
                                                                                   : QStringLiteral("Não há Guias para Exportação"));
    }
    // Selecting the first row gives the space key a current row to toggle.
    if (modelo_->rowCount() > 0)
        grade_->selectRow(0);
}

void TfrmListaGuias::aplicarFiltro() { listar(filtroDaTela()); }

void TfrmListaGuias::filtroPadrao()
{
    // Resets the controls without querying. In generation the year stays as it is; in export it
    // goes back to index 0.
    preenchendo_ = true;
    if (modo_ == Modo::Exportacao)
        ano_->setCurrentIndex(0);
    mesDe_->setCurrentIndex(0);
    mesAte_->setCurrentIndex(11);
    ie_->setCurrentIndex(0);
    if (cnpj_)
        cnpj_->setCurrentIndex(0);
    for (auto &par : marcas_)
        for (QCheckBox *c : par)
            c->setChecked(true);
    preenchendo_ = false;
}

// Also clears the year in generation, then lists with a fresh filter instead of the screen's,
// keeping only soConsistentes for generation.
void TfrmListaGuias::limparFiltro()
{
    filtroPadrao();
    preenchendo_ = true;
    ano_->setCurrentIndex(0);
    preenchendo_ = false;
    FiltroGuias f;
    f.soConsistentes = modo_ == Modo::Geracao;
    listar(f);
}

void TfrmListaGuias::ocultarPainel() { painel_->hide(); }

void TfrmListaGuias::escolherPasta()
{
    // An empty result, such as a cancelled dialog, keeps the current folder. The path is shown
    // with native separators and converted back before use.
    PedidoArquivo p;
    p.tipo = PedidoArquivo::Pasta;
    p.titulo = QStringLiteral("Escolha a pasta onde o arquivo será criado");
    p.inicial = pasta_->text();
    const QString escolhida = escolherArquivo(this, p);
    if (!escolhida.isEmpty())
        pasta_->setText(QDir::toNativeSeparators(escolhida));
}

void TfrmListaGuias::executar()
{
    // trabalhando_ blocks a second run, and through reject and closeEvent it also blocks closing
    // the window, until this run returns.
    if (trabalhando_)
        return;
    trabalhando_ = true;
    executar_->setEnabled(false);
    // the program's own files folder is made when first used
    const QString destino = QDir::cleanPath(QDir::fromNativeSeparators(pasta_->text().trimmed()));
    if (destino == QDir::cleanPath(pastaPrograma() + QStringLiteral("/Arquivos")))
        QDir().mkpath(destino);
    try {
        if (modo_ == Modo::Geracao)
            gerar();
        else
            exportar();
    } catch (const std::exception &e) {
        // A generation or export error is shown as a notice with the exception text, and the
        // window stays open.
        interacaoJanelas().aviso(QStringLiteral("Atenção"), QString::fromUtf8(e.what()));
    }
    trabalhando_ = false;
    if (executar_)
        executar_->setEnabled(true);
}

void TfrmListaGuias::gerar()
{
    // Progress goes to this window's label and bar; the bar's percentage text appears once the run
    // starts.
    ProgressoJanela p(textoProgresso_, nullptr, barra_);
    p.aoComecar = [this] { barra_->setTextVisible(true); };
    GeracaoArquivos g(dm_, interacaoJanelas(), p);
    // The generator receives the checked entries in list order and the folder with forward
    // slashes.
    const ResultadoGeracao r = g.gerar(modelo_->marcadas(), QDir::fromNativeSeparators(pasta_->text()));
    if (r.concluida) {
        // trabalhando_ is cleared before accept, so the window is not left marked as running once
        // it closes.
        trabalhando_ = false;
        accept();
        return;
    }
    // When generation does not complete, the list is reloaded only if the result asks for it,
    // through limparFiltro, which drops the current filter.
    if (r.recarregar)
        limparFiltro();
}

void TfrmListaGuias::exportar()
{
    ProgressoJanela p(textoProgresso_, nullptr, barra_);
    p.aoComecar = [this] { barra_->setTextVisible(true); };
    ExportacaoGuias e(dm_, interacaoJanelas(), p);
    const ResultadoExportacao r = e.exportar(modelo_->marcadas(), QDir::fromNativeSeparators(pasta_->text()));
    // When nothing was written, the progress display is reset. In every case the list is queried
    // again with the screen's filter.
    if (!r.gravado) {
        barra_->setValue(0);
        textoProgresso_->clear();
    }
    aplicarFiltro();
}

void TfrmListaGuias::reject()
{
    if (trabalhando_)
        return; // the run ends first
    QDialog::reject();
}

void TfrmListaGuias::closeEvent(QCloseEvent *ev)
{
    // Closing from the window frame is refused while a run is in progress, just as reject is.
    if (trabalhando_) {
        ev->ignore();
        return;
    }
    QDialog::closeEvent(ev);
}

bool TfrmListaGuias::eventFilter(QObject *obj, QEvent *ev)
{
    // the space key checks or unchecks the focused line
    if (obj == grade_ && ev->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(ev)->key() == Qt::Key_Space) {
        if (grade_->currentIndex().isValid())
            modelo_->alternar(grade_->currentIndex().row());
        // The space key is consumed even with no current row, so the table never handles it
        // itself.
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}

void TfrmListaGuias::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    // Focus moves to the table so the space key works at once.
    grade_->setFocus();
}

// ------------------------------------------------------------------ opening

namespace {

void abrir(TfrmListaGuias::Modo modo, TDMKEMST &dm, QWidget *pai)
{
    // When a window of this mode is already open, it is brought forward instead of a second one
    // being made.
    QPointer<TfrmListaGuias> &aberta = janelaAberta(modo);
    if (aberta) {
        aberta->raise();
        aberta->activateWindow();
        return;
    }
    // The window lives on this stack frame while exibirModal runs, and the slot is cleared once
    // the modal run returns.
    TfrmListaGuias janela(modo, dm, pai);
    aberta = &janela;
    exibirModal(janela);
    aberta = nullptr;
}

} // namespace

void abrirGeracao(TDMKEMST &dm, QWidget *pai) { abrir(TfrmListaGuias::Modo::Geracao, dm, pai); }
void abrirExportacao(TDMKEMST &dm, QWidget *pai) { abrir(TfrmListaGuias::Modo::Exportacao, dm, pai); }

} // namespace kemst
