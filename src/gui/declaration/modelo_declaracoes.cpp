/*
 * Presents declaration rows as a flat Qt item model of year, month and declaration lines that can
 * be opened and closed. agrupar splits the rows into year and month groups, visiveisDe flattens
 * the groups into the lines on screen, and transitar carries the view from the old lines to the
 * new ones through removals, a layout change and insertions, so selection and focus follow each
 * line. definir replaces the whole list, and acrescentar appends the rows of a reading still under
 * way. The open groups are kept in abertos_, keyed as ano*100+mes, and reported through
 * aoMudarAbertos. conhecidas_ records every declaration seen, so that new ones can open their
 * month and year.
 */
#include "gui/declaration/modelo_declaracoes.h"

#include "storage/auxiliares.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSet>

namespace kemst {

namespace {

// Indexed by mes-1; texto reads it with value(), so a month outside 1..12 shows as an empty
// string.
const QStringList nomesMeses = {QStringLiteral("Janeiro"),  QStringLiteral("Fevereiro"), QStringLiteral("Março"),
                                QStringLiteral("Abril"),    QStringLiteral("Maio"),      QStringLiteral("Junho"),
                                QStringLiteral("Julho"),    QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
                                QStringLiteral("Outubro"),  QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};

// The values index the icon cache in marca, so there must be exactly six of them, matching its
// array size.
enum Marca { MarcaSim, MarcaNao, MarcaInconsistente, MarcaConsistente, SetaAberta, SetaFechada };

// Draws each 16x16 icon on first use and returns the cached copy afterwards; the two arrows share
// one drawing, with the triangle pointing down when open and right when closed.
QIcon marca(Marca m)
{
    static QIcon cache[6];
    if (!cache[m].isNull())
        return cache[m];
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (m) {
    case MarcaSim:
        g.setPen(QPen(QColor(0x2E, 0x7D, 0x32), 2.4));
        g.drawLine(3, 8, 7, 12);
        g.drawLine(7, 12, 13, 4);
        break;
    case MarcaNao:
        g.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 2));
        g.drawLine(4, 4, 12, 12);
        g.drawLine(12, 4, 4, 12);
        break;
    case MarcaInconsistente:
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0xC6, 0x28, 0x28));
        g.drawEllipse(1, 1, 14, 14);
        g.setPen(QPen(Qt::white, 2));
        g.drawLine(8, 4, 8, 9);
        g.drawPoint(8, 12);
        break;
    case MarcaConsistente:
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x2E, 0x7D, 0x32));
        g.drawEllipse(1, 1, 14, 14);
        g.setPen(QPen(Qt::white, 2));
        g.drawLine(4, 8, 7, 11);
        g.drawLine(7, 11, 12, 5);
        break;
    case SetaAberta:
    case SetaFechada: {
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x44, 0x44, 0x44));
        const QPolygonF t = m == SetaAberta ? QPolygonF({QPointF(3, 5), QPointF(13, 5), QPointF(8, 11)})
                                            : QPolygonF({QPointF(5, 3), QPointF(11, 8), QPointF(5, 13)});
        g.drawPolygon(t);
        break;
    }
    }
    cache[m] = QIcon(p);
    return cache[m];
}

// Pads to two digits, e.g. 3 becomes "03" and 11 stays "11".
QString doisDigitos(int v) { return QString::number(v).rightJustified(2, u'0'); }

} // namespace

// Appends to grupos a year group (mes 0, pai -1) and month groups (pai = index of their year) for
// the rows from inicio on, each covering the rows primeira..fim-1.
void ModeloDeclaracoes::agrupar(const QVector<TDMKEMST::LinhaGrade> &linhas, int inicio, QVector<Grupo> &grupos) const
{
    // groups expanded before stay expanded
    const QSet<qint64> &abertos = abertos_;
    int ano = -1, mes = -1, grupoAno = -1, grupoMes = -1;
    // Scans back for the last year group and the last month group of an earlier call, so appended
    // rows of the same year and month extend those groups instead of starting new ones; with an
    // empty grupos both stay -1.
    for (int g = int(grupos.size()) - 1; g >= 0 && (grupoAno < 0 || grupoMes < 0); --g) {
        if (grupos[g].mes == 0 && grupoAno < 0) {
            grupoAno = g;
            ano = grupos[g].ano;
        } else if (grupos[g].mes != 0 && grupoMes < 0) {
            grupoMes = g;
            mes = grupos[g].mes;
        }
    }
    for (int k = inicio; k < linhas.size(); ++k) {
        const ChaveDeclaracao &c = linhas[k].chave;
        // Only a change from the previous row opens a group, so a year that comes back after
        // another year starts a second group of its own.
        if (c.gano != ano) {
            if (grupoMes >= 0)
                grupos[grupoMes].fim = k;
            if (grupoAno >= 0)
                grupos[grupoAno].fim = k;
            // The year's expanded state comes from abertos_ under ano*100, e.g. 2024 is looked up
            // as 202400.
            grupos.push_back({c.gano, 0, k, k, -1, abertos.contains(qint64(c.gano) * 100)});
            grupoAno = int(grupos.size()) - 1;
            ano = c.gano;
            // Resetting mes forces a month group for the first row of each year, even when its
            // month number equals the last one seen.
            mes = -1;
            grupoMes = -1;
        }
        if (c.gmes != mes) {
            if (grupoMes >= 0)
                grupos[grupoMes].fim = k;
            // Looked up as ano*100+mes, e.g. March 2024 is 202403.
            grupos.push_back({c.gano, c.gmes, k, k, grupoAno, abertos.contains(qint64(c.gano) * 100 + c.gmes)});
            grupoMes = int(grupos.size()) - 1;
            mes = c.gmes;
        }
    }
    // Closes the groups still open at the end of the rows.
    if (grupoMes >= 0)
        grupos[grupoMes].fim = int(linhas.size());
    if (grupoAno >= 0)
        grupos[grupoAno].fim = int(linhas.size());
}

// Replaces every row: regroups from scratch, with the open state taken from abertos_, then
// animates the change through transitar.
void ModeloDeclaracoes::definir(QVector<TDMKEMST::LinhaGrade> linhas, bool maisPorVir)
{
    QVector<Grupo> grupos;
    agrupar(linhas, 0, grupos);
    // declarations that were not there before open their month and year (each
    // declaration is in one month; its identity is looked up once)
    if (conhecidas_.isEmpty())
        conhecidas_.reserve(linhas.size());
    for (Grupo &g : grupos) {
        if (g.mes == 0)
            continue;
        for (int k = g.primeira; k < g.fim; ++k) {
            const qsizetype antes = conhecidas_.size();
            conhecidas_.insert(identidade({Declaracao, k}, linhas, grupos));
            // carregado_ is still false during the first reading, so that reading only fills
            // conhecidas_; a later one opens the month and its year for every declaration that is
            // not yet in the set.
            if (carregado_ && conhecidas_.size() != antes) {
                g.expandido = true;
                grupos[g.pai].expandido = true;
            }
        }
    }
    // Only the last part of a reading marks the list as loaded.
    if (!maisPorVir)
        carregado_ = true;
    transitar(std::move(linhas), std::move(grupos));
}

// Adds the next rows of a reading. When the lines already shown stay in place, it only inserts
// rows at the end; otherwise it falls back to a full transitar.
void ModeloDeclaracoes::acrescentar(QVector<TDMKEMST::LinhaGrade> linhas, bool maisPorVir)
{
    if (!linhas.isEmpty()) {
        const int inicio = int(decl_.size());
        // Moving avoids copying every row; decl_ is empty until it is set again below.
        QVector<TDMKEMST::LinhaGrade> todas = std::move(decl_);
        decl_.clear();
        todas.append(std::move(linhas));
        QVector<Grupo> grupos = grupos_;
        // Grouping on a copy of grupos_ from inicio continues the last year and month, and the old
        // groups keep their indices.
        agrupar(todas, inicio, grupos);
        // New declarations are recorded here but open no group.
        for (int k = inicio; k < todas.size(); ++k)
            conhecidas_.insert(identidade({Declaracao, k}, todas, grupos));
        QVector<Visivel> novos = visiveisDe(grupos);
        // the rows come in the order of the list: what they add is shown after the lines
        // already there, which keep their rows
        bool continua = novos.size() >= visiveis_.size();
        // The old lines must be an exact prefix of the new ones, compared by type and index.
        for (int k = 0; continua && k < visiveis_.size(); ++k)
            continua = novos[k].tipo == visiveis_[k].tipo && novos[k].indice == visiveis_[k].indice;
        if (!continua) {
            decl_ = todas; // (transitar compares the lines shown with the rows they came from)
            transitar(std::move(todas), std::move(grupos));
        } else {
            decl_ = std::move(todas);
            grupos_ = std::move(grupos);
            // Rows that land only in closed groups add no visible lines, and then nothing is
            // inserted.
            if (novos.size() > visiveis_.size()) {
                beginInsertRows({}, int(visiveis_.size()), int(novos.size()) - 1);
                visiveis_ = std::move(novos);
                endInsertRows();
            }
        }
    }
    if (!maisPorVir)
        carregado_ = true;
}

// A year line is always shown, a month line only under an open year, and declarations only under
// an open month of an open year; e.g. with 2024 open and March closed this gives 2024, then March,
// with no declarations.
QVector<ModeloDeclaracoes::Visivel> ModeloDeclaracoes::visiveisDe(const QVector<Grupo> &grupos)
{
    QVector<Visivel> r;
    bool anoAberto = false;
    for (int g = 0; g < grupos.size(); ++g) {
        const Grupo &x = grupos[g];
        if (x.mes == 0) {
            r.push_back({Ano, g});
            anoAberto = x.expandido;
            continue;
        }
        if (!anoAberto)
            continue;
        r.push_back({Mes, g});
        if (x.expandido)
            for (int d = x.primeira; d < x.fim; ++d)
                r.push_back({Declaracao, d});
    }
    return r;
}

// Matches a line across rebuilds whatever its index: a group is {ano*100+mes, -1, empty}, e.g.
// year 2024 is {202400} and March is {202403}, while a declaration adds its UF and inscription to
// its month's key.
ModeloDeclaracoes::Identidade ModeloDeclaracoes::identidade(const Visivel &v, const QVector<TDMKEMST::LinhaGrade> &decl,
                                                            const QVector<Grupo> &grupos)
{
    if (v.tipo != Declaracao)
        return {grupos[v.indice].ano * 100 + grupos[v.indice].mes, -1, {}};
    const ChaveDeclaracao &c = decl[v.indice].chave;
    return {c.gano * 100 + c.gmes, c.guf, c.gcgcte};
}

// Moves the model from its current lines to the lines of decl and grupos in three steps, so a view
// keeps each line's selection, focus and scroll.
void ModeloDeclaracoes::transitar(QVector<TDMKEMST::LinhaGrade> decl, QVector<Grupo> grupos)
{
    // Only groups present in grupos are updated, so a month hidden by a filter keeps its
    // remembered state.
    const QSet<qint64> antes = abertos_;
    for (const Grupo &g : grupos) {
        if (g.expandido)
            abertos_.insert(qint64(g.ano) * 100 + g.mes);
        else
            abertos_.remove(qint64(g.ano) * 100 + g.mes);
    }
    if (abertos_ != antes && aoMudarAbertos)
        aoMudarAbertos();
    const QVector<Visivel> novos = visiveisDe(grupos);
    QVector<Identidade> idsNovos;
    idsNovos.reserve(novos.size());
    QSet<Identidade> ficam;
    ficam.reserve(novos.size());
    for (const Visivel &v : novos) {
        idsNovos << identidade(v, decl, grupos);
        ficam.insert(idsNovos.back());
    }
    QVector<Identidade> idsAtuais;
    idsAtuais.reserve(visiveis_.size());
    // The current lines index the old decl_ and grupos_, so their identities must be taken from
    // those.
    for (const Visivel &v : visiveis_)
        idsAtuais << identidade(v, decl_, grupos_);

    // 1. lines that are gone, last run first so that earlier rows keep their numbers
    for (int k = int(visiveis_.size()) - 1; k >= 0;) {
        if (ficam.contains(idsAtuais[k])) {
            --k;
            continue;
        }
        const int fim = k;
        while (k >= 0 && !ficam.contains(idsAtuais[k]))
            --k;
        const int inicio = k + 1;
        beginRemoveRows({}, inicio, fim);
        visiveis_.remove(inicio, fim - inicio + 1);
        idsAtuais.remove(inicio, fim - inicio + 1);
        endRemoveRows();
    }

    // 2. the lines that stay, in their new order, over the new rows
    const QSet<Identidade> estao(idsAtuais.cbegin(), idsAtuais.cend());
    QVector<Visivel> ordenados;
    QVector<Identidade> idsOrdenados;
    ordenados.reserve(idsAtuais.size());
    idsOrdenados.reserve(idsAtuais.size());
    // Keeps the entries of novos, whose indices point into the new decl and grupos.
    for (int k = 0; k < novos.size(); ++k)
        if (estao.contains(idsNovos[k])) {
            ordenados << novos[k];
            idsOrdenados << idsNovos[k];
        }
    const bool mudaOrdem = idsOrdenados != idsAtuais;
    if (mudaOrdem) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QHash<Identidade, int> linhaNova;
        for (int k = 0; k < idsOrdenados.size(); ++k)
            linhaNova.insert(idsOrdenados[k], k);
        // Persistent indexes, such as selection and current line, are moved to their line's new
        // row by identity; one whose line cannot be found becomes invalid.
        const QModelIndexList de = persistentIndexList();
        QModelIndexList para;
        para.reserve(de.size());
        for (const QModelIndex &i : de) {
            const int r = i.row() >= 0 && i.row() < idsAtuais.size() ? linhaNova.value(idsAtuais[i.row()], -1) : -1;
            para << (r >= 0 ? createIndex(r, i.column()) : QModelIndex());
        }
        changePersistentIndexList(de, para);
    }
    // The data is swapped only now, so that during the removals every old line still points at
    // valid rows.
    decl_ = std::move(decl);
    grupos_ = std::move(grupos);
    visiveis_ = std::move(ordenados);
    if (mudaOrdem)
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // the lines that stayed may show other flags and arrows now
    if (!visiveis_.isEmpty())
        emit dataChanged(index(0, 0), index(int(visiveis_.size()) - 1, columnCount() - 1));

    // 3. new lines, first run first: before each run the rows above are already in place
    for (int k = 0; k < novos.size();) {
        if (estao.contains(idsNovos[k])) {
            ++k;
            continue;
        }
        // Because ordenados is novos without its new lines, inserting each run at its own position
        // in novos leaves visiveis_ equal to novos after the loop.
        const int inicio = k;
        while (k < novos.size() && !estao.contains(idsNovos[k]))
            ++k;
        beginInsertRows({}, inicio, k - 1);
        // Inserts empty entries, then fills them from novos.
        visiveis_.insert(inicio, k - inicio, Visivel{});
        for (int j = inicio; j < k; ++j)
            visiveis_[j] = novos[j];
        endInsertRows();
    }
}

// Eight headings, one for each column that texto and data handle.
QStringList ModeloDeclaracoes::titulos() const
{
    return {QStringLiteral("Ano"),    QStringLiteral("Período"),    QStringLiteral("UF Fav."), QStringLiteral("Inscrição Estadual"),
            QStringLiteral("Gerada"), QStringLiteral("Retificada"), QStringLiteral("Sem Mov."), QStringLiteral("Situação")};
}

// No bounds check: linha must be a visible row.
ModeloDeclaracoes::TipoLinha ModeloDeclaracoes::tipo(int linha) const { return visiveis_[linha].tipo; }

// Returns -1 for a row out of range or a group line, and otherwise the index of the declaration in
// decl_.
int ModeloDeclaracoes::declaracao(int linha) const
{
    if (linha < 0 || linha >= visiveis_.size() || visiveis_[linha].tipo != Declaracao)
        return -1;
    return visiveis_[linha].indice;
}

// A year line has text only in column 0, a month line only in column 1, and a declaration fills
// columns 1 to 7.
QString ModeloDeclaracoes::texto(int linha, int coluna) const
{
    const Visivel &v = visiveis_[linha];
    if (v.tipo == Ano)
        return coluna == 0 ? QString::number(grupos_[v.indice].ano) : QString();
    if (v.tipo == Mes)
        return coluna == 1 ? nomesMeses.value(grupos_[v.indice].mes - 1) : QString();
    const TDMKEMST::LinhaGrade &d = decl_[v.indice];
    switch (coluna) {
    // E.g. month 3 of 2024 shows as "03/2024".
    case 1: return doisDigitos(d.chave.gmes) + u'/' + QString::number(d.chave.gano);
    case 2: return SiglaDaUF(d.chave.guf);
    case 3: return d.chave.gcgcte;
    case 4:
        // Only an 8-character value is formatted, e.g. "15032024" becomes "15/03/2024"; anything
        // else shows nothing.
        return d.dataGerada.size() == 8 ? d.dataGerada.left(2) + u'/' + d.dataGerada.mid(2, 2) + u'/' + d.dataGerada.mid(4)
                                        : QString();
    case 5: return d.retificacao == u"S" ? QStringLiteral("Sim") : QStringLiteral("Não");
    case 6: return d.semMovimento == u"S" ? QStringLiteral("Sim") : QStringLiteral("Não");
    case 7: return d.inconsistente == u"S" ? QStringLiteral("Inconsistente") : QStringLiteral("Consistente");
    default: return {};
    }
}

QVariant ModeloDeclaracoes::data(const QModelIndex &indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= visiveis_.size() || indice.column() >= columnCount())
        return {};
    const int linha = indice.row(), coluna = indice.column();
    const Visivel &v = visiveis_[linha];
    switch (papel) {
    case Qt::DisplayRole:
        // Columns 5 to 7 show icons only; the text of column 7 is still used as its tooltip.
        if (v.tipo == Declaracao && coluna >= 5)
            return {};
        return texto(linha, coluna);
    case Qt::FontRole:
        if (v.tipo != Declaracao) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::DecorationRole:
        if (v.tipo == Ano && coluna == 0)
            return marca(grupos_[v.indice].expandido ? SetaAberta : SetaFechada);
        if (v.tipo == Mes && coluna == 1)
            return marca(grupos_[v.indice].expandido ? SetaAberta : SetaFechada);
        if (v.tipo == Declaracao) {
            const TDMKEMST::LinhaGrade &d = decl_[v.indice];
            // A declaration with no generation date shows the "no" mark in place of a date.
            if (coluna == 4 && d.dataGerada.isEmpty())
                return marca(MarcaNao);
            if (coluna == 5)
                return marca(d.retificacao == u"S" ? MarcaSim : MarcaNao);
            if (coluna == 6)
                return marca(d.semMovimento == u"S" ? MarcaSim : MarcaNao);
            if (coluna == 7)
                return marca(d.inconsistente == u"S" ? MarcaInconsistente : MarcaConsistente);
        }
        return {};
    case Qt::ToolTipRole:
        if (v.tipo == Declaracao && coluna == 7)
            return texto(linha, 7);
        return {};
    case Qt::TextAlignmentRole:
        // Every column from 4 on, flags included, is centred.
        if (coluna >= 4)
            return int(Qt::AlignCenter);
        return {};
    default: return {};
    }
}

// True only for an open group line; a declaration is never expanded.
bool ModeloDeclaracoes::expandida(int linha) const
{
    const Visivel &v = visiveis_[linha];
    return v.tipo != Declaracao && grupos_[v.indice].expandido;
}

// Ignores out-of-range rows and declarations; toggles a copy of the groups so that transitar can
// compare it with the current state.
void ModeloDeclaracoes::alternar(int linha)
{
    if (linha < 0 || linha >= visiveis_.size() || visiveis_[linha].tipo == Declaracao)
        return;
    QVector<Grupo> grupos = grupos_;
    grupos[visiveis_[linha].indice].expandido = !grupos[visiveis_[linha].indice].expandido;
    transitar(decl_, std::move(grupos));
}

void ModeloDeclaracoes::expandirTudo(bool expandir)
{
    // Clearing abertos_ also forgets groups that are not in grupos_ now, while expanding opens
    // only the groups present.
    if (!expandir)
        abertos_.clear(); // also the groups a filter hides
    QVector<Grupo> grupos = grupos_;
    for (Grupo &g : grupos)
        g.expandido = expandir;
    transitar(decl_, std::move(grupos));
}

// Group 0 is always the first year and group 1 its first month, since agrupar adds a month right
// after each year, so this opens the first month of the list.
void ModeloDeclaracoes::expandirPrimeiro()
{
    if (grupos_.size() < 2)
        return;
    QVector<Grupo> grupos = grupos_;
    grupos[0].expandido = true;
    grupos[1].expandido = true;
    transitar(decl_, std::move(grupos));
}

// Finds the declaration by key and opens every group whose range holds it, i.e. its year and its
// month, then returns its visible row, or -1 when the key is not in the list.
int ModeloDeclaracoes::linhaDe(const ChaveDeclaracao &c)
{
    int d = -1;
    for (int k = 0; k < decl_.size(); ++k)
        if (decl_[k].chave == c) {
            d = k;
            break;
        }
    if (d < 0)
        return -1;
    QVector<Grupo> grupos = grupos_;
    bool mudou = false;
    for (Grupo &g : grupos)
        if (d >= g.primeira && d < g.fim && !g.expandido) {
            g.expandido = true;
            mudou = true;
        }
    if (mudou)
        transitar(decl_, std::move(grupos));
    // Searches after transitar, because opening groups moves the rows.
    for (int k = 0; k < visiveis_.size(); ++k)
        if (visiveis_[k].tipo == Declaracao && visiveis_[k].indice == d)
            return k;
    return -1;
}

} // namespace kemst
