#pragma once
// TfrmVErrosC1: the findings of one or more declarations as a tree (declaration heading,
// group, finding), with the note about the transmission file and the print commands.
// A double click on a finding opens its declaration where the finding points.
#include "storage/registros.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kemst {

class TDMKEMST;

class TfrmVErrosC1 : public QDialog {
    Q_OBJECT
public:
    // The window in use, created when there is none (one at a time).
    static TfrmVErrosC1 *obter(TDMKEMST &dm, QWidget *pai = nullptr);
    static TfrmVErrosC1 *existente();
    // A double click on a finding of a declaration: opens it where the finding points
    // (set by the declaration list, which the viewer's folder cannot name; nothing
    // happens without it).
    static std::function<void(const ChaveDeclaracao &chave, int codigo, const QString &adicional)> &aoAbrirAchado();

    void IncluiCabecalho(const QString &texto);
    void IncluiGrupo(const QString &texto, int icone);
    void IncluiItem(const QString &texto);
    // The stored findings of one declaration, into the tree and the inconsistency store.
    void CarregaInconsistencias(const QString &guf, const QString &gcgcte, const QString &gano, const QString &gmes);
    // File-content mode: the tree takes the note's place.
    void definirModoArquivo(bool modo);
    bool modoArquivo() const { return modoArquivo_; }

    QTreeWidget *arvore() const { return arvore_; }
    QPushButton *botaoOcultar() const { return ocultar_; }
    void alternarExpansao();

    // Icons of the nodes: 0 group, 1 finding, 2 declaration heading.
    // 0 group, 1 finding, 2 heading, 3 valid declaration, 4 not yet validated.
    static QIcon icone(int k);
    // The icon of a line under a heading: a finding, or the line saying it is valid or not validated.
    static int iconeDoItem(const QString &texto);
    // Lines shown whole (horizontal scroll, no ellipsis).
    static void prepararArvore(QTreeWidget *arvore);

protected:
    void showEvent(QShowEvent *ev) override;
    void closeEvent(QCloseEvent *ev) override;
    void done(int r) override;

private:
    TfrmVErrosC1(TDMKEMST &dm, QWidget *pai);
    ~TfrmVErrosC1() override;
    void encerrar();
    void abrirAchado(QTreeWidgetItem *item);

    TDMKEMST &dm_;
    QTreeWidget *arvore_;
    QWidget *nota_;
    QPushButton *ocultar_;
    QTreeWidgetItem *cabecalho_ = nullptr;
    QTreeWidgetItem *grupo_ = nullptr;
    bool modoArquivo_ = false;
    bool encerrado_ = false;
};

} // namespace kemst
