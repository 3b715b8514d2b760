#pragma once
// TfrmKemConI2: the taxpayer entry window ("Cadastros"), new and change modes.
#include "registers/cadastro_contribuinte.h"
#include "gui/registers/entrada_cadastro.h"

class QComboBox;
class QLineEdit;

namespace kemst {

class TfrmKemConI2 : public JanelaEntrada {
    Q_OBJECT
public:
    explicit TfrmKemConI2(TDMKEMST &dm, QWidget *pai = nullptr);

    // A new empty entry: key fields and CNPJ enabled, cursor in "Inscrição Estadual:".
    void NovoContribuinte();
    // Loads a taxpayer for change (favoured state, registration and CNPJ disabled).
    // False when the row does not exist.
    bool abrirParaAlteracao(int uffav, const QString &cgcte);
    // Checks and writes; a failure is shown and the cursor goes to its field.
    bool SalvarContribuinte();

    EntradaContribuinte entrada() const;
    QWidget *campo(CampoContribuinte c) const;

protected:
    bool gravar() override { return SalvarContribuinte(); }
    void novo() override { NovoContribuinte(); }

private:
    void preencher(const EntradaContribuinte &e);
    void carregarEstados();
    void verificarTroca();
    bool eventFilter(QObject *obj, QEvent *ev) override;

    QComboBox *uffav_;
    QLineEdit *cgcte_;
    QLineEdit *cnpj_;
    QLineEdit *nome_;
    QLineEdit *endereco_;
    QLineEdit *municipio_;
    QComboBox *uf_;
    QLineEdit *cep_;
    QLineEdit *ddd_;
    QLineEdit *fone_;
};

} // namespace kemst
