/*
 * Shared cell, header and column logic for the list models; rows and texts come from the derived
 * model's rowCount, texto and titulos.
 */
#include "gui/comum/modelo_lista.h"

namespace kemst {

// A valid parent means a child of a row; the lists are flat, so such a parent has no columns.
int ModeloLista::columnCount(const QModelIndex &pai) const { return pai.isValid() ? 0 : int(titulos().size()); }

QVariant ModeloLista::data(const QModelIndex &indice, int papel) const
{
    // Out-of-range indexes give an empty value; display and tooltip both show the text from
    // texto().
    if (!indice.isValid() || indice.row() >= rowCount() || indice.column() >= columnCount())
        return {};
    if (papel == Qt::DisplayRole || papel == Qt::ToolTipRole)
        return texto(indice.row(), indice.column());
    return {};
}

QVariant ModeloLista::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < titulos().size())
        return titulos().at(secao);
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}

} // namespace kemst
