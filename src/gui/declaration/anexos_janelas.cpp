/*
 * Editing windows for the declaration annexes. JanelaAnexo is a dialog that places one or more
 * GradeAnexo grids side by side, splitting the columns at given divisions, and keeps them on the
 * same line and scroll position. DelegadoAnexo edits each cell in a QLineEdit shaped by its column
 * type. Typing mode, held in linhaEdicao_ and nova_, starts from Novo, from entering the grid or
 * from clicking a line. It ends only through Salvar (the derived salvar, then a reload) or
 * Cancelar (a reload).
 */
#include "gui/declaration/anexos_janelas.h"

#include "declaration/anexo_ec87.h"
#include "declaration/anexos.h"
#include "gui/comum/caixas.h"
#include "declaration/calculos.h"
#include "gui/comum/campos.h"
#include "declaration/datas.h"
#include "declaration/declaracao_atual.h"
#include "storage/dmkemst.h"
#include "gui/declaration/editor_declaracao.h"
#include "comum/identificadores.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kemst {

namespace {

// Turns a cell left as the bare mask "__/__/____" into an empty string; a cell with any digit is
// returned unchanged, slashes included.
QString dataDaCelula(const QString &t)
{
    QString x = t;
    if (x.remove(u'/').remove(u'_').trimmed().isEmpty())
        return QString();
    return t;
}

// The amount of a cell; empty and unreadable cells have none (the save refuses the latter).
std::optional<Dinheiro> valorDaCelula(const QString &t)
{
    if (t.trimmed().isEmpty())
        return std::nullopt;
    return lerValorDigitado(t);
}

// Editors of the grid cells.
class DelegadoAnexo : public QStyledItemDelegate {
public:
    DelegadoAnexo(JanelaAnexo &janela, int primeira, QObject *pai)
        : QStyledItemDelegate(pai), janela_(janela), primeira_(primeira)
    {
    }

    // Columns in the delegate are local to its grid; adding primeira_ gives the window column
    // index that coluna() expects.
    QWidget *createEditor(QWidget *pai, const QStyleOptionViewItem &, const QModelIndex &indice) const override
    {
        const int c = primeira_ + indice.column();
        const auto &col = janela_.coluna(c);
        auto *e = new QLineEdit(pai);
        e->setFrame(false);
        switch (col.tipo) {
        // Dates get a fixed mask with "_" for blanks. Amounts take at most 15 characters,
        // right-aligned and checked by validadorValor. Other columns are limited to their maximo.
        case JanelaAnexo::TipoColuna::Data: e->setInputMask(QStringLiteral("99/99/9999;_")); break;
        case JanelaAnexo::TipoColuna::Valor:
            e->setMaxLength(15);
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            e->setValidator(validadorValor(e));
            break;
        default: e->setMaxLength(col.maximo); break;
        }
        // The window column is stored on the editor, so eventFilter can look it up for each key.
        e->setProperty("coluna", c);
        return e;
    }

    void setEditorData(QWidget *editor, const QModelIndex &indice) const override
    {
        auto *e = static_cast<QLineEdit *>(editor);
        const QString t = indice.data(Qt::EditRole).toString();
        const int c = primeira_ + indice.column();
        const auto v = valorDaCelula(t);
        // An amount that can be read is shown in its editing form; anything else, an unreadable
        // amount included, is shown as stored.
        if (janela_.coluna(c).tipo == JanelaAnexo::TipoColuna::Valor && v)
            e->setText(v->paraEdicao());
        else
            e->setText(t);
        e->selectAll();
    }

    void setModelData(QWidget *editor, QAbstractItemModel *modelo, const QModelIndex &indice) const override
    {
        auto *e = static_cast<QLineEdit *>(editor);
        const int c = primeira_ + indice.column();
        QString t = e->text();
        const QString antes = indice.data(Qt::EditRole).toString();
        switch (janela_.coluna(c).tipo) {
        case JanelaAnexo::TipoColuna::Data: t = dataDaCelula(t); break;
        case JanelaAnexo::TipoColuna::Valor:
            // an unreadable amount stays as typed; the save refuses it
            if (const auto v = valorDaCelula(t))
                t = v->formatado();
            break;
        default: break;
        }
        // Unchanged text writes nothing and skips celulaDigitada, so opening and leaving a cell
        // has no effect on the line.
        if (t == antes)
            return;
        modelo->setData(indice, t, Qt::EditRole);
        // celulaDigitada gets the window column, so derived windows can normalise the typed value.
        janela_.celulaDigitada(indice.row(), c);
    }

    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        auto *e = qobject_cast<QLineEdit *>(obj);
        if (e && ev->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(ev);
            const int c = e->property("coluna").toInt();
            // Keys refused for number and amount columns are swallowed before any other handling.
            if (janela_.recusaCaractere(c, k->text()))
                return true;
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
                // The text is committed before moving, so mover finds the typed value in the cell.
                emit commitData(e);
                janela_.mover(+1);
                return true;
            case Qt::Key_Backtab:
                emit commitData(e);
                janela_.mover(-1);
                return true;
            case Qt::Key_Escape:
            // Escape, Up, Down, Insert and Ctrl+Delete are swallowed, so the editor cannot abandon
            // the cell or leave the line by these keys.
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Insert: return true;
            case Qt::Key_Delete:
                if (k->modifiers() & Qt::ControlModifier)
                    return true;
                break;
            default: break;
            }
            // Any other key goes on to the QLineEdit itself.
            return false;
        }
        return QStyledItemDelegate::eventFilter(obj, ev);
    }

private:
    JanelaAnexo &janela_;
    int primeira_;
};

} // namespace

// ------------------------------------------------------------------ grid

GradeAnexo::GradeAnexo(JanelaAnexo &janela, int primeiraColuna, QWidget *pai)
    : QTableWidget(pai), janela_(janela), primeira_(primeiraColuna)
{
    // The delegate is owned by the grid and shares its column offset.
    setItemDelegate(new DelegadoAnexo(janela, primeiraColuna, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // CurrentChanged opens a cell as soon as the cursor reaches it; edit() below limits that to
    // the grid in focus.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed
                    | QAbstractItemView::EditKeyPressed);
    // Tab does not move between cells by itself; keyPressEvent and the delegate send it to mover.
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setFixedWidth(22);
    horizontalHeader()->setHighlightSections(false);
}

void GradeAnexo::fecharEditor(bool gravar)
{
    // Only an open editor is closed; with gravar its text is committed first, otherwise the model
    // cache is reverted.
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget *ed = indexWidget(currentIndex());
    if (!ed)
        return;
    if (gravar)
        commitData(ed);
    closeEditor(ed, gravar ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
}

void GradeAnexo::abrirCelula()
{
    // The public edit passes AllEditTriggers, so the focus check in edit() below does not apply;
    // sincronizando still blocks it.
    if (state() != EditingState && currentIndex().isValid())
        QAbstractItemView::edit(currentIndex());
}

void GradeAnexo::keyPressEvent(QKeyEvent *ev)
{
    // With no current column, the grid's first column is used for the key check.
    const int c = primeira_ + std::max(0, currentColumn());
    if (janela_.recusaCaractere(c, ev->text()))
        return;
    switch (ev->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Without an open editor, the same keys as in the delegate move through the window's columns
    // or are swallowed.
    case Qt::Key_Tab: janela_.mover(+1); return;
    case Qt::Key_Backtab: janela_.mover(-1); return;
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Insert: return;
    case Qt::Key_Delete:
        if (ev->modifiers() & Qt::ControlModifier)
            return;
        break;
    default: break;
    }
    QTableWidget::keyPressEvent(ev);
}

void GradeAnexo::focusInEvent(QFocusEvent *ev)
{
    QTableWidget::focusInEvent(ev);
    // a click decides the line in mousePressEvent, once the line under the pointer is known
    if (ev->reason() != Qt::MouseFocusReason)
        janela_.entrarNaGrade();
}

void GradeAnexo::mousePressEvent(QMouseEvent *ev)
{
    // A click on a line starts typing on that line; a click outside any line acts like entering
    // the grid.
    const int linha = indexAt(ev->position().toPoint()).row();
    if (linha >= 0)
        janela_.entrarNaLinha(linha);
    else
        janela_.entrarNaGrade();
    QTableWidget::mousePressEvent(ev);
}

bool GradeAnexo::edit(const QModelIndex &indice, EditTrigger gatilho, QEvent *ev)
{
    // the grids follow each other's line; only the grid in focus opens a cell
    if (janela_.sincronizando() || (gatilho == CurrentChanged && !hasFocus()))
        return false;
    return QTableWidget::edit(indice, gatilho, ev);
}

// ------------------------------------------------------------------ base window

JanelaAnexo::JanelaAnexo(DeclaracaoAtual &atual, const QString &titulo, const QString &grupo, QWidget *pai)
    : QDialog(pai), atual_(atual)
{
    setWindowTitle(titulo);
    setProperty("grupo", grupo);
}

void JanelaAnexo::montar(const QVector<Coluna> &colunas, const QVector<int> &divisoes, const QStringList &rotulosTotais)
{
    colunas_ = colunas;
    auto *l = new QVBoxLayout(this);
    // The group title comes from the property set in the constructor, since montar runs inside the
    // derived constructor.
    auto *g = new QGroupBox(property("grupo").toString(), this);
    auto *lg = new QVBoxLayout(g);
    lg->addWidget(blocoIdentificacao(atual_, g));

    auto *lgr = new QHBoxLayout;
    lgr->setSpacing(0);
    // divisoes holds the first column of each grid, and appending the column count closes the last
    // range. Example: EC 87/15 passes {0, 2} with 4 columns, so grid 0 gets columns 0-1 and grid 1
    // columns 2-3.
    QVector<int> inicio = divisoes;
    inicio.push_back(int(colunas.size()));
    int larguraTotal = 0;
    for (int k = 0; k + 1 < inicio.size(); ++k) {
        auto *gr = new GradeAnexo(*this, inicio[k], g);
        gr->setObjectName(QStringLiteral("grade%1").arg(k));
        const int n = inicio[k + 1] - inicio[k];
        gr->setColumnCount(n);
        QStringList titulos;
        // The width starts from the row header plus a small margin and adds each column's width.
        int largura = gr->verticalHeader()->width() + 4;
        for (int c = 0; c < n; ++c) {
            titulos << colunas[inicio[k] + c].titulo;
            gr->setColumnWidth(c, colunas[inicio[k] + c].largura);
            largura += colunas[inicio[k] + c].largura;
        }
        gr->setHorizontalHeaderLabels(titulos);
        gr->horizontalHeader()->setStretchLastSection(true);
        // The minimum width leaves room for a vertical scroll bar.
        gr->setMinimumWidth(largura + gr->verticalScrollBar()->sizeHint().width());
        larguraTotal += largura;
        // Only the first grid shows line numbers.
        if (k > 0)
            gr->verticalHeader()->hide();
        grades_ << gr;
        lgr->addWidget(gr);
        // the line number selects the whole line for "&Excluir" (the grid alone selects
        // cells, and so would ignore the click)
        connect(gr->verticalHeader(), &QHeaderView::sectionClicked, this, &JanelaAnexo::selecionarLinhaInteira);
        connect(gr, &QTableWidget::currentCellChanged, this, [this, gr](int linha, int coluna, int linhaAntes, int) {
            // Cell changes made while the grids are being synchronised are ignored, so the moves
            // below do not recurse.
            if (sincronizando_ || linha < 0)
                return;
            if (emDigitacao() && linha != linhaEdicao_) {
                // lines are left only through "&Salvar" or "&Cancelar"
                sincronizando_ = true;
                // Returns to the line being typed, keeping the column; sincronizando_ stops this
                // same handler from reacting to the move.
                gr->setCurrentCell(linhaEdicao_, std::max(0, coluna));
                sincronizando_ = false;
                return;
            }
            sincronizando_ = true;
            for (GradeAnexo *o : grades_)
                if (o != gr && o->currentRow() != linha) {
                    // NoUpdate moves the other grids' cursors without touching their selection,
                    // each keeping its column.
                    o->setCurrentCell(linha, o->currentColumn() < 0 ? 0 : o->currentColumn(),
                                      QItemSelectionModel::NoUpdate);
                }
            sincronizando_ = false;
            Q_UNUSED(linhaAntes);
            cursorEntrou(linha, gr->primeiraColuna() + coluna);
        });
    }
    // the grids scroll together
    for (GradeAnexo *a : grades_)
        for (GradeAnexo *b : grades_)
            if (a != b)
                connect(a->verticalScrollBar(), &QScrollBar::valueChanged, b->verticalScrollBar(), &QScrollBar::setValue);
    lg->addLayout(lgr, 1);

    auto *lt = new QHBoxLayout;
    lt->addStretch();
    for (int k = 0; k < rotulosTotais.size(); ++k) {
        lt->addWidget(new QLabel(rotulosTotais[k], g));
        // Totals are read-only amount boxes, filled by mostrarTotais through total().
        auto *e = caixaLeitura(g, QStringLiteral("edtTotal%1").arg(k), FormaLeitura::Valor);
        totais_ << e;
        lt->addWidget(e);
    }
    lg->addLayout(lt);
    l->addWidget(g, 1);

    auto *lb = new QHBoxLayout;
    auto botao = [&](const QString &nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        // autoDefault is off, so Enter in a grid does not press a button.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        enterClicaBotao(b);
        // Buttons are kept by object name; atualizarBotoes and mover look them up this way.
        botoes_[nome] = b;
        lb->addWidget(b);
        return b;
    };
    lb->addStretch();
    connect(botao(QStringLiteral("btnNovo"), QStringLiteral("&Novo")), &QPushButton::clicked, this,
            &JanelaAnexo::btnNovoClick);
    connect(botao(QStringLiteral("btnSalvar"), QStringLiteral("&Salvar")), &QPushButton::clicked, this,
            &JanelaAnexo::btbtnSalvarClick);
    connect(botao(QStringLiteral("btnCancelar"), QStringLiteral("&Cancelar")), &QPushButton::clicked, this,
            &JanelaAnexo::btnCancelarClick);
    connect(botao(QStringLiteral("btnExcluir"), QStringLiteral("&Excluir")), &QPushButton::clicked, this,
            &JanelaAnexo::btBtnExcluirClick);
    connect(botao(QStringLiteral("btnFechar"), QStringLiteral("&Fechar")), &QPushButton::clicked, this, &QDialog::reject);
    l->addLayout(lb);

    // At least 640 pixels wide, or the grids' total width plus a margin.
    resize(std::max(640, larguraTotal + 80), 460);
    // lerLinhas is a virtual call here. It reaches the derived override because montar runs in the
    // derived constructor's body, after that class's members were initialised.
    recarregar();
    mostrarTotais();
    focarBotao(botoes_[QStringLiteral("btnNovo")]);
}

Interacao &JanelaAnexo::interacao() { return interacaoJanelas(); }

QPushButton *JanelaAnexo::botao(const QString &nome) const { return botoes_.value(nome); }

std::pair<int, int> JanelaAnexo::local(int coluna) const
{
    // Searches from the last grid back, so a column belongs to the rightmost grid that starts at
    // or before it. Example with starts {0, 2}: column 3 gives grid 1, local column 1.
    for (int k = int(grades_.size()) - 1; k >= 0; --k)
        if (coluna >= grades_[k]->primeiraColuna())
            return {k, coluna - grades_[k]->primeiraColuna()};
    return {0, coluna};
}

int JanelaAnexo::linhas() const { return grades_.isEmpty() ? 0 : grades_[0]->rowCount(); }

QString JanelaAnexo::texto(int linha, int coluna) const
{
    const auto [g, c] = local(coluna);
    QTableWidgetItem *i = grades_[g]->item(linha, c);
    return i ? i->text() : QString();
}

void JanelaAnexo::definirTexto(int linha, int coluna, const QString &t)
{
    const auto [g, c] = local(coluna);
    QTableWidgetItem *i = grades_[g]->item(linha, c);
    if (!i) {
        i = new QTableWidgetItem;
        grades_[g]->setItem(linha, c, i);
    }
    // Amount cells are right-aligned every time they are written, reloads included.
    if (colunas_[coluna].tipo == TipoColuna::Valor)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    i->setText(t);
}

// All grids share the line, so the first grid's current row stands for the window.
int JanelaAnexo::linhaAtual() const { return grades_[0]->currentRow(); }

int JanelaAnexo::colunaAtual() const
{
    // The grid that has the focus, or that holds the focused editor, gives the current window
    // column; otherwise the first grid's column is used.
    for (GradeAnexo *g : grades_)
        if (g->hasFocus() || g->isAncestorOf(QApplication::focusWidget()))
            return g->primeiraColuna() + g->currentColumn();
    return grades_[0]->currentColumn();
}

void JanelaAnexo::irPara(int linha, int coluna)
{
    const auto [g, c] = local(coluna);
    GradeAnexo *gr = grades_[g];
    gr->setFocus();
    gr->setCurrentCell(linha, c);
    gr->scrollToItem(gr->item(linha, c));
    // the cell opens also when it already was the grid's current one (the jump between the
    // two grids of the EC 87/15 annex, the cursor sent back by a refused save)
    if (emDigitacao())
        gr->abrirCelula();
}

bool JanelaAnexo::recusaCaractere(int coluna, const QString &t) const
{
    if (coluna < 0 || coluna >= colunas_.size())
        return false;
    const TipoColuna tipo = colunas_[coluna].tipo;
    // Only number and amount columns refuse characters, through teclaRecusada.
    return (tipo == TipoColuna::Numero || tipo == TipoColuna::Valor) && teclaRecusada(t);
}

void JanelaAnexo::recarregar()
{
    // The current line is kept, so the cursor can return to it after the grids are refilled.
    const int antes = linhaAtual();
    const QVector<Linha> ls = lerLinhas();
    // The grids are refilled with synchronisation on, so the cell-change handler ignores the moves
    // in between.
    sincronizando_ = true;
    identidades_.clear();
    for (GradeAnexo *g : grades_) {
        g->clearContents();
        g->setRowCount(int(ls.size()));
    }
    for (int r = 0; r < ls.size(); ++r) {
        identidades_ << ls[r].identidade;
        for (int c = 0; c < colunas_.size(); ++c)
            definirTexto(r, c, ls[r].celulas.value(c));
    }
    sincronizando_ = false;
    // Reloading ends typing mode, which drops a new line that was never saved.
    linhaEdicao_ = -1;
    nova_ = false;
    // the cursor stays on its line (the first one after opening): "&Excluir" acts on it
    posicionar(std::clamp(antes, 0, int(ls.size()) - 1));
    atualizarBotoes();
}

void JanelaAnexo::posicionar(int linha)
{
    if (linha < 0)
        return;
    // Every grid gets the same line with ClearAndSelect, each keeping its own column.
    sincronizando_ = true;
    for (GradeAnexo *g : grades_)
        g->setCurrentCell(linha, std::max(0, g->currentColumn()), QItemSelectionModel::ClearAndSelect);
    sincronizando_ = false;
}

void JanelaAnexo::atualizarBotoes()
{
    // Salvar and Cancelar are enabled only while typing, Novo and Excluir only outside it.
    const bool e = emDigitacao();
    botoes_[QStringLiteral("btnSalvar")]->setEnabled(e);
    botoes_[QStringLiteral("btnCancelar")]->setEnabled(e);
    botoes_[QStringLiteral("btnNovo")]->setEnabled(!e);
    botoes_[QStringLiteral("btnExcluir")]->setEnabled(!e);
}

void JanelaAnexo::iniciarEdicao(int linha, bool nova)
{
    linhaEdicao_ = linha;
    nova_ = nova;
    atualizarBotoes();
}

void JanelaAnexo::entrarNaGrade()
{
    if (emDigitacao() || sincronizando_)
        return;
    // With no lines, entering a window that has several grids starts a new line; a window with one
    // grid waits for Novo.
    if (linhas() == 0) {
        if (grades_.size() > 1)
            btnNovoClick();
        return;
    }
    // Typing starts on the current line or, if there is none, on the first.
    const int r = std::max(0, linhaAtual());
    posicionar(r);
    iniciarEdicao(r, false);
}

void JanelaAnexo::entrarNaLinha(int linha)
{
    if (emDigitacao() || sincronizando_ || linha < 0 || linha >= linhas())
        return;
    posicionar(linha);
    iniciarEdicao(linha, false);
}

void JanelaAnexo::selecionarLinhaInteira(int linha)
{
    // a line being typed is left only through "&Salvar" or "&Cancelar"
    if (emDigitacao() || sincronizando_ || linha < 0 || linha >= linhas())
        return;
    posicionar(linha);
    for (GradeAnexo *g : grades_) {
        // Selects every cell of the line in each grid, since the grids' own mode selects single
        // cells.
        const QItemSelection linhaToda(g->model()->index(linha, 0), g->model()->index(linha, g->columnCount() - 1));
        g->selectionModel()->select(linhaToda, QItemSelectionModel::ClearAndSelect);
    }
    atualizarBotoes();
}

void JanelaAnexo::posicionarNaInscricao(const QString &inscricao)
{
    if (inscricao.trimmed().isEmpty())
        return;
    for (int c = 0; c < colunas_.size(); ++c) {
        // Only a column titled "Inscrição Estadual" is searched; the first line whose trimmed text
        // matches is selected.
        if (colunas_[c].titulo != u"Inscrição Estadual")
            continue;
        for (int r = 0; r < linhas(); ++r)
            if (texto(r, c).trimmed() == inscricao.trimmed()) {
                selecionarLinhaInteira(r);
                return;
            }
    }
}

void JanelaAnexo::btnNovoClick()
{
    if (emDigitacao())
        return;
    // The new line is appended at the end of every grid with empty cells and an invalid identity,
    // so salvar treats it as new.
    const int r = linhas();
    sincronizando_ = true;
    for (GradeAnexo *g : grades_)
        g->setRowCount(r + 1);
    for (int c = 0; c < colunas_.size(); ++c)
        definirTexto(r, c, QString());
    identidades_ << QVariant();
    sincronizando_ = false;
    iniciarEdicao(r, true);
    // preencherNova can fill defaults before the cursor goes to colunaInicialNova.
    preencherNova(r);
    irPara(r, colunaInicialNova());
}

void JanelaAnexo::mover(int passo)
{
    const int c = colunaAtual();
    // While typing, moves stay on the line being typed.
    const int r = emDigitacao() ? linhaEdicao_ : linhaAtual();
    // a cell still open is written before moving
    for (GradeAnexo *g : grades_)
        g->fecharEditor(true);
    if (passo > 0) {
        // Past the last column, focus goes to Salvar when it is enabled, else to Novo. Example: in
        // Annex III, Tab on column 2 leaves the grid.
        if (c + 1 >= colunas_.size()) {
            QPushButton *b = botoes_[QStringLiteral("btnSalvar")]->isEnabled() ? botoes_[QStringLiteral("btnSalvar")]
                                                                               : botoes_[QStringLiteral("btnNovo")];
            focarBotao(b);
            return;
        }
        irPara(r, c + 1);
    } else {
        // Backward moves stop at the first column of the current grid, so Shift+Tab does not go
        // back into the grid on its left.
        const auto [g, lc] = local(c);
        if (lc > 0)
            irPara(r, c - 1);
        Q_UNUSED(g);
    }
}

void JanelaAnexo::btbtnSalvarClick()
{
    if (!emDigitacao())
        return;
    // close an open cell editor so its text reaches the line
    for (GradeAnexo *g : grades_)
        g->fecharEditor(true);
    const int r = linhaEdicao_;
    // An amount that cannot be read is reported, and the cursor is sent to it, before anything is
    // saved.
    if (recusarValorIlegivel(r))
        return;
    std::optional<int> falha;
    try {
        // salvar returns the column to fix when it refuses the line, or nothing when the line was
        // written.
        falha = salvar(r, identidades_.value(r), nova_);
    } catch (const std::exception &x) {
        // the line stays on screen; nothing of it was written
        interacao().erro(QStringLiteral("Atenção"), textoDaExcecao(x));
        // An exception counts as a refusal on column 0.
        falha = 0;
    }
    if (falha) {
        irPara(r, *falha);
        return;
    }
    // Only after a successful save are the grids reloaded from storage and the totals recomputed.
    recarregar();
    mostrarTotais();
    focarBotao(botoes_[QStringLiteral("btnNovo")]);
}

bool JanelaAnexo::recusarValorIlegivel(int linha)
{
    for (int c = 0; c < colunas_.size(); ++c) {
        const QString t = texto(linha, c);
        // Empty amount cells pass; only a non-empty cell that lerValorDigitado cannot read stops
        // the save.
        if (colunas_[c].tipo != TipoColuna::Valor || t.trimmed().isEmpty() || lerValorDigitado(t))
            continue;
        interacao().aviso(QStringLiteral("Atenção"), mensagemValorIlegivel(colunas_[c].titulo, t));
        irPara(linha, c);
        return true;
    }
    return false;
}

void JanelaAnexo::btnCancelarClick()
{
    for (GradeAnexo *g : grades_)
        g->fecharEditor(false);
    recarregar();
    botoes_[QStringLiteral("btnNovo")]->setEnabled(true);
    focarBotao(botoes_[QStringLiteral("btnNovo")]);
}

void JanelaAnexo::btBtnExcluirClick()
{
    const int r = linhaAtual();
    const bool haLinha = linhas() > 0;
    try {
        // A new line still being typed has no stored identity, so an invalid QVariant goes to
        // excluir; excluir is also told whether the window has any line.
        excluir(r >= 0 && !(emDigitacao() && nova_ && r == linhaEdicao_) ? identidades_.value(r) : QVariant(), haLinha);
    } catch (const std::exception &x) {
        interacao().erro(QStringLiteral("Atenção"), textoDaExcecao(x));
    }
    // Reloads even after an error, so the screen shows what is in storage.
    recarregar();
    mostrarTotais();
}

// ------------------------------------------------------------------ Annexes I and II

TfrmKemAnxI1::TfrmKemAnxI1(DeclaracaoAtual &atual, int anexo, QWidget *pai)
    : JanelaAnexo(atual, anexo == 1 ? QStringLiteral("Anexo I") : QStringLiteral("Anexo II"),
                  anexo == 1 ? QStringLiteral(" Detalhamento das Devoluções de Vendas de Mercadorias ")
                             : QStringLiteral(" Detalhamento do ICMS de Ressarcimentos "),
                  pai),
      anexo_(anexo)
{
    setObjectName(anexo == 1 ? QStringLiteral("frmKemAnxI1") : QStringLiteral("frmKemAnxI2"));
    // A single grid ({0}) holds all five columns, with one total.
    montar({{QStringLiteral("Nota Fiscal"), TipoColuna::Numero, 13, 120},
            {QStringLiteral("Série"), TipoColuna::Texto, 3, 60},
            {QStringLiteral("Inscrição Estadual"), TipoColuna::Texto, 14, 150},
            {QStringLiteral("Data de Emissão"), TipoColuna::Data, 10, 120},
            {anexo == 1 ? QStringLiteral("Valor ICMS-ST de Devolução") : QStringLiteral("Valor ICMS-ST Ressarcimento"),
             TipoColuna::Valor, 15, 190}},
           {0}, {QStringLiteral("Total:")});
}

QVector<JanelaAnexo::Linha> TfrmKemAnxI1::lerLinhas()
{
    QVector<Linha> r;
    for (const LinhaAnexo12 &l : atual_.dm().anxSelect(anexo_, atual_.chave())) {
        // The identity keeps the number, inscription and issue date as read, so a later save or
        // deletion finds the stored line even after those cells change.
        ChaveLinhaAnexo12 id{l.numero, l.cgcte, l.dataEmissao};
        r.push_back({QVariant::fromValue(QStringList{id.numero, id.inscricao, id.dataEmissao}),
                     {l.numero, l.serie, l.cgcte, textoParaDataExibida(l.dataEmissao), l.valor.formatado()}});
    }
    return r;
}

void TfrmKemAnxI1::celulaDigitada(int linha, int coluna)
{
    // Only the invoice number column is normalised after typing.
    if (coluna == 0)
        definirTexto(linha, 0, normalizarNumeroNota(texto(linha, 0)));
}

void TfrmKemAnxI1::cursorEntrou(int linha, int coluna)
{
    // the issue date of a new line is checked when the cursor reaches the value
    if (coluna != 4 || !emDigitacao() || !nova_ || linha != linhaEdicao_)
        return;
    const QString digitada = dataDaCelula(texto(linha, 3));
    if (digitada.isEmpty())
        return;
    // The typed date is converted to its stored form, validated, and shown back in display form
    // whether valid or not.
    QString t = dataDigitadaParaTexto(digitada);
    const bool valida = ValidaData(t);
    definirTexto(linha, 3, textoParaDataExibida(t));
    if (!valida) {
        interacao().mensagem(QStringLiteral("KEM-ST"),
                             anexo_ == 1 ? QStringLiteral("Data incorreta. Verifique e tente novamente.")
                                         : QStringLiteral(" Data incorreta. Verifique e tente novamente. "),
                             Icone::Nenhum);
        // Queued, so the cursor returns to the date only after the current cell change has
        // finished.
        QMetaObject::invokeMethod(this, [this, linha] { irPara(linha, 3); }, Qt::QueuedConnection);
    }
}

std::optional<int> TfrmKemAnxI1::salvar(int linha, const QVariant &identidade, bool nova)
{
    EntradaAnexo12 e{texto(linha, 0).trimmed(), texto(linha, 1).trimmed(), texto(linha, 2).trimmed(),
                     dataDaCelula(texto(linha, 3)), valorDaCelula(texto(linha, 4))};
    std::optional<ChaveLinhaAnexo12> antiga;
    if (!nova && identidade.isValid()) {
        const QStringList id = identidade.toStringList();
        // The old key of an edited line; new lines send none.
        antiga = ChaveLinhaAnexo12{id.value(0), id.value(1), id.value(2)};
    }
    try {
        if (auto f = SalvarLinhaAnexo12(atual_, interacao(), anexo_, e, antiga)) {
            f->mostrar(interacao());
            // The refused field maps to its column: number 0, series 1, inscription 2, date 3, and
            // anything else the value in column 4.
            return int(f->campo == CampoAnexo12::Numero      ? 0
                       : f->campo == CampoAnexo12::Serie     ? 1
                       : f->campo == CampoAnexo12::Inscricao ? 2
                       : f->campo == CampoAnexo12::Data      ? 3
                                                             : 4);
        }
    } catch (const banco::ErroBanco &x) {
        interacao().erro(QStringLiteral("Erro"), x.texto());
        // A database error is shown and leaves the cursor on column 0.
        return 0;
    }
    return std::nullopt;
}

void TfrmKemAnxI1::excluir(const QVariant &identidade, bool haLinha)
{
    // With no line there is nothing to delete; an invalid identity is passed on as an empty key.
    if (!haLinha)
        return;
    std::optional<ChaveLinhaAnexo12> l;
    if (identidade.isValid()) {
        const QStringList id = identidade.toStringList();
        l = ChaveLinhaAnexo12{id.value(0), id.value(1), id.value(2)};
    }
    ExcluirLinhaAnexo12(atual_, interacao(), anexo_, l);
}

void TfrmKemAnxI1::mostrarTotais() { total(0)->setText(atual_.dm().anxSoma(anexo_, atual_.chave()).formatado()); }

// ------------------------------------------------------------------ Annex III

TfrmKemAnxI3::TfrmKemAnxI3(DeclaracaoAtual &atual, QWidget *pai)
    : JanelaAnexo(atual, QStringLiteral("Anexo III"),
                  QStringLiteral(" Informações sobre as Transferências Efetuadas para a UF Favorecida "), pai)
{
    setObjectName(QStringLiteral("frmKemAnxI3"));
    // Three columns in one grid. The second total label is empty and shows the second sum of
    // SomarAnexo3.
    montar({{QStringLiteral("Inscrição Estadual"), TipoColuna::Texto, 14, 170},
            {QStringLiteral("Base de Cálculo"), TipoColuna::Valor, 15, 170},
            {QStringLiteral("Valor ICMS Destacado"), TipoColuna::Valor, 15, 170}},
           {0}, {QStringLiteral("Total:"), QString()});
}

QVector<JanelaAnexo::Linha> TfrmKemAnxI3::lerLinhas()
{
    QVector<Linha> r;
    for (const LinhaAnexo3 &l : atual_.dm().anx3Select(atual_.chave()))
        r.push_back({l.destCgcte, {l.destCgcte, l.valBaseCalculo.formatado(), l.valorIcms.formatado()}});
    return r;
}

std::optional<int> TfrmKemAnxI3::salvar(int linha, const QVariant &identidade, bool nova)
{
    EntradaAnexo3 e{texto(linha, 0).trimmed(), valorDaCelula(texto(linha, 1)), valorDaCelula(texto(linha, 2))};
    std::optional<QString> antiga;
    if (!nova && identidade.isValid())
        antiga = identidade.toString();
    try {
        if (auto f = SalvarLinhaAnexo3(atual_, e, antiga)) {
            f->mostrar(interacao());
            return int(f->campo == CampoAnexo3::Inscricao ? 0 : f->campo == CampoAnexo3::Base ? 1 : 2);
        }
    } catch (const banco::ErroBanco &x) {
        interacao().erro(QStringLiteral("Erro"), x.texto());
        return 0;
    }
    return std::nullopt;
}

void TfrmKemAnxI3::excluir(const QVariant &identidade, bool haLinha)
{
    if (!haLinha)
        return;
    ExcluirLinhaAnexo3(atual_, interacao(), identidade.isValid() ? std::optional<QString>(identidade.toString()) : std::nullopt);
}

void TfrmKemAnxI3::mostrarTotais()
{
    const auto t = SomarAnexo3(atual_.dm(), atual_.chave());
    total(0)->setText(t.first);
    total(1)->setText(t.second);
}

// ------------------------------------------------------------------ EC 87/15

TfrmKemAnxEC87::TfrmKemAnxEC87(DeclaracaoAtual &atual, QWidget *pai)
    : JanelaAnexo(atual, QStringLiteral("Anexo EC 87/15"), QStringLiteral(" Informações sobre a Emenda Constitucional 87/15 "),
                  pai),
      editor_(qobject_cast<TfrmKemKemI3 *>(pai))
{
    setObjectName(QStringLiteral("frmKemAnxEC87"));
    // Two grids: the ICMS date and value in columns 0-1, the FCP date and value in 2-3, each with
    // its own total.
    montar({{QStringLiteral("Data Venc. ICMS Devido"), TipoColuna::Data, 10, 150},
            {QStringLiteral("Valor do ICMS"), TipoColuna::Valor, 15, 150},
            {QStringLiteral("Data Vencimento FCP"), TipoColuna::Data, 10, 150},
            {QStringLiteral("Valor do ICMS FCP"), TipoColuna::Valor, 15, 150}},
           {0, 2}, {QStringLiteral("Total do ICMS:"), QStringLiteral("Total do ICMS FCP:")});
}

QVector<JanelaAnexo::Linha> TfrmKemAnxEC87::lerLinhas()
{
    QVector<Linha> r;
    // Lines without a stored id get an invalid identity; an empty FCP due date stays empty instead
    // of being formatted.
    for (const LinhaAnexoEC87 &l : atual_.dm().anxEC87Select(atual_.chave()))
        r.push_back({l.id ? QVariant(*l.id) : QVariant(),
                     {textoParaDataExibida(l.dtVencIcms), l.valIcmsPartilha.formatado(),
                      l.dtVencAmpara.trimmed().isEmpty() ? QString() : textoParaDataExibida(l.dtVencAmpara),
                      l.valIcmsAmpara.formatado()}});
    return r;
}

// For the state code CodigoUFQX a new line starts at the ICMS value instead of its date.
int TfrmKemAnxEC87::colunaInicialNova() const { return atual_.chave().guf == CodigoUFQX ? 1 : 0; }

void TfrmKemAnxEC87::preencherNova(int linha)
{
    const NovaLinhaEC87 n = NovaLinhaAnexoEC87(atual_);
    // Blank default dates stay empty, so the date mask shows its blanks; a missing amount shows
    // Dinheiro()'s formatted value.
    definirTexto(linha, 0, n.linha.dataIcms.trimmed().isEmpty() ? QString() : n.linha.dataIcms);
    definirTexto(linha, 1, n.linha.valorIcms.value_or(Dinheiro()).formatado());
    definirTexto(linha, 2, n.linha.dataFcp.trimmed().isEmpty() ? QString() : n.linha.dataFcp);
    definirTexto(linha, 3, n.linha.valorFcp.value_or(Dinheiro()).formatado());
}

std::optional<int> TfrmKemAnxEC87::salvar(int linha, const QVariant &identidade, bool nova)
{
    EntradaEC87 e;
    if (!nova && identidade.isValid())
        e.id = identidade.toLongLong();
    e.dataIcms = dataDaCelula(texto(linha, 0));
    e.valorIcms = valorDaCelula(texto(linha, 1));
    e.dataFcp = dataDaCelula(texto(linha, 2));
    e.valorFcp = valorDaCelula(texto(linha, 3));
    // SalvarLinhaAnexoEC87 fills datas. After a successful save they go to the declaration editor
    // when the parent is one; otherwise editor_ is null.
    DatasEditorEC87 datas;
    try {
        if (auto f = SalvarLinhaAnexoEC87(atual_, interacao(), e, &datas)) {
            f->mostrar(interacao());
            return int(f->campo == CampoEC87::DataIcms    ? 0
                       : f->campo == CampoEC87::ValorIcms ? 1
                       : f->campo == CampoEC87::DataFcp   ? 2
                                                          : 3);
        }
    } catch (const banco::ErroBanco &x) {
        interacao().erro(QStringLiteral("Erro"), x.texto());
        return 0;
    }
    if (editor_)
        editor_->definirDatasEC87(datas.icms, datas.fcp);
    return std::nullopt;
}

void TfrmKemAnxEC87::excluir(const QVariant &identidade, bool haLinha)
{
    // Tells mostrarTotais, which btBtnExcluirClick calls next, to update the editor's dates from
    // the current line.
    datasDaLinhaAtual_ = true;
    // With no line nothing is deleted, and only somarAnexoEC87 is called on the declaration.
    if (haLinha)
        ExcluirLinhaAnexoEC87(atual_, interacao(), identidade.isValid() ? std::optional<qint64>(identidade.toLongLong())
                                                                        : std::nullopt);
    else
        atual_.somarAnexoEC87();
}

void TfrmKemAnxEC87::mostrarTotais()
{
    const TotaisEC87 t = SomarAnexoEC87(atual_.dm(), atual_.chave());
    total(0)->setText(t.icms.formatado());
    total(1)->setText(t.fcp.formatado());
    if (!editor_ || !datasDaLinhaAtual_)
        return;
    // The flag is cleared first, so later refreshes of the totals leave the editor's dates alone.
    datasDaLinhaAtual_ = false;
    // after a deletion the editor's date boxes follow the current line
    const auto ls = atual_.dm().anxEC87Select(atual_.chave());
    const int r = std::clamp(linhaAtual(), 0, int(ls.size()) - 1);
    // With no lines left, the editor's dates are emptied.
    if (ls.isEmpty())
        editor_->definirDatasEC87(QString(), QString());
    else
        editor_->definirDatasEC87(textoParaDataExibida(ls[r].dtVencIcms),
                                  ls[r].dtVencAmpara.trimmed().isEmpty() ? QString() : textoParaDataExibida(ls[r].dtVencAmpara));
}

} // namespace kemst
