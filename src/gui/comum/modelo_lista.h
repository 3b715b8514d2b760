#pragma once
// Table models of the record lists: each line keeps a copy of the record it shows.
#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

namespace kemst {

class ModeloLista : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The text shown in a cell, which is also what the column search compares.
    virtual QString texto(int linha, int coluna) const = 0;
    virtual QStringList titulos() const = 0;

    int columnCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
};

// A list of plain records with a text per cell and an ordering per column.
template <typename T>
class ModeloRegistros : public ModeloLista {
public:
    using FuncaoTexto = QString (*)(const T &, int);
    using FuncaoOrdem = void (*)(QVector<T> &, int, bool);

    ModeloRegistros(QStringList nomesColunas, FuncaoTexto funcaoTexto, FuncaoOrdem funcaoOrdem, QObject *pai = nullptr)
        : ModeloLista(pai), titulos_(std::move(nomesColunas)), texto_(funcaoTexto), ordem_(funcaoOrdem)
    {
    }

    void definir(QVector<T> linhas)
    {
        beginResetModel();
        linhas_ = std::move(linhas);
        endResetModel();
    }
    // The next rows of a reading, shown after those already there.
    void acrescentar(QVector<T> linhas)
    {
        if (linhas.isEmpty())
            return;
        beginInsertRows({}, int(linhas_.size()), int(linhas_.size() + linhas.size()) - 1);
        linhas_.append(std::move(linhas));
        endInsertRows();
    }
    const T &registro(int linha) const { return linhas_[linha]; }
    const QVector<T> &registros() const { return linhas_; }

    int rowCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : int(linhas_.size()); }
    QString texto(int linha, int coluna) const override { return texto_(linhas_[linha], coluna); }
    QStringList titulos() const override { return titulos_; }
    void sort(int coluna, Qt::SortOrder ordem) override
    {
        if (coluna < 0 || coluna >= titulos_.size())
            return;
        beginResetModel();
        ordem_(linhas_, coluna, ordem == Qt::DescendingOrder);
        endResetModel();
    }

private:
    QStringList titulos_;
    FuncaoTexto texto_;
    FuncaoOrdem ordem_;
    QVector<T> linhas_;
};

} // namespace kemst
