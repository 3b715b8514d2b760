#pragma once
// What the taxpayer and declarer entry windows share: the "Cadastros" dialog with its box
// of labelled fields and the button row, the new and change modes, and the save /
// save-and-new / save-and-exit / cancel lifecycle.
#include "gui/comum/caixas.h"
#include "comum/falha.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;

namespace kemst {

class TDMKEMST;

class JanelaEntrada : public QDialog {
    Q_OBJECT
public:
    ~JanelaEntrada() override;

    bool emAlteracao() const { return alteracao_; }

    // "&Salvar": writes and stays, in change mode.
    void salvar();
    // "Salvar e &Novo": writes and empties the entry for the next one.
    void salvarENovo();
    // "Sai&r ": writes and closes.
    void salvarESair();
    // "&Cancelar  ": drops what was not written and closes (asking first when something
    // was typed since the entry was filled or written).
    void cancelar();
    // Esc and the close button: as "&Cancelar  ".
    void reject() override;
    // Something on screen differs from what was loaded, emptied or last written.
    bool haAlteracoes() const;

    // Closing also tells the register's list to reload.
    void done(int r) override;

protected:
    // grupo: title of the box of fields; lista: the list told when the window closes
    // (a ListasAlteradas bit).
    JanelaEntrada(TDMKEMST &dm, const QString &grupo, int lista, QWidget *pai);

    QGroupBox *grupo() const { return grupo_; }
    // The grid of the box of fields (labels right-aligned before their fields).
    QGridLayout *grade() const { return grade_; }
    // A right-aligned label that lends its mnemonic to the field.
    QLabel *rotulo(const QString &texto, QWidget *campo) const;
    // Width of a box that shows n digits.
    int larguraCaracteres(int n) const;
    // An area code and its number side by side.
    static QHBoxLayout *par(QWidget *a, QWidget *b);
    // Puts the button row under the box of fields; the tab key goes through the fields
    // in the order given, then to the buttons.
    void montar(const QList<QWidget *> &ordem);

    // The fields that name the row (typed only in a new entry) and the field the cursor
    // takes in change mode.
    void definirChaves(const QList<QWidget *> &chaves, QWidget *primeiroEmAlteracao);
    // New mode: the key fields enabled (the subclass empties the entry and places the cursor).
    void modoNovo();
    // Change mode: the key fields disabled, the cursor in the first field after them.
    void modoAlteracao();

    // Shows a refused save and puts the cursor in its field (when that field takes it).
    template <class Campo>
    void mostrarFalha(const Falha<Campo> &falha, QWidget *campo)
    {
        falha.mostrar(interacaoJanelas());
        if (campo && campo->isEnabled())
            campo->setFocus();
    }

    // What is on screen now counts as unchanged (after filling or writing the entry).
    void marcarSemAlteracoes();

    // Checks and writes the entry; false when refused (the failure was shown).
    virtual bool gravar() = 0;
    // Empties the entry for a new row.
    virtual void novo() = 0;

    TDMKEMST &dm_;
    bool alteracao_ = false;
    bool carregando_ = false;

private:
    int lista_;
    QGroupBox *grupo_;
    QGridLayout *grade_;
    QList<QWidget *> chaves_;
    QWidget *primeiroEmAlteracao_ = nullptr;
    QStringList valoresGravados_;

    QStringList valoresNaTela() const;
};

} // namespace kemst
