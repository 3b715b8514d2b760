#pragma once
// TfrmKemKemI2: choosing the favoured state, the registration and the period of a new
// declaration; "&OK" creates it (committed) and hands over to the editor.
#include "declaration/declaracao_atual.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QPushButton;

namespace kemst {

class TDMKEMST;

class TfrmKemKemI2 : public QDialog {
    Q_OBJECT
public:
    TfrmKemKemI2(TDMKEMST &dm, QWidget *pai = nullptr);

    QComboBox *uf() const { return uf_; }
    QComboBox *inscricao() const { return ie_; }
    QComboBox *mes() const { return mes_; }
    QComboBox *ano() const { return ano_; }
    // Choosing a state fills the registrations.
    void escolherUF(int indice);
    void btnOKClick();
    // The declaration created by "&OK" (loaded, in edit state).
    DeclaracaoAtual *criada() const { return criada_ ? atual_.get() : nullptr; }
    std::unique_ptr<DeclaracaoAtual> tomarDeclaracao() { return std::move(atual_); }

private:
    TDMKEMST &dm_;
    std::unique_ptr<DeclaracaoAtual> atual_;
    bool criada_ = false;
    QComboBox *uf_, *ie_, *mes_, *ano_;
};

// Opens the dialog and, when a declaration was created, the editor on it.
void NovaDeclaracao(TDMKEMST &dm, QWidget *pai);
// Opens the editor on an existing declaration (the list's "&Abrir").
// codigo > 0: the editor starts where that finding points (adicional: its complement).
void AbrirDeclaracao(TDMKEMST &dm, const ChaveDeclaracao &chave, QWidget *pai, int codigo = 0,
                     const QString &adicional = QString());
// A double click on a finding of the findings viewer: the editor of its declaration, over
// the viewer, where the finding points.
void abrirAchadoNaDeclaracao(const ChaveDeclaracao &chave, int codigo, const QString &adicional);

} // namespace kemst
