#pragma once
// TfrmKemConI2: the taxpayer entry window ("Cadastros"), new and change modes.
#include "cadastro_contribuinte.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kemst {

class TDMKEMST;

class TfrmKemConI2 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKemConI2(TDMKEMST &dm, QWidget *pai = nullptr);
    ~TfrmKemConI2() override;

    // A new empty entry: key fields and CNPJ enabled, cursor in "Inscrição Estadual:".
    void NovoContribuinte();
    // Loads a taxpayer for change (favoured state, registration and CNPJ disabled).
    // False when the row does not exist.
    bool abrirParaAlteracao(int uffav, const QString &cgcte);
    // Checks and writes; a failure is shown and the cursor goes to its field.
    bool SalvarContribuinte();

    bool emAlteracao() const { return alteracao_; }
    EntradaContribuinte entrada() const;
    QWidget *campo(CampoContribuinte c) const;

    // The three saves and the cancel.
    void salvar();
    void salvarENovo();
    void salvarESair();
    void cancelar();

    void done(int r) override;

private:
    void preencher(const EntradaContribuinte &e);
    void carregarEstados();
    void verificarTroca();
    bool eventFilter(QObject *obj, QEvent *ev) override;

    TDMKEMST &dm_;
    bool alteracao_ = false;
    bool carregando_ = false;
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
