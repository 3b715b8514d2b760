#pragma once
// TfrmKemDecI2: the declarer entry window ("Cadastros"), new and change modes.
#include "registers/cadastro_declarante.h"
#include "gui/registers/entrada_cadastro.h"

class QLineEdit;

namespace kemst {

class TfrmKemDecI2 : public JanelaEntrada {
    Q_OBJECT
public:
    explicit TfrmKemDecI2(TDMKEMST &dm, QWidget *pai = nullptr);

    // A new empty entry with the cursor in "CPF:".
    void NovoDeclarante();
    // Loads a declarer for change (CPF disabled); false when it does not exist.
    bool abrirParaAlteracao(qint64 cpf);
    // Checks and writes; a failure is shown and the cursor goes to its field.
    bool SalvarDeclarante();

    EntradaDeclarante entrada() const;
    QWidget *campo(CampoDeclarante c) const;

protected:
    bool gravar() override { return SalvarDeclarante(); }
    void novo() override { NovoDeclarante(); }

private:
    void preencher(const EntradaDeclarante &e);
    void verificarTroca(const QString &cpf);

    QLineEdit *cpf_;
    QLineEdit *nome_;
    QLineEdit *cargo_;
    QLineEdit *dddFone_;
    QLineEdit *fone_;
    QLineEdit *dddFax_;
    QLineEdit *fax_;
    QLineEdit *email_;
};

} // namespace kemst
