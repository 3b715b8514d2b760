/*
 * The common list window: a read-only QTableView over a ModeloLista, a bottom bar with a column
 * search box and first/previous/next/last buttons, optional filter buttons, a hidden filter panel
 * and a pop-up menu. Derived lists call definirModelo and override the virtual operations. User
 * actions reach them either directly (ordenar, the filter slots, extraItens) or as the pedir*
 * signals that the main window routes. The navigation buttons, the search and the wheel all end in
 * selecionarSomente, which leaves one line both selected and current.
 */
#include "gui/comum/navegador_lista.h"

#include "gui/comum/modelo_lista.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kemst {

namespace {

// Flat tool button showing one of the parent style's standard icons.
QToolButton *botaoNavegacao(QWidget *pai, QStyle::StandardPixmap icone, const QString &dica)
{
    auto *b = new QToolButton(pai);
    b->setIcon(pai->style()->standardIcon(icone));
    b->setToolTip(dica);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TfrmBaseForm::TfrmBaseForm(Tipo tipo, const QString &titulo, QWidget *pai) : QWidget(pai), tipo_(tipo)
{
    setWindowTitle(titulo);
    // The widget deletes itself when closed, so it must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);

    grade_ = new QTableView(this);
    grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade_->setAlternatingRowColors(true);
    grade_->setWordWrap(false);
    grade_->verticalHeader()->hide();
    grade_->verticalHeader()->setDefaultSectionSize(grade_->fontMetrics().height() + 6);
    grade_->horizontalHeader()->setHighlightSections(false);
    grade_->horizontalHeader()->setSectionsClickable(true);
    // The indicator stays hidden until the first header click in clicarCabecalho.
    grade_->horizontalHeader()->setSortIndicatorShown(false);
    grade_->horizontalHeader()->setStretchLastSection(true);
    // Right clicks go to mostrarMenu instead of a default menu.
    grade_->setContextMenuPolicy(Qt::CustomContextMenu);
    // selected lines: system highlight with white text
    QPalette p = grade_->palette();
    p.setColor(QPalette::HighlightedText, Qt::white);
    // The inactive highlight copies the active one, so selected lines look the same when the
    // window loses focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    grade_->setPalette(p);
    // The filter on the grid turns Enter and Delete into pedirAbrir and pedirExcluir; the one on
    // the viewport turns the wheel into line-by-line moves.
    grade_->installEventFilter(this);
    grade_->viewport()->installEventFilter(this);
    connect(grade_, &QTableView::doubleClicked, this, [this] { emit pedirAbrir(); });
    connect(grade_, &QWidget::customContextMenuRequested, this, &TfrmBaseForm::mostrarMenu);
    connect(grade_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmBaseForm::clicarCabecalho);

    // bottom bar
    auto *barra = new QWidget(this);
    auto *lb = new QHBoxLayout(barra);
    lb->setContentsMargins(4, 2, 4, 2);
    lb->setSpacing(4);
    seletor_ = new QToolButton(barra);
    seletor_->setText(QStringLiteral("Coluna"));
    seletor_->setToolTip(QStringLiteral("Coluna da pesquisa"));
    seletor_->setPopupMode(QToolButton::InstantPopup);
    seletor_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    menuColunas_ = new QMenu(seletor_);
    grupoColunas_ = new QActionGroup(this);
    // Exclusive group: checking one column's action unchecks the others.
    grupoColunas_->setExclusive(true);
    seletor_->setMenu(menuColunas_);
    busca_ = new QLineEdit(barra);
    busca_->setMaxLength(50);
    busca_->setPlaceholderText(QStringLiteral("Localizar"));
    busca_->setClearButtonEnabled(true);
    busca_->setMinimumWidth(220);
    busca_->installEventFilter(this);
    // textEdited fires only for user edits, so the busca_->clear() in definirColunaBusca does not
    // start a search.
    connect(busca_, &QLineEdit::textEdited, this, [this](const QString &t) {
        // erasing (Backspace, Delete) keeps the line found; only what is typed searches
        const bool apagando = ultimaBusca_.startsWith(t, Qt::CaseInsensitive);
        ultimaBusca_ = t;
        if (!apagando)
            buscar(t);
    });
    auto *bPrim = botaoNavegacao(barra, QStyle::SP_MediaSkipBackward, QStringLiteral("Primeiro"));
    auto *bAnt = botaoNavegacao(barra, QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"));
    auto *bProx = botaoNavegacao(barra, QStyle::SP_MediaSeekForward, QStringLiteral("Próximo"));
    auto *bUlt = botaoNavegacao(barra, QStyle::SP_MediaSkipForward, QStringLiteral("Último"));
    bPrim->setObjectName(QStringLiteral("btnPrimeiro"));
    bAnt->setObjectName(QStringLiteral("btnAnterior"));
    bProx->setObjectName(QStringLiteral("btnProximo"));
    bUlt->setObjectName(QStringLiteral("btnUltimo"));
    connect(bPrim, &QToolButton::clicked, this, &TfrmBaseForm::primeiro);
    connect(bAnt, &QToolButton::clicked, this, &TfrmBaseForm::anterior);
    connect(bProx, &QToolButton::clicked, this, &TfrmBaseForm::proximo);
    connect(bUlt, &QToolButton::clicked, this, &TfrmBaseForm::ultimo);
    filtrar_ = new QPushButton(QStringLiteral("&Filtrar"), barra);
    filtrar_->setToolTip(QStringLiteral("&Filtrar"));
    limparFiltro_ = new QPushButton(QStringLiteral("Limpar Filtro"), barra);
    limparFiltro_->setToolTip(QStringLiteral("Limpar Filtro"));
    // Filtrar only shows the panel; the derived list's aplicarFiltro acts when Aplicar is pressed.
    connect(filtrar_, &QPushButton::clicked, this, [this] { mostrarFiltro(true); });
    connect(limparFiltro_, &QPushButton::clicked, this, [this] { limparFiltro(); });
    lb->addWidget(seletor_);
    lb->addWidget(busca_, 1);
    lb->addSpacing(8);
    lb->addWidget(bPrim);
    lb->addWidget(bAnt);
    lb->addWidget(bProx);
    lb->addWidget(bUlt);
    lb->addSpacing(8);
    lb->addWidget(filtrar_);
    lb->addWidget(limparFiltro_);

    // filter panel, hidden until "&Filtrar"
    painelFiltro_ = new QFrame(this);
    painelFiltro_->setFrameShape(QFrame::StyledPanel);
    auto *lf = new QHBoxLayout(painelFiltro_);
    areaFiltro_ = new QWidget(painelFiltro_);
    lf->addWidget(areaFiltro_, 1);
    auto *botoesFiltro = new QVBoxLayout;
    aplicar_ = new QPushButton(QStringLiteral("&Aplicar"), painelFiltro_);
    auto *padrao = new QPushButton(QStringLiteral("&Padrão"), painelFiltro_);
    auto *fechar = new QPushButton(QStringLiteral("&Fechar"), painelFiltro_);
    botoesFiltro->addWidget(aplicar_);
    botoesFiltro->addWidget(padrao);
    botoesFiltro->addWidget(fechar);
    botoesFiltro->addStretch();
    lf->addLayout(botoesFiltro);
    connect(aplicar_, &QPushButton::clicked, this, [this] { aplicarFiltro(); });
    connect(padrao, &QPushButton::clicked, this, [this] { filtroPadrao(); });
    connect(fechar, &QPushButton::clicked, this, [this] { mostrarFiltro(false); });
    painelFiltro_->hide();

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(painelFiltro_);
    l->addWidget(grade_, 1);
    l->addWidget(barra);

    // the list's own pop-up (used when the main window gives none)
    menuProprio_ = new QMenu(this);
    // These actions only emit the pedir* signals; the main window decides what they do.
    menuProprio_->addAction(QStringLiteral("&Novo"), this, &TfrmBaseForm::pedirNovo);
    menuProprio_->addAction(QStringLiteral("&Abrir"), this, &TfrmBaseForm::pedirAbrir);
    menuProprio_->addAction(QStringLiteral("&Excluir"), this, &TfrmBaseForm::pedirExcluir);
    menuProprio_->addAction(QStringLiteral("Visualizar Im&pressão"), this, &TfrmBaseForm::pedirVisualizar);
    menuProprio_->addAction(QStringLiteral("&Imprimir"), this, &TfrmBaseForm::pedirImprimir);
}

TfrmBaseForm::~TfrmBaseForm() = default;

void TfrmBaseForm::definirModelo(ModeloLista *m)
{
    // The model is not owned here; its titles rebuild the column menu at once.
    modelo_ = m;
    grade_->setModel(m);
    atualizarColunas();
    // After each reset (new rows or a sort), the first line becomes current if no line is, so
    // navigation and Excluir have a line to act on.
    connect(m, &QAbstractItemModel::modelReset, this, [this] {
        if (modelo_->rowCount() > 0 && linhaAtual() < 0)
            grade_->setCurrentIndex(modelo_->index(0, 0));
    });
}

void TfrmBaseForm::atualizarColunas()
{
    // Both the menu and the group are emptied before the titles are read again, so repeated calls
    // leave one action per column.
    menuColunas_->clear();
    for (QAction *a : grupoColunas_->actions())
        grupoColunas_->removeAction(a);
    if (!modelo_)
        return;
    const QStringList t = modelo_->titulos();
    for (int c = 0; c < t.size(); ++c) {
        QAction *a = menuColunas_->addAction(t[c]);
        a->setCheckable(true);
        a->setChecked(c == colunaBusca_);
        grupoColunas_->addAction(a);
        connect(a, &QAction::triggered, this, [this, c] { definirColunaBusca(c); });
    }
    // A search column beyond the new titles keeps its index, but the selector's text is left
    // unchanged.
    if (colunaBusca_ < t.size())
        seletor_->setText(t[colunaBusca_]);
}

QList<int> TfrmBaseForm::linhasSelecionadas() const
{
    QList<int> r;
    if (!grade_->selectionModel())
        return r;
    for (const QModelIndex &i : grade_->selectionModel()->selectedRows())
        r << i.row();
    // selectedRows comes in selection order; sorting gives list order, so first() is the topmost
    // selected line.
    std::sort(r.begin(), r.end());
    return r;
}

int TfrmBaseForm::linhaAtual() const
{
    const QModelIndex i = grade_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TfrmBaseForm::selecionarSomente(int linha)
{
    grade_->clearSelection();
    if (!modelo_ || linha < 0 || linha >= modelo_->rowCount())
        return;
    const QModelIndex i = modelo_->index(linha, 0);
    // Current index and selection are set in one call, so the whole row becomes both selected and
    // current.
    grade_->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grade_->scrollTo(i);
}

void TfrmBaseForm::selecionarLinha(int linha) { selecionarSomente(linha); }

void TfrmBaseForm::primeiro() { selecionarSomente(0); }

// With no model this asks for -1, which only clears the selection.
void TfrmBaseForm::ultimo() { selecionarSomente(modelo_ ? modelo_->rowCount() - 1 : -1); }

void TfrmBaseForm::anterior()
{
    const QList<int> s = linhasSelecionadas();
    // Moves from the topmost selected line; with nothing selected, the selection is just cleared.
    selecionarSomente(s.isEmpty() ? -1 : s.first() - 1);
}

void TfrmBaseForm::proximo()
{
    const QList<int> s = linhasSelecionadas();
    selecionarSomente(s.isEmpty() ? -1 : s.first() + 1);
}

void TfrmBaseForm::definirColunaBusca(int coluna)
{
    // The new column is kept even if out of range; then no action is checked and the selector
    // keeps its old text.
    colunaBusca_ = coluna;
    const auto acoes = grupoColunas_->actions();
    if (coluna >= 0 && coluna < acoes.size()) {
        acoes[coluna]->setChecked(true);
        seletor_->setText(acoes[coluna]->text());
    }
    // The box and ultimaBusca_ are both emptied, so the next keystroke counts as typing, not
    // erasing.
    busca_->clear();
    ultimaBusca_.clear();
    busca_->setFocus();
}

bool TfrmBaseForm::buscar(const QString &texto)
{
    if (!modelo_ || texto.isEmpty())
        return false;
    const int n = modelo_->rowCount();
    for (int k = 0; k < n; ++k) {
        // The scan is linear from the top and case-insensitive, on the same text the cell shows.
        // When several lines share the prefix, the topmost is chosen.
        if (modelo_->texto(k, colunaBusca_).startsWith(texto, Qt::CaseInsensitive)) {
            selecionarSomente(k);
            return true;
        }
    }
    return false;
}

void TfrmBaseForm::clicarCabecalho(int coluna)
{
    // Example: clicking column 2 twice gives ascending, then descending; clicking column 3 next
    // restarts ascending. colunaOrdem_ starts at -1, so the first click on any column is
    // ascending.
    if (coluna == colunaOrdem_)
        direcao_ = direcao_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else {
        colunaOrdem_ = coluna;
        direcao_ = Qt::AscendingOrder;
    }
    grade_->horizontalHeader()->setSortIndicatorShown(true);
    // The direction passes through indicadorDaOrdem, so the arrow points up for ascending.
    grade_->horizontalHeader()->setSortIndicator(colunaOrdem_, indicadorDaOrdem(direcao_));
    ordenar(colunaOrdem_, direcao_);
}

Qt::SortOrder TfrmBaseForm::indicadorDaOrdem(Qt::SortOrder direcao)
{
    // the header draws its "ascending" indicator as an arrow pointing down; the lists show
    // the arrow pointing up for an ascending order (smallest on top), as users expect
    return direcao == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void TfrmBaseForm::ordenar(int coluna, Qt::SortOrder direcao)
{
    // After sorting, the first line is selected, so the cursor does not stay on whatever row now
    // sits at its old position.
    if (modelo_)
        modelo_->sort(coluna, direcao);
    if (modelo_ && modelo_->rowCount() > 0)
        selecionarSomente(0);
}

void TfrmBaseForm::reaplicarOrdem()
{
    // Does nothing until a header has been clicked, and unlike ordenar it does not move the
    // selection itself.
    if (colunaOrdem_ >= 0 && modelo_)
        modelo_->sort(colunaOrdem_, direcao_);
}

void TfrmBaseForm::usarFiltro(bool usar)
{
    // Hides both filter buttons for lists without a filter, and closes the panel too.
    filtrar_->setVisible(usar);
    limparFiltro_->setVisible(usar);
    if (!usar)
        painelFiltro_->hide();
}

void TfrmBaseForm::mostrarFiltro(bool mostrar)
{
    painelFiltro_->setVisible(mostrar);
    if (mostrar)
        aplicar_->setFocus();
}

void TfrmBaseForm::fecharJanela()
{
    // When the parent is an MDI subwindow, that frame is closed; otherwise the widget closes
    // itself.
    if (auto *sw = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sw->close();
    else
        close();
}

void TfrmBaseForm::mostrarMenu(const QPoint &pos)
{
    QMenu m;
    // The temporary menu reuses the QAction pointers of the external menu, or else of its own
    // menu; extraItens can then add entries for each list.
    const QList<QAction *> base = (menuExterno_ ? menuExterno_ : menuProprio_)->actions();
    m.addActions(base);
    extraItens(&m);
    // pos is in viewport coordinates, as given for the grid's customContextMenuRequested.
    m.exec(grade_->viewport()->mapToGlobal(pos));
}

bool TfrmBaseForm::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == grade_ && ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        switch (k->key()) {
        case Qt::Key_Return:
        // Returning true swallows the key, so the grid never uses Enter or Delete for its own
        // moves.
        case Qt::Key_Enter: emit pedirAbrir(); return true;
        case Qt::Key_Delete: emit pedirExcluir(); return true;
        default: break;
        }
    }
    if (obj == grade_->viewport() && ev->type() == QEvent::Wheel && modelo_ && modelo_->rowCount() > 0) {
        auto *w = static_cast<QWheelEvent *>(ev);
        // Only the sign of the wheel counts: turning up moves one line up and turning down one
        // line down, whatever the size of the delta.
        const int passo = w->angleDelta().y() > 0 ? -1 : (w->angleDelta().y() < 0 ? 1 : 0);
        if (passo != 0) {
            const int atual = linhaAtual() < 0 ? 0 : linhaAtual();
            selecionarSomente(std::clamp(atual + passo, 0, modelo_->rowCount() - 1));
        }
        // The wheel event is consumed even with a zero delta, so the view never scrolls by itself
        // while it has rows.
        return true;
    }
    // On focus the placeholder names the search column; this branch does not consume the event.
    if (obj == busca_ && ev->type() == QEvent::FocusIn && modelo_) {
        const QStringList t = modelo_->titulos();
        if (colunaBusca_ >= 0 && colunaBusca_ < t.size())
            busca_->setPlaceholderText(QStringLiteral("Localizar - ") + t[colunaBusca_]);
    }
    return QWidget::eventFilter(obj, ev);
}

void TfrmBaseForm::keyPressEvent(QKeyEvent *ev)
{
    // Escape closes the list (its frame when inside an MDI subwindow) and F5 calls the derived
    // list's recarregar.
    if (ev->key() == Qt::Key_Escape) {
        fecharJanela();
        return;
    }
    if (ev->key() == Qt::Key_F5) {
        recarregar();
        return;
    }
    QWidget::keyPressEvent(ev);
}

} // namespace kemst
